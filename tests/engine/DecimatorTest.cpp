/*
 * Checks the decimation chain by feeding noise and tones to its parts and comparing the output
 * with slow double-precision sums written out here. The half-band stage, the low-pass, the sinc
 * resampler and the mixer are tried alone first, then the whole CDecimator for sample counts,
 * independence from call sizes and rejection of unwanted tones. These objects carry filter
 * history, phase or position from call to call, so input goes in strictly in order and a
 * comparison that needs a clean start takes a new object.
 */
#include "engine/Decimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "engine/SincTable.h"
#include "tests/engine/DspTestUtil.h"

namespace kestrel {
namespace {

using testing::CToneSource;
using testing::Scaled;

// The seed fixes the sequence, so a failing index can be reproduced. The scale is the standard
// deviation of each component, not a peak: single samples go well beyond it.
std::vector<ComplexFloat> Noise(std::size_t n, unsigned seed, float scale = 1000.0F) {
    std::mt19937 random(seed);
    std::normal_distribution<float> normal(0.0F, scale);
    std::vector<ComplexFloat> v(n);
    for (auto& x : v) {
        x = {normal(random), normal(random)};
    }
    return v;
}

// Feeds the input in pieces of varied (also odd) sizes, the way no caller is bound to.
template <typename Step>
void InPieces(std::size_t total, Step step) {
    // The largest size here is 4096, so anything driven through InPieces must accept that many
    // samples in a call. The odd sizes move later pieces off even positions, which exercises the
    // state kept between calls.
    static const int kSizes[] = {1, 7, 4096, 333, 2, 1000, 4095, 64, 3};
    std::size_t done = 0;
    for (int k = 0; done < total; ++k) {
        // The last piece is cut to what remains. With a total of 9000, the first six pieces take
        // 5439, so the seventh is 3561 instead of 4095.
        const auto n = std::min<std::size_t>(kSizes[k % 9], total - done);
        step(done, static_cast<int>(n));
        done += n;
    }
}

TEST(DecimatorTest, SetUpFollowsTheRatio) {
    struct Case {
        int stream;
        int mode;
        int factor;
        double residual;
        double cutoff;
    };
    // The factor is a power of two that leaves the residual ratio above 1, up to a factor of 256.
    // For 2000000 / 16000 = 125 it is 64, leaving 125 / 64 = 1.953125; 32000 / 16000 = 2 keeps
    // factor 1, since halving would leave exactly 1. At 20000000 / 8000 = 2500 the factor stops at
    // 256 and the residual grows to 9.765625. The cutoffs are 0.499 divided by the residual,
    // rounded.
    const Case cases[] = {
        {2000000, 16000, 64, 1.953125, 0.255488}, {96000, 16000, 4, 1.5, 0.33267},
        {32000, 16000, 1, 2.0, 0.2495},           {44100, 8000, 4, 1.378125, 0.362086},
        {8000000, 8000, 256, 3.90625, 0.12774},   {20000000, 8000, 256, 9.765625, 0.0511},
        {512000, 1000, 256, 2.0, 0.2495},  // exactly 2^9: D = 2^8, r = 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stream);
        CDecimator decimator;
        std::vector<ComplexFloat> in(64);
        std::vector<ComplexFloat> out(64);
        // The rates arrive with the samples, so one call has to run before the getters describe
        // this configuration.
        decimator.Process(in.data(), 64, {.streamRate = c.stream, .modeRate = c.mode}, out.data());
        EXPECT_EQ(decimator.GetFactor(), c.factor);
        EXPECT_EQ(1 << decimator.GetStageCount(), c.factor);
        EXPECT_DOUBLE_EQ(decimator.GetResidualRatio(), c.residual);
        EXPECT_NEAR(decimator.GetCutoff(), c.cutoff, 2e-5);
    }
}

TEST(DecimatorTest, TwoMegahertzUnitGives524Or525Pairs) {
    CDecimator decimator;
    const std::vector<ComplexFloat> in = Noise(CDecimator::kMaxInput, 1);
    std::vector<ComplexFloat> out(CDecimator::kMaxInput);
    long long total = 0;
    const int units = Scaled(20, 4);
    for (int unit = 0; unit < units; ++unit) {
        int count = 0;
        // The unit is exactly 65536 pairs only while kMaxInput divides 65536; otherwise the last
        // call would overshoot and the expected counts would no longer fit.
        for (int done = 0; done < 65536; done += CDecimator::kMaxInput) {
            count += decimator.Process(
                in.data(), CDecimator::kMaxInput,
                {.offsetHz = 12345, .streamRate = 2000000, .modeRate = 16000}, out.data());
        }
        // The fraction 0.288 carries over between units, so a single unit may round either way.
        // The check on the total below is what catches a slow drift.
        EXPECT_TRUE(count == 524 || count == 525) << count;
        total += count;
    }
    // 65536 * 16000 / 2000000 = 524.288 per unit, exactly, with no drift.
    EXPECT_NEAR(total, units * 524.288, 1.0);
}

// y[n] = sum h[k] x[n-k] over the full table, keeping even n: the literal form of a stage.
TEST(DecimatorTest, HalfBandStageEqualsTheFullFilterKeepingEvenOutputs) {
    // Only the distinct non-zero taps are listed. They fill the even indices from both ends, so i
    // = 14 sets t[28] and t[30]; the odd indices stay 0 except the centre, t[29] = 0.5. The cast
    // rounds the constants to single precision before they enter the double-precision sum.
    const std::vector<double> taps59 = [] {
        const double half[] = {6.162646e-07,  -5.1405823e-06, 2.4794332e-05, -8.89856e-05,
                               0.00026187795, -0.00066501676, 0.0015039488,  -0.003096541,
                               0.005905586,   -0.01059539,    0.018181514,   -0.030506268,
                               0.051995818,   -0.09867504,    0.31575823};
        std::vector<double> t(59, 0.0);
        for (int i = 0; i < 15; ++i) {
            t[2 * i] = t[58 - 2 * i] = static_cast<float>(half[i]);
        }
        t[29] = 0.5;
        return t;
    }();
    // Same layout with 19 taps: five values fill indices 0 to 8 and, mirrored, 18 to 10, around
    // the centre t[9].
    const std::vector<double> taps19 = [] {
        const double half[] = {0.00035706686, -0.0036789398, 0.018905537, -0.06946317, 0.3038795};
        std::vector<double> t(19, 0.0);
        for (int i = 0; i < 5; ++i) {
            t[2 * i] = t[18 - 2 * i] = static_cast<float>(half[i]);
        }
        t[9] = 0.5;
        return t;
    }();
    for (const auto* taps : {&taps19, &taps59}) {
        CFirStage stage;
        stage.InitHalfBand(taps == &taps59 ? CFirStage::ETable::Long59
                                           : CFirStage::ETable::Short19);
        const std::vector<ComplexFloat> in = Noise(20000, 2);
        std::vector<ComplexFloat> out;
        std::vector<ComplexFloat> piece(CFirStage::kMaxInput);
        // After an odd piece the next one starts on an odd input index, so the stage has to
        // remember which samples to keep. If it restarted at each call, the output would hold the
        // wrong samples.
        InPieces(in.size(), [&](std::size_t at, int n) {
            const int got = stage.Process(in.data() + at, n, piece.data());
            out.insert(out.end(), piece.begin(), piece.begin() + got);
        });
        ASSERT_EQ(out.size(), in.size() / 2);
        for (std::size_t m = 0; m < out.size(); ++m) {
            std::complex<double> y;
            // Stopping at k = 2m treats everything before the first input as zero, matching a new
            // stage, and keeps the unsigned index 2 * m - k from wrapping.
            for (std::size_t k = 0; k < taps->size() && k <= 2 * m; ++k) {
                y += (*taps)[k] * std::complex<double>(in[2 * m - k]);
            }
            ASSERT_NEAR(out[m].real(), y.real(), 2e-3) << m;
            ASSERT_NEAR(out[m].imag(), y.imag(), 2e-3) << m;
        }
    }
}

TEST(DecimatorTest, LowPassDesignAndFiltering) {
    CLowPass lowPass;
    lowPass.Design(0.255488);
    double sum = 0.0;
    for (int i = 0; i < CLowPass::kTaps; ++i) {
        sum += lowPass.Tap(i);
        // Exact equality is intended: mirrored taps must be the same float, not merely close.
        EXPECT_EQ(lowPass.Tap(i), lowPass.Tap(CLowPass::kTaps - 1 - i));
    }
    EXPECT_NEAR(sum, 1.0, 1e-6);
    // The taps follow the windowed sinc, scaled to sum 1: compare the shape at a few points.
    const double alpha = -0.5 / (1.0 + std::cos(2.0 * std::numbers::pi / 127.0));
    auto shape = [&](int n) {
        // With 128 taps the centre falls between taps 63 and 64, so x is never 0 and the division
        // in the sinc needs no special case.
        const double x = n - 63.5;
        const double w = (1.0 + alpha) / 2.0 - 0.5 * std::cos(2.0 * std::numbers::pi * n / 127.0) -
                         alpha / 2.0 * std::cos(4.0 * std::numbers::pi * n / 127.0);
        return w * std::sin(2.0 * std::numbers::pi * 0.255488 * x) / (std::numbers::pi * x);
    };
    // Dividing by tap 63, next to the centre, cancels the unknown scale factor that brings the sum
    // to 1.
    for (int n : {0, 10, 40, 60}) {
        EXPECT_NEAR(lowPass.Tap(n) / lowPass.Tap(63), shape(n) / shape(63), 1e-5) << n;
    }

    // Filtering in place, in pieces, equals the literal 128-tap convolution.
    const std::vector<ComplexFloat> in = Noise(9000, 3);
    std::vector<ComplexFloat> buffer = in;
    // Each call overwrites its own input, so the filter must hold unfiltered history for the next
    // piece. The reference sum therefore reads from the untouched copy in `in`.
    InPieces(in.size(), [&](std::size_t at, int n) { lowPass.Process(buffer.data() + at, n); });
    for (std::size_t n = 0; n < in.size(); n += 7) {
        std::complex<double> y;
        for (std::size_t k = 0; k < 128 && k <= n; ++k) {
            y += static_cast<double>(lowPass.Tap(static_cast<int>(k))) *
                 std::complex<double>(in[n - k]);
        }
        ASSERT_NEAR(buffer[n].real(), y.real(), 1e-3) << n;
        ASSERT_NEAR(buffer[n].imag(), y.imag(), 1e-3) << n;
    }

    // The object still holds the earlier valid design here, so this also shows that a refused
    // cutoff does not leave the old taps in force. The value 0.5 is half the sample rate.
    lowPass.Design(0.5);  // refused: the taps stay 0
    for (int i = 0; i < CLowPass::kTaps; ++i) {
        EXPECT_EQ(lowPass.Tap(i), 0.0F);
    }
}

TEST(DecimatorTest, SincTableHoldsTheWindowedSinc) {
    const CSincTable& table = CSincTable::Get();
    EXPECT_EQ(&table, &CSincTable::Get());
    // The sinc is 0 / 0 at the centre, so this entry is checked on its own and left out of the
    // formula loop below. The four window coefficients add up to 1 there.
    EXPECT_EQ(table.Entry(140000), 1.0);
    for (int d : {1, 5000, 10000, 33333, 139999}) {
        EXPECT_DOUBLE_EQ(table.Entry(140000 + d), table.Entry(140000 - d)) << d;
    }
    for (int i : {0, 12345, 150000, 280000}) {
        // The table has 10000 steps per sample and reaches 14 samples to each side: index 0 is t =
        // -14, 150000 is t = 1 and 280000 is t = 14.
        const double t = (i - 140000) / 10000.0;
        const double x = 2.0 * std::numbers::pi * i / 280000.0;
        const double bh =
            0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        EXPECT_NEAR(table.Entry(i), bh * std::sin(std::numbers::pi * t) / (std::numbers::pi * t),
                    1e-15)
            << i;
    }
    EXPECT_NEAR(table.Entry(150000), 0.0, 1e-15);  // a whole sample from the centre
}

// output at read position q = sum over k = 1..28 of x[p + k] * table[(p + k - q) * 10000],
// p the whole part of q, on the history of 28 kept samples followed by the input.
TEST(DecimatorTest, SincResamplerEqualsTheTableFormula) {
    const CSincTable& table = CSincTable::Get();
    struct Ratio {
        std::int64_t num;
        std::int64_t den;
    };
    // Each ratio is input samples per output sample. 125 / 64 is what remains of 2000000 to 16000
    // Hz after decimation by 64, and 78125 / 8000 is 20000000 to 8000 Hz after 256. The pair 44100
    // / 32000 is deliberately usable without being reduced.
    for (const Ratio ratio :
         {Ratio{125, 64}, Ratio{44100, 32000}, Ratio{2, 1}, Ratio{78125, 8000}}) {
        SCOPED_TRACE(ratio.num);
        CSincResampler resampler;
        resampler.SetRatio(ratio.num, ratio.den);
        const std::vector<ComplexFloat> in = Noise(12000, 4);
        std::vector<ComplexFloat> out;
        std::vector<ComplexFloat> piece(CSincResampler::kMaxInput + 1);
        InPieces(in.size(), [&](std::size_t at, int n) {
            const int got = resampler.Resample(in.data() + at, n, piece.data());
            out.insert(out.end(), piece.begin(), piece.begin() + got);
        });
        // History: 28 zeros, then the input; buffer index b holds input b - 28.
        auto x = [&](std::int64_t b) {
            // The newest sample used is at k = 28, which is in[whole]. An output can therefore be
            // made as soon as its whole position lies inside the input.
            return b < 28 ? std::complex<double>() : std::complex<double>(in[b - 28]);
        };
        std::int64_t whole = 0;
        std::int64_t frac = 0;  // position = whole + frac / den, in buffer-relative samples
        std::size_t checked = 0;
        for (std::size_t o = 0; o < out.size(); ++o) {
            if (o % 5 == 0) {
                std::complex<double> y;
                for (int k = 1; k <= 28; ++k) {
                    // Whole-number arithmetic rounds down to a table step. At 125 / 64 the second
                    // output has frac = 61, so k = 14 gives (8960000 - 610000) / 64 = 130468. The
                    // products pass 32 bits at a denominator of 32000, hence the 64-bit type.
                    const std::int64_t index =
                        (static_cast<std::int64_t>(k) * 10000 * ratio.den - frac * 10000) /
                        ratio.den;
                    y += x(whole + k) * table.Entry(static_cast<int>(index));
                }
                ASSERT_NEAR(out[o].real(), y.real(), 1e-2) << o;
                ASSERT_NEAR(out[o].imag(), y.imag(), 1e-2) << o;
                ++checked;
            }
            // Stepping in integers keeps the reference position exact over the run. At 125 / 64 it
            // goes from 0 to 1 + 61/64, then to 3 + 58/64. The carry must reach whole before frac
            // is reduced.
            frac += ratio.num % ratio.den;
            whole += ratio.num / ratio.den + frac / ratio.den;
            frac %= ratio.den;
        }
        // Guards against an empty or very short output, which would pass the loop above without
        // comparing much.
        EXPECT_GT(checked, 100U);
        // Every position below the input's end was produced.
        EXPECT_GE(whole, static_cast<std::int64_t>(in.size()));
        // The first position not produced lies less than one step beyond the end, so no output was
        // made too many.
        EXPECT_LT(whole - static_cast<std::int64_t>(in.size()), ratio.num / ratio.den + 1);
    }
}

// A tone near the top of the stream, shifted to 0 Hz, comes out as one constant phasor: the
// phase runs on without a step from call to call.
TEST(DecimatorTest, MixerPhaseRunsOnWithoutSteps) {
    for (int rate : {2000000, 20000000, 48000}) {
        SCOPED_TRACE(rate);
        const int offset = static_cast<int>(0.45 * rate);
        CToneSource source;
        source.Add(offset, 1000.0, rate);
        CMixer mixer;
        std::vector<ComplexFloat> in(CMixer::kMaxCount);
        std::vector<ComplexFloat> out(CMixer::kMaxCount);
        const int calls = Scaled(16 * 16, 16 * 2);  // units of 65536 pairs
        double worst = 0.0;
        double worstLevel = 0.0;
        for (int call = 0; call < calls; ++call) {
            source.Fill(in.data(), in.size());
            mixer.Mix(in.data(), out.data(), CMixer::kMaxCount, offset, rate);
            for (const ComplexFloat& y : out) {
                // The expected angle is 0 itself, not just any constant, so a start phase error, a
                // jump between calls and a slow drift all show up in the same maximum.
                worst = std::max(worst, std::abs(static_cast<double>(std::arg(y))));
                worstLevel = std::max(worstLevel, std::abs(std::abs(y) - 1000.0));
            }
        }
        EXPECT_LT(worst, 5e-6);  // radians: single-precision rounding only
        EXPECT_LT(worstLevel, 5e-3);
    }
}

// The mixer feeding the first stage directly gives the same samples as the plain path.
TEST(DecimatorTest, OddPiecesGiveTheSameOutputAsWholeUnits) {
    const std::vector<ComplexFloat> in = Noise(40000, 5);
    auto run = [&](bool pieces) {
        // Each run needs its own decimator, as leftover phase and history from the first would
        // change the second.
        CDecimator decimator;
        std::vector<ComplexFloat> out;
        std::vector<ComplexFloat> piece(CDecimator::kMaxInput);
        auto step = [&](std::size_t at, int n) {
            const int got = decimator.Process(
                in.data() + at, n, {.offsetHz = 123457, .streamRate = 1000000, .modeRate = 16000},
                piece.data());
            out.insert(out.end(), piece.begin(), piece.begin() + got);
        };
        if (pieces) {
            InPieces(in.size(), step);
        } else {
            for (std::size_t at = 0; at < in.size(); at += CDecimator::kMaxInput) {
                step(at, static_cast<int>(
                             std::min<std::size_t>(CDecimator::kMaxInput, in.size() - at)));
            }
        }
        return out;
    };
    const std::vector<ComplexFloat> whole = run(false);
    const std::vector<ComplexFloat> pieces = run(true);
    ASSERT_EQ(whole.size(), pieces.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // The two runs need to agree only within rounding, not bit for bit; 0.01 is small against
        // noise with a deviation of 1000.
        ASSERT_NEAR(whole[i].real(), pieces[i].real(), 0.01) << i;
        ASSERT_NEAR(whole[i].imag(), pieces[i].imag(), 0.01) << i;
    }
}

// Decimated output for one tone: its amplitude at probeHz, or (probeHz NaN) the RMS of all
// of it, after the filters have settled.
double DecimatedLevel(int stream, int mode, int offset, double toneHz, double probeHz, int units) {
    CToneSource source;
    source.Add(toneHz, 1000.0, stream);
    CDecimator decimator;
    std::vector<ComplexFloat> in(CDecimator::kMaxInput);
    std::vector<ComplexFloat> piece(CDecimator::kMaxInput);
    std::vector<ComplexFloat> out;
    for (long long done = 0; done < 65536LL * units; done += CDecimator::kMaxInput) {
        source.Fill(in.data(), in.size());
        const int got = decimator.Process(
            in.data(), CDecimator::kMaxInput,
            {.offsetHz = offset, .streamRate = stream, .modeRate = mode}, piece.data());
        out.insert(out.end(), piece.begin(), piece.begin() + got);
    }
    // The first quarter is dropped so that the filters' start-up does not count towards either
    // result.
    const std::size_t start = out.size() / 4;
    std::complex<double> sum;
    double power = 0.0;
    for (std::size_t i = start; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / mode;
        // Turning the output back by probeHz makes that tone constant, so it adds up while others
        // largely average out. With a NaN probe this sum becomes NaN too, but the return then uses
        // only the power.
        sum +=
            std::complex<double>(out[i]) * std::polar(1.0, -2.0 * std::numbers::pi * probeHz * t);
        power += std::norm(std::complex<double>(out[i]));
    }
    const auto n = static_cast<double>(out.size() - start);
    // For a single complex tone the RMS equals its amplitude, so the two kinds of result can be
    // divided by each other.
    return std::isnan(probeHz) ? std::sqrt(power / n) : std::abs(sum) / n;
}

// Whatever lies outside the mode's band, near or far, leaves at most a trace at any frequency
// of the decimated output; the channel itself passes at unity gain.
TEST(DecimatorTest, RejectsWhatWouldFoldIntoTheChannel) {
    struct Case {
        int stream;
        int mode;
        double awayHz;  // the unwanted tone, relative to the channel
        double rejectionDb;
    };
    // Several tones would fold onto the channel if they got through: at 16000 Hz, 17000 lands on
    // 1000 and 500000 on 4000; at 8000 Hz, 8000 lands on 0.
    const Case cases[] = {
        {2000000, 16000, 10000.0, 95.0},    {2000000, 16000, -12000.0, 95.0},
        {2000000, 16000, 17000.0, 95.0},    {2000000, 16000, 500000.0, 95.0},
        {192000, 16000, 20000.0, 95.0},     {44100, 8000, 6000.0, 95.0},
        {20000000, 8000, -3000000.0, 95.0}, {8000000, 8000, 8000.0, 95.0},
    };
    const int units = Scaled(6, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.stream << " " << c.awayHz);
        // A tenth of the stream rate makes the mixer do real work and keeps each tone in the table
        // within half the stream rate, so none is folded before it reaches the decimator.
        const int offset = c.stream / 10;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double wanted =
            DecimatedLevel(c.stream, c.mode, offset, offset + 1000.0, 1000.0, units);
        // The NaN probe measures the whole output, so the residue is found wherever it folds to.
        const double unwanted =
            DecimatedLevel(c.stream, c.mode, offset, offset + c.awayHz, nan, units);
        EXPECT_NEAR(wanted, 1000.0, 5.0);
        EXPECT_LT(testing::Db(unwanted / wanted), -c.rejectionDb);
    }
}

}  // namespace
}  // namespace kestrel
