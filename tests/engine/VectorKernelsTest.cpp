// Every hand-written vector routine against a plain scalar form in double precision, at every
// length from 0 up past several of its blocks and at unaligned starts, each with a tolerance of
// its own. The tests run whatever variant the loader picks here; scripts/test.sh runs them a
// second time on a build with only the baseline variant (core/KernelVariants.h).
#include "engine/VectorKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/KernelVariants.h"
#include "engine/ScalarMath.h"

namespace kestrel {
namespace {

constexpr std::size_t kMaxLength = 200;              // past several blocks of every routine
// Counted in elements, so a start is always valid for its type: 1 is 4 bytes for a float and 8 for
// a double, 3 is 12 and 24. None of those four is a multiple of 16, the width of the smallest
// common vector register.
constexpr std::size_t kMisalignments[] = {0, 1, 3};  // elements off the allocation's start

// Values at an unaligned start inside a larger allocation; the routine sees Data().
template <typename T>
class CUnaligned {
  public:
    // The extra element keeps the store from being empty at length 0 and start 0, so Data() still
    // points into an allocation. Output buffers get random values too, so an element the routine
    // fails to write shows up as an error rather than as a lucky zero.
    CUnaligned(std::size_t n, std::size_t offset, std::mt19937& random, double scale = 1000.0)
        : m_store(n + offset + 1), m_offset(offset) {
        // Values are drawn as doubles and then narrowed to T. All buffers of a test draw from the
        // same generator, so adding, removing or reordering them changes the data of everything
        // after them.
        std::uniform_real_distribution<double> value(-scale, scale);
        for (T& v : m_store) {
            v = static_cast<T>(value(random));
        }
    }
    T* Data() { return m_store.data() + m_offset; }
    // Applies the same start as Data(), so index i here is the element the routine sees at i. The
    // index is not checked.
    const T& operator[](std::size_t i) const { return m_store[m_offset + i]; }

  private:
    std::vector<T> m_store;
    std::size_t m_offset;
};

// Calls check(n, offset, random) for every length and start; check returns the largest error
// against the reference, which must stay within tolerance.
void ForEveryLength(const std::function<double(std::size_t, std::size_t, std::mt19937&)>& check,
                    double tolerance, std::size_t step = 1, std::size_t maxLength = kMaxLength) {
    // Puts the build's variant setting into each failure message, since the same tests run on more
    // than one build.
    SCOPED_TRACE(KESTREL_KERNEL_VARIANTS);
    std::mt19937 random(7);  // NOLINT(cert-msc51-cpp): the same values on every run
    for (const std::size_t offset : kMisalignments) {
        // Length 0 is included, so a check must cope with empty input. With the defaults it is
        // called 603 times: 201 lengths at each of 3 starts.
        for (std::size_t n = 0; n <= maxLength; n += step) {
            const double error = check(n, offset, random);
            // Stops this sweep at the first failure but returns only from this function; the test
            // that called it goes on with its next sweep.
            ASSERT_LE(error, tolerance) << "length " << n << ", start " << offset;
        }
    }
}

// The error is measured against the size the inputs can reach, not against the wanted value, so a
// sum that happens to cancel to almost zero does not blow it up.
double Error(double got, double want, double scale) {
    return std::fabs(got - want) / scale;
}

TEST(VectorKernelsTest, MixerSegments) {
    // n complex samples times coarse[s] * fine[i], whole and split into even and odd samples.
    ForEveryLength(
        [](std::size_t n, std::size_t offset, std::mt19937& random) {
            CUnaligned<float> in(2 * n, offset, random);
            std::vector<float> fineRe(64);
            std::vector<float> fineIm(64);
            for (std::size_t i = 0; i < 64; ++i) {
                fineRe[i] = static_cast<float>(std::cos(0.1 * static_cast<double>(i)));
                // The fine table is one turning phasor of length 1 over 64 samples, with real and
                // imaginary parts in separate arrays. The coarse table below keeps its parts
                // interleaved instead.
                fineIm[i] = static_cast<float>(-std::sin(0.1 * static_cast<double>(i)));
            }
            // One complex factor for each block of 64 samples, with one more for a partial block:
            // 130 samples need 130 / 64 + 1 = 3.
            std::vector<float> coarse(2 * (n / 64 + 1));
            for (std::size_t s = 0; s < coarse.size() / 2; ++s) {
                coarse[2 * s] = static_cast<float>(std::cos(1.3 * static_cast<double>(s)));
                coarse[2 * s + 1] = static_cast<float>(std::sin(1.3 * static_cast<double>(s)));
            }
            CUnaligned<float> out(2 * n, offset, random);
            vec::MixSegments(in.Data(), out.Data(), n, fineRe.data(), fineIm.data(), coarse.data());
            CUnaligned<float> even(n, offset, random);
            CUnaligned<float> odd(n, offset, random);
            // The splitting form is given an even number of samples. At n = 7 it gets 6, and the
            // seventh is checked only in the whole output.
            const std::size_t evenN = n - n % 2;
            vec::MixSegmentsSplit(in.Data(), evenN, fineRe.data(), fineIm.data(), coarse.data(),
                                  even.Data(), odd.Data());
            double worst = 0.0;
            for (std::size_t k = 0; k < n; ++k) {
                // Sample 70 uses coarse factor 1 and fine factor 6. The product is formed in
                // double from the same float tables, so the rounding of the tables themselves does
                // not count as an error.
                const std::complex<double> phasor =
                    std::complex<double>(coarse[2 * (k / 64)], coarse[2 * (k / 64) + 1]) *
                    std::complex<double>(fineRe[k % 64], fineIm[k % 64]);
                const std::complex<double> want =
                    std::complex<double>(in[2 * k], in[2 * k + 1]) * phasor;
                worst = std::max({worst, Error(out[2 * k], want.real(), 1000.0),
                                  Error(out[2 * k + 1], want.imag(), 1000.0)});
                if (k < evenN) {
                    const CUnaligned<float>& half = k % 2 == 0 ? even : odd;
                    // Samples 4 and 5 both land at float 4 of their half, one in even and the
                    // other in odd.
                    const std::size_t at = 2 * (k / 2);
                    worst = std::max({worst, Error(half[at], want.real(), 1000.0),
                                      Error(half[at + 1], want.imag(), 1000.0)});
                }
            }
            return worst;
        },
        1e-6);
}

// The folded FIR over interleaved complex floats, with and without a centre term, for the
// half-band tables' sizes (5 and 15 pairs, unrolled) and others (the low-pass's 64, a small 3).
TEST(VectorKernelsTest, FoldedFirAndHalfBandSplit) {
    for (const std::size_t pairs : {3, 5, 15, 64}) {
        SCOPED_TRACE(pairs);
        // The distance in floats from the first to the last sample under the filter. With 3 pairs
        // there are 6 complex samples, so it is 10.
        const std::size_t last = 2 * (2 * pairs - 1);
        ForEveryLength(
            [&](std::size_t nFloats, std::size_t offset, std::mt19937& random) {
                // The last output, t = nFloats - 1, reads up to x[t + last], which is the final
                // element of this buffer.
                CUnaligned<float> x(nFloats + last, offset, random);
                CUnaligned<float> taps(pairs, offset, random, 0.1);
                CUnaligned<float> centre(nFloats, offset, random);
                // Each tap multiplies two samples at equal distance from the middle. With 3 pairs
                // the first tap takes x[t] and x[t + 10], the third x[t + 4] and x[t + 6]. Steps
                // of 2 floats keep real and imaginary parts apart.
                auto want = [&](std::size_t t, bool withCentre) {
                    double sum = withCentre ? 0.5 * centre[t] : 0.0;
                    for (std::size_t i = 0; i < pairs; ++i) {
                        sum += static_cast<double>(taps[i]) * (x[t + 2 * i] + x[t + last - 2 * i]);
                    }
                    return sum;
                };
                CUnaligned<float> plain(nFloats, offset, random);
                CUnaligned<float> centred(nFloats, offset, random);
                // A null centre leaves the middle term out; the second call adds centre[t] times
                // the weight 0.5.
                vec::FoldedFir(x.Data(), nFloats, taps.Data(), pairs, nullptr, 0.0F, plain.Data());
                vec::FoldedFir(x.Data(), nFloats, taps.Data(), pairs, centre.Data(), 0.5F,
                               centred.Data());
                // The split takes whole groups of two complex samples, which are 4 floats, so that
                // both halves receive the same number. At nFloats = 11 it is given 8.
                const std::size_t splitFloats = nFloats - nFloats % 4;
                CUnaligned<float> outEven(nFloats / 2 + 2, offset, random);
                CUnaligned<float> outOdd(nFloats / 2 + 2, offset, random);
                // The routine takes no weight for the centre, yet it is compared with the form
                // that uses 0.5, so that weight is part of what it must do.
                vec::HalfBandSplit(x.Data(), centre.Data(), splitFloats, taps.Data(), pairs,
                                   outEven.Data(), outOdd.Data());
                // The sum grows with the number of pairs, so the scale does too and one tolerance
                // serves all sizes.
                const double scale = 1000.0 * static_cast<double>(pairs);
                double worst = 0.0;
                for (std::size_t t = 0; t < nFloats; ++t) {
                    worst = std::max({worst, Error(plain[t], want(t, false), scale),
                                      Error(centred[t], want(t, true), scale)});
                    if (t < splitFloats) {
                        const std::size_t pair = t / 2;
                        const CUnaligned<float>& half = pair % 2 == 0 ? outEven : outOdd;
                        // Float 7 is the imaginary part of complex sample 3. That sample is odd
                        // and the second in its half, so it stands at 3 / 2 * 2 + 1 = 3 in outOdd.
                        worst = std::max(worst,
                                         Error(half[pair / 2 * 2 + t % 2], want(t, true), scale));
                    }
                }
                return worst;
            },
            1e-6);
    }
}

TEST(VectorKernelsTest, EvenOddSplitAndPrecisionChangesAreExact) {
    ForEveryLength(
        [](std::size_t n, std::size_t offset, std::mt19937& random) {
            CUnaligned<float> in(2 * n, offset, random);
            const std::size_t pairs = n - n % 2;
            CUnaligned<float> even(n, offset, random);
            CUnaligned<float> odd(n, offset, random);
            vec::SplitEvenOdd(in.Data(), pairs, even.Data(), odd.Data());
            CUnaligned<double> re(n, offset, random);
            CUnaligned<double> im(n, offset, random);
            // The results are chained: joined is made from re and im, and narrow from wide further
            // down. A fault in the first step of a chain therefore shows in the second as well.
            vec::SplitToDouble(in.Data(), n, re.Data(), im.Data());
            CUnaligned<float> joined(2 * n, offset, random);
            vec::JoinToFloat(re.Data(), im.Data(), n, joined.Data());
            CUnaligned<double> wide(2 * n, offset, random);
            vec::FloatToDouble(in.Data(), wide.Data(), 2 * n);
            CUnaligned<float> narrow(2 * n, offset, random);
            vec::DoubleToFloat(wide.Data(), narrow.Data(), 2 * n);
            double worst = 0.0;
            for (std::size_t k = 0; k < n; ++k) {
                for (std::size_t part = 0; part < 2; ++part) {
                    const float value = in[2 * k + part];
                    if (k < pairs) {
                        const CUnaligned<float>& half = k % 2 == 0 ? even : odd;
                        worst = std::max(worst, Error(half[2 * (k / 2) + part], value, 1.0));
                    }
                    // The scale is 1 and the tolerance of this sweep 0, so any difference fails.
                    // That is fair because every float has an exact double, and going back returns
                    // the same float.
                    worst = std::max({worst, Error((part == 0 ? re : im)[k], value, 1.0),
                                      Error(joined[2 * k + part], value, 1.0),
                                      Error(wide[2 * k + part], value, 1.0),
                                      Error(narrow[2 * k + part], value, 1.0)});
                }
            }
            return worst;
        },
        0.0);
}

// The largest value, against the search it replaces, with the largest anywhere in the array, in
// the scalar tail, or twice.
TEST(VectorKernelsTest, MaximumIsTheLargestValue) {
    ForEveryLength(
        [](std::size_t n, std::size_t offset, std::mt19937& random) {
            // With no elements max_element returns the end, which must not be read, so the empty
            // array is left out.
            if (n == 0) {
                return 0.0;
            }
            CUnaligned<double> x(n, offset, random);
            // The steps widen with the position: 0, 1, 2, 3, 4, 6, 8, 11 and so on. This tries
            // every early position and still reaches far into long arrays with few runs.
            for (std::size_t at = 0; at < n; at += 1 + at / 4) {
                // A new largest value, or one equal to the last.
                x.Data()[at] = 2000.0 + std::floor(0.5 * static_cast<double>(at));
                // The comparison is exact and made here, so the sweep only supplies lengths and
                // starts, and the error returned is always 0.
                EXPECT_EQ(vec::Maximum(x.Data(), n), *std::max_element(x.Data(), x.Data() + n))
                    << "largest at " << at;
            }
            return 0.0;
        },
        0.0);
}

// Sums of products: a dot product, a real FIR over consecutive outputs, a bank of phases at
// consecutive times (3 and 6 phases share their loads, others do not), and real taps over planar
// complex doubles.
TEST(VectorKernelsTest, SumsOfProducts) {
    ForEveryLength(
        [](std::size_t n, std::size_t offset, std::mt19937& random) {
            CUnaligned<float> a(n, offset, random, 1.0);
            CUnaligned<float> b(n, offset, random, 1000.0);
            double want = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                want += static_cast<double>(a[i]) * b[i];
            }
            // Each product is at most 1000 in size, so n of them set the scale. The lower limit of
            // 1 avoids dividing 0 by 0 at length 0.
            return Error(vec::DotProduct(a.Data(), b.Data(), n), want,
                         1000.0 * static_cast<double>(std::max<std::size_t>(n, 1)));
        },
        1e-6);
    for (const std::size_t taps : {1, 7, 8, 28, 33}) {
        SCOPED_TRACE(taps);
        ForEveryLength(
            [&](std::size_t count, std::size_t offset, std::mt19937& random) {
                CUnaligned<float> x(count + taps, offset, random);
                CUnaligned<float> h(taps, offset, random, 1.0);
                CUnaligned<float> out(count, offset, random);
                // The taps run forwards with the samples: output k is h[0] * x[k] + h[1] * x[k +
                // 1] and so on, without the reversal of a textbook convolution.
                vec::RealFir(x.Data(), h.Data(), taps, count, out.Data());
                double worst = 0.0;
                for (std::size_t k = 0; k < count; ++k) {
                    double want = 0.0;
                    for (std::size_t j = 0; j < taps; ++j) {
                        want += static_cast<double>(h[j]) * x[k + j];
                    }
                    worst =
                        std::max(worst, Error(out[k], want, 1000.0 * static_cast<double>(taps)));
                }
                return worst;
            },
            1e-6, 1, 100);
    }
    for (const std::size_t phases : {1, 3, 4, 6}) {
        SCOPED_TRACE(phases);
        // The swept length is here the number of taps, while the number of times stays fixed. At 0
        // taps the sums are empty and the outputs must still be written, as zeros.
        ForEveryLength(
            [&](std::size_t taps, std::size_t offset, std::mt19937& random) {
                constexpr std::size_t kTimes = 7;  // runs of several times and a remainder
                CUnaligned<float> x(taps + kTimes, offset, random);
                CUnaligned<float> bank(phases * taps, offset, random, 1.0);
                CUnaligned<float> out(phases * kTimes, offset, random);
                // The bank holds all taps of phase 0, then those of phase 1. The output is ordered
                // by time first: with 3 phases, time 2 and phase 1 stand at 2 * 3 + 1 = 7.
                vec::PhaseDots(x.Data(), bank.Data(), taps, phases, kTimes, out.Data());
                double worst = 0.0;
                for (std::size_t t = 0; t < kTimes; ++t) {
                    // The same sums taken one time at a time: exactly the same values.
                    std::vector<float> single(phases);
                    vec::PhaseDots(x.Data() + t, bank.Data(), taps, phases, 1, single.data());
                    for (std::size_t p = 0; p < phases; ++p) {
                        // Equality is exact, not within a tolerance: a value must not depend on
                        // how many times are asked for in one call. Float sums change with the
                        // order of the additions, so the path for several times and the one for
                        // the remainder have to add in the same order.
                        EXPECT_EQ(out[t * phases + p], single[p])
                            << "time " << t << ", phase " << p << ", taps " << taps;
                        double want = 0.0;
                        for (std::size_t j = 0; j < taps; ++j) {
                            want += static_cast<double>(bank[p * taps + j]) * x[t + j];
                        }
                        const double scale =
                            1000.0 * static_cast<double>(std::max<std::size_t>(taps, 1));
                        worst = std::max(worst, Error(out[t * phases + p], want, scale));
                    }
                }
                return worst;
            },
            1e-6, 1, 100);
    }
    ForEveryLength(
        [](std::size_t n, std::size_t offset, std::mt19937& random) {
            CUnaligned<double> re(n, offset, random);
            CUnaligned<double> im(n, offset, random);
            CUnaligned<double> taps(n, offset, random, 1.0);
            double outRe = 0.0;
            double outIm = 0.0;
            // Real and imaginary parts are summed apart with the same taps. Inputs and sums are
            // double throughout, which is why this sweep has a far smaller tolerance than the
            // float ones.
            vec::PlanarDotReal(re.Data(), im.Data(), taps.Data(), n, &outRe, &outIm);
            double wantRe = 0.0;
            double wantIm = 0.0;
            for (std::size_t k = 0; k < n; ++k) {
                wantRe += taps[k] * re[k];
                wantIm += taps[k] * im[k];
            }
            const double scale = 1000.0 * static_cast<double>(std::max<std::size_t>(n, 1));
            return std::max(Error(outRe, wantRe, scale), Error(outIm, wantIm, scale));
        },
        1e-14);
}

// Phase steps of consecutive samples and the arctangent they use, against the library's.
TEST(VectorKernelsTest, DiscriminatorAndArctangent) {
    ForEveryLength(
        [](std::size_t n, std::size_t offset, std::mt19937& random) {
            CUnaligned<float> x(2 * n, offset, random);
            // The sample before the first one. It gives output 0 a step to measure, so a stream
            // can be cut into blocks without losing the step across the cut.
            const float prevRe = 300.0F;
            const float prevIm = -400.0F;
            const float scale = 10000.0F;
            CUnaligned<float> out(n, offset, random);
            vec::Discriminate(x.Data(), n, prevRe, prevIm, scale, out.Data());
            double worst = 0.0;
            std::complex<double> previous(prevRe, prevIm);
            for (std::size_t i = 0; i < n; ++i) {
                const std::complex<double> current(x[2 * i], x[2 * i + 1]);
                // Multiplying by the conjugate of the previous sample leaves the angle between the
                // two, in radians from -pi to pi, which is then scaled.
                const double want = scale * std::arg(current * std::conj(previous));
                // A step of almost half a turn may land on either side of it.
                double error = std::fabs(out[i] - want);
                // Takes a full turn off the error where that makes it smaller. If the routine
                // gives +pi and the reference -pi, the difference is 2 * pi before scaling, and
                // what remains is 0.
                error = std::min(error, std::fabs(std::fabs(error) - 2 * scale * std::numbers::pi));
                // Dividing by the scale brings the error back to radians, so the tolerance is an
                // angle.
                worst = std::max(worst, error / scale);
                previous = current;
            }
            return worst;
        },
        1e-5);
    double worst = 0.0;
    // The grid of 101 by 101 points covers all four quadrants, both axes and the origin.
    for (int i = -50; i <= 50; ++i) {
        for (int j = -50; j <= 50; ++j) {
            const float y = static_cast<float>(i) * 0.37F;
            const float x = static_cast<float>(j) * 0.41F;
            worst = std::max(worst, std::fabs(vec::FastAtan2(y, x) - std::atan2(double{y}, x)));
        }
    }
    EXPECT_LE(worst, 1e-6);
    // The origin has no direction, so its value is a convention, 0 as in the library. The grid
    // above would let a small error pass there; this check does not.
    EXPECT_EQ(vec::FastAtan2(0.0F, 0.0F), 0.0F);
}

// The spectrum's two passes: the window on each pair, and the power in display units.
TEST(VectorKernelsTest, SpectrumWindowAndLogPower) {
    ForEveryLength(
        [](std::size_t pairs, std::size_t offset, std::mt19937& random) {
            CUnaligned<float> in(2 * pairs, offset, random);
            CUnaligned<float> window(pairs, offset, random, 1.0);
            CUnaligned<float> out(2 * pairs, offset, random);
            // One window value serves two neighbouring inputs: a and b become (a - b) * w and (a +
            // b) * w. With a = 3, b = 1 and w = 0.5 the outputs are 1 and 2.
            vec::WindowPairs(in.Data(), window.Data(), out.Data(), pairs);
            double worst = 0.0;
            for (std::size_t i = 0; i < pairs; ++i) {
                const double w = window[i];
                worst = std::max({worst, Error(out[2 * i], (in[2 * i] - in[2 * i + 1]) * w, 1000.0),
                                  Error(out[2 * i + 1], (in[2 * i] + in[2 * i + 1]) * w, 1000.0)});
            }
            return worst;
        },
        1e-6);
    ForEveryLength(
        [](std::size_t count, std::size_t offset, std::mt19937& random) {
            CUnaligned<float> bins(2 * count, offset, random);
            // Only from 3 bins on, so that at least one ordinary bin is left beside these two.
            if (count > 2) {  // a zero bin and one below the floor of 1e-6
                bins.Data()[0] = 0.0F;
                bins.Data()[1] = 0.0F;
                bins.Data()[2] = 1e-7F;
                bins.Data()[3] = 0.0F;
            }
            const float offsetUnits = 255.0F - 120.0F;
            const float scale = 15.9375F;
            CUnaligned<float> out(count, offset, random);
            vec::ScaledLogPower(bins.Data(), count, offsetUnits, scale, out.Data());
            double worst = 0.0;
            for (std::size_t i = 0; i < count; ++i) {
                // The floor of 1e-6 is an amplitude, so as a power it is 1e-12. It keeps the
                // logarithm finite for a zero bin: log10 gives -12 and the output is 135 - 12 *
                // 15.9375 = -56.25.
                const double power =
                    std::max(static_cast<double>(bins[2 * i]) * bins[2 * i] +
                                 static_cast<double>(bins[2 * i + 1]) * bins[2 * i + 1],
                             1e-12);
                // The error is taken in the output's own units, without a scale, so the tolerance
                // of this sweep is in display units too.
                worst =
                    std::max(worst, std::fabs(out[i] - (offsetUnits + scale * std::log10(power))));
            }
            return worst;
        },
        1e-4);
}

}  // namespace
}  // namespace kestrel
