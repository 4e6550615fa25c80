#include "engine/VectorKernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "core/KernelVariants.h"
#include "engine/ScalarMath.h"

namespace kestrel::vec {
namespace {

constexpr std::size_t kSegment = 64;

// The vector helpers below are always inlined into each variant, so no vector crosses a call
// boundary (where the variants would disagree on how to pass it).
#pragma GCC diagnostic ignored "-Wpsabi"

// Fixed-width vectors of the compiler (GCC and Clang): each target variant maps them to its
// own registers (two SSE registers, one AVX register ...).
using V8f = float __attribute__((vector_size(32)));
using V4d = double __attribute__((vector_size(32)));

template <typename V, typename T>
[[gnu::always_inline]] inline V Load(const T* p) {
    V v;
    std::memcpy(&v, p, sizeof(V));
    return v;
}

// Magnitudes below 1e-6 count as 1e-6: squared, 1e-12.
constexpr std::uint32_t kFloorBits = std::bit_cast<std::uint32_t>(1e-12F);

// log10 of a positive normal float, given as its bits, to about 1e-7; without branches so that
// it vectorises.
inline float Log10Positive(std::uint32_t bits) {
    constexpr std::uint32_t kSqrt2Bits = 0x3FB504F3U;                 // sqrt(2) as a float's bits
    std::uint32_t mantissaBits = (bits & 0x007FFFFFU) | 0x3F800000U;  // [1, 2)
    // Mantissas above sqrt(2) are halved: [sqrt(1/2), sqrt(2)).
    const std::uint32_t high = static_cast<std::uint32_t>(mantissaBits > kSqrt2Bits);
    mantissaBits -= high << 23;
    const auto exponent =
        static_cast<std::int32_t>((bits >> 23) & 0xFFU) - 127 + static_cast<std::int32_t>(high);
    const float mantissa = std::bit_cast<float>(mantissaBits);
    // ln(m) = 2 atanh(t) with t = (m - 1) / (m + 1), |t| < 0.172
    const float t = (mantissa - 1.0F) / (mantissa + 1.0F);
    const float t2 = t * t;
    const float lnMantissa =
        2.0F * t * (1.0F + t2 * (1.0F / 3 + t2 * (1.0F / 5 + t2 * (1.0F / 7 + t2 * (1.0F / 9)))));
    return static_cast<float>(exponent) * std::numbers::ln2_v<float> *
               std::numbers::log10e_v<float> +
           lnMantissa * std::numbers::log10e_v<float>;
}

}  // namespace

KESTREL_MULTIVERSION
void MixSegments(const float* __restrict in, float* __restrict out, std::size_t n,
                 const float* __restrict fineRe, const float* __restrict fineIm,
                 const float* __restrict coarse) {
    for (std::size_t start = 0, s = 0; start < n; start += kSegment, ++s) {
        const float cr = coarse[2 * s];
        const float ci = coarse[2 * s + 1];
        const std::size_t len = n - start < kSegment ? n - start : kSegment;
        const float* x = in + 2 * start;
        float* y = out + 2 * start;
        for (std::size_t i = 0; i < len; ++i) {
            const float pr = cr * fineRe[i] - ci * fineIm[i];
            const float pi = cr * fineIm[i] + ci * fineRe[i];
            const float xr = x[2 * i];
            const float xi = x[2 * i + 1];
            y[2 * i] = xr * pr - xi * pi;
            y[2 * i + 1] = xr * pi + xi * pr;
        }
    }
}

namespace {

// Blocks of kBlock output floats, accumulated in registers over the folded tap pairs; Pairs
// known at compile time (the half-band and low-pass sizes) lets the tap loop unroll fully.
// Blocks of kBlock output floats accumulate in registers over the folded tap pairs. Pairs is
// the number of pairs when known at compile time (the half-band tables: the tap loop unrolls
// fully), or 0 for a run-time count (the low-pass's 64, where a loop is faster).
// With odd non-null, the outputs go out split: even-indexed complex outputs to out, odd-indexed
// ones to odd (for a following half-band stage).
template <std::size_t Pairs, bool HasCentre>
inline void FoldedFirBlocks(const float* __restrict x, std::size_t nFloats,
                            const float* __restrict taps, std::size_t pairs,
                            const float* __restrict centre, float centreTap, float* __restrict out,
                            float* __restrict odd = nullptr) {
    constexpr std::size_t kBlock = 32;
    const std::size_t n = Pairs != 0 ? Pairs : pairs;
    const std::size_t last = 2 * (2 * n - 1);
    std::size_t t0 = 0;
    for (; t0 + kBlock <= nFloats; t0 += kBlock) {
        float acc[kBlock];
        for (std::size_t j = 0; j < kBlock; ++j) {
            acc[j] = HasCentre ? centreTap * centre[t0 + j] : 0.0F;
        }
#pragma GCC unroll 16
        for (std::size_t i = 0; i < n; ++i) {
            const float h = taps[i];
            const float* a = x + t0 + 2 * i;
            const float* b = x + t0 + last - 2 * i;
            for (std::size_t j = 0; j < kBlock; ++j) {
                acc[j] += h * (a[j] + b[j]);
            }
        }
        if (odd == nullptr) {
            for (std::size_t j = 0; j < kBlock; ++j) {
                out[t0 + j] = acc[j];
            }
        } else {
            for (std::size_t q = 0; q < kBlock / 4; ++q) {
                out[t0 / 2 + 2 * q] = acc[4 * q];
                out[t0 / 2 + 2 * q + 1] = acc[4 * q + 1];
                odd[t0 / 2 + 2 * q] = acc[4 * q + 2];
                odd[t0 / 2 + 2 * q + 1] = acc[4 * q + 3];
            }
        }
    }
    for (std::size_t t = t0; t < nFloats; ++t) {
        float acc = HasCentre ? centreTap * centre[t] : 0.0F;
        for (std::size_t i = 0; i < n; ++i) {
            acc += taps[i] * (x[t + 2 * i] + x[t + last - 2 * i]);
        }
        const std::size_t pair = t / 2;
        if (odd == nullptr) {
            out[t] = acc;
        } else if (pair % 2 == 0) {
            out[pair / 2 * 2 + t % 2] = acc;
        } else {
            odd[pair / 2 * 2 + t % 2] = acc;
        }
    }
}

}  // namespace

KESTREL_MULTIVERSION
void MixSegmentsSplit(const float* __restrict in, std::size_t n, const float* __restrict fineRe,
                      const float* __restrict fineIm, const float* __restrict coarse,
                      float* __restrict even, float* __restrict odd) {
    for (std::size_t start = 0, s = 0; start < n; start += kSegment, ++s) {
        const float cr = coarse[2 * s];
        const float ci = coarse[2 * s + 1];
        const std::size_t len = (n - start < kSegment ? n - start : kSegment) / 2;
        const float* x = in + 2 * start;
        float* e = even + start;
        float* o = odd + start;
        for (std::size_t i = 0; i < len; ++i) {
            const float pr0 = cr * fineRe[2 * i] - ci * fineIm[2 * i];
            const float pi0 = cr * fineIm[2 * i] + ci * fineRe[2 * i];
            const float pr1 = cr * fineRe[2 * i + 1] - ci * fineIm[2 * i + 1];
            const float pi1 = cr * fineIm[2 * i + 1] + ci * fineRe[2 * i + 1];
            const float xr0 = x[4 * i];
            const float xi0 = x[4 * i + 1];
            const float xr1 = x[4 * i + 2];
            const float xi1 = x[4 * i + 3];
            e[2 * i] = xr0 * pr0 - xi0 * pi0;
            e[2 * i + 1] = xr0 * pi0 + xi0 * pr0;
            o[2 * i] = xr1 * pr1 - xi1 * pi1;
            o[2 * i + 1] = xr1 * pi1 + xi1 * pr1;
        }
    }
}

KESTREL_MULTIVERSION
void FoldedFir(const float* __restrict x, std::size_t nFloats, const float* __restrict taps,
               std::size_t pairs, const float* __restrict centre, float centreTap,
               float* __restrict out) {
    if (centre == nullptr) {
        FoldedFirBlocks<0, false>(x, nFloats, taps, pairs, nullptr, 0.0F, out);
    } else if (pairs == 5) {
        FoldedFirBlocks<5, true>(x, nFloats, taps, pairs, centre, centreTap, out);
    } else if (pairs == 15) {
        FoldedFirBlocks<15, true>(x, nFloats, taps, pairs, centre, centreTap, out);
    } else {
        FoldedFirBlocks<0, true>(x, nFloats, taps, pairs, centre, centreTap, out);
    }
}

KESTREL_MULTIVERSION
void HalfBandSplit(const float* __restrict even, const float* __restrict odd, std::size_t nFloats,
                   const float* __restrict taps, std::size_t pairs, float* __restrict outEven,
                   float* __restrict outOdd) {
    if (pairs == 5) {
        FoldedFirBlocks<5, true>(even, nFloats, taps, pairs, odd, 0.5F, outEven, outOdd);
    } else if (pairs == 15) {
        FoldedFirBlocks<15, true>(even, nFloats, taps, pairs, odd, 0.5F, outEven, outOdd);
    } else {
        FoldedFirBlocks<0, true>(even, nFloats, taps, pairs, odd, 0.5F, outEven, outOdd);
    }
}

KESTREL_MULTIVERSION
void SplitEvenOdd(const float* __restrict in, std::size_t nPairs, float* __restrict even,
                  float* __restrict odd) {
    for (std::size_t j = 0; j < nPairs / 2; ++j) {
        even[2 * j] = in[4 * j];
        even[2 * j + 1] = in[4 * j + 1];
        odd[2 * j] = in[4 * j + 2];
        odd[2 * j + 1] = in[4 * j + 3];
    }
}

KESTREL_MULTIVERSION
float DotProduct(const float* __restrict a, const float* __restrict b, std::size_t n) {
    // Four independent vector sums hide the latency of the additions.
    V8f acc0{};
    V8f acc1{};
    V8f acc2{};
    V8f acc3{};
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        acc0 += Load<V8f>(a + i) * Load<V8f>(b + i);
        acc1 += Load<V8f>(a + i + 8) * Load<V8f>(b + i + 8);
        acc2 += Load<V8f>(a + i + 16) * Load<V8f>(b + i + 16);
        acc3 += Load<V8f>(a + i + 24) * Load<V8f>(b + i + 24);
    }
    for (; i + 8 <= n; i += 8) {
        acc0 += Load<V8f>(a + i) * Load<V8f>(b + i);
    }
    const V8f acc = (acc0 + acc1) + (acc2 + acc3);
    float sum = 0.0F;
    for (std::size_t j = 0; j < 8; ++j) {
        sum += acc[j];
    }
    for (; i < n; ++i) {
        sum += a[i] * b[i];
    }
    return sum;
}

namespace {

// out[t * Phases + p] = sum over j < taps of bank[p * taps + j] * x[t + j] for p < Phases and
// t < Times: each tap vector is loaded once for all times, each input vector once for all
// phases. Every output is summed exactly as with Times = 1 (lane by lane over the taps in
// order, then across the lanes), so the number of times taken together never changes a result;
// several times together only give the processor independent sums to overlap.
template <std::size_t Phases, std::size_t Times>
[[gnu::always_inline]] inline void PhaseDotsFixed(const float* __restrict x,
                                                  const float* __restrict bank, std::size_t taps,
                                                  float* __restrict out) {
    V8f acc[Times][Phases] = {};
    std::size_t j = 0;
    for (; j + 8 <= taps; j += 8) {
        V8f v[Times];
        for (std::size_t t = 0; t < Times; ++t) {
            v[t] = Load<V8f>(x + t + j);
        }
        for (std::size_t p = 0; p < Phases; ++p) {
            const V8f h = Load<V8f>(bank + p * taps + j);
            for (std::size_t t = 0; t < Times; ++t) {
                acc[t][p] += h * v[t];
            }
        }
    }
    for (std::size_t t = 0; t < Times; ++t) {
        for (std::size_t p = 0; p < Phases; ++p) {
            float sum = 0.0F;
            for (std::size_t k = 0; k < 8; ++k) {
                sum += acc[t][p][k];
            }
            for (std::size_t k = j; k < taps; ++k) {
                sum += bank[p * taps + k] * x[t + k];
            }
            out[t * Phases + p] = sum;
        }
    }
}

// Times at a time with Phases fixed, the times left over one by one. Only whole vectors of
// taps go several times at a time: the compiler may fuse the scalar tail's products with their
// sums differently in the two forms.
template <std::size_t Phases, std::size_t Times>
[[gnu::always_inline]] inline void PhaseDotsRun(const float* __restrict x,
                                                const float* __restrict bank, std::size_t taps,
                                                std::size_t times, float* __restrict out) {
    std::size_t t = 0;
    for (; taps % 8 == 0 && t + Times <= times; t += Times) {
        PhaseDotsFixed<Phases, Times>(x + t, bank, taps, out + t * Phases);
    }
    for (; t < times; ++t) {
        PhaseDotsFixed<Phases, 1>(x + t, bank, taps, out + t * Phases);
    }
}

}  // namespace

KESTREL_MULTIVERSION
void PhaseDots(const float* __restrict x, const float* __restrict bank, std::size_t taps,
               std::size_t phases, std::size_t times, float* __restrict out) {
    // Three times of three phases, two of six: 9 or 12 sums in registers with their inputs.
    switch (phases) {
        case 3:
            PhaseDotsRun<3, 3>(x, bank, taps, times, out);
            break;
        case 6:
            PhaseDotsRun<6, 2>(x, bank, taps, times, out);
            break;
        default:
            for (std::size_t t = 0; t < times; ++t) {
                for (std::size_t p = 0; p < phases; ++p) {
                    out[t * phases + p] = DotProduct(bank + p * taps, x + t, taps);
                }
            }
            break;
    }
}

KESTREL_MULTIVERSION
void RealFir(const float* __restrict x, const float* __restrict taps, std::size_t nTaps,
             std::size_t count, float* __restrict out) {
    // Blocks of 32 outputs in registers; each tap is broadcast once per block, so every input
    // vector loaded feeds one multiply-add (a dot product per output needs two loads for it).
    std::size_t t0 = 0;
    for (; t0 + 32 <= count; t0 += 32) {
        V8f acc0{};
        V8f acc1{};
        V8f acc2{};
        V8f acc3{};
        const float* base = x + t0;
        for (std::size_t j = 0; j < nTaps; ++j) {
            const float h = taps[j];
            acc0 += h * Load<V8f>(base + j);
            acc1 += h * Load<V8f>(base + j + 8);
            acc2 += h * Load<V8f>(base + j + 16);
            acc3 += h * Load<V8f>(base + j + 24);
        }
        std::memcpy(out + t0, &acc0, sizeof acc0);
        std::memcpy(out + t0 + 8, &acc1, sizeof acc1);
        std::memcpy(out + t0 + 16, &acc2, sizeof acc2);
        std::memcpy(out + t0 + 24, &acc3, sizeof acc3);
    }
    for (; t0 < count; ++t0) {
        float sum = 0.0F;
        for (std::size_t j = 0; j < nTaps; ++j) {
            sum += taps[j] * x[t0 + j];
        }
        out[t0] = sum;
    }
}

KESTREL_MULTIVERSION
void PlanarDotReal(const double* __restrict re, const double* __restrict im,
                   const double* __restrict taps, std::size_t n, double* outRe, double* outIm) {
    V4d accRe0{};
    V4d accRe1{};
    V4d accIm0{};
    V4d accIm1{};
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const V4d t0 = Load<V4d>(taps + k);
        const V4d t1 = Load<V4d>(taps + k + 4);
        accRe0 += t0 * Load<V4d>(re + k);
        accRe1 += t1 * Load<V4d>(re + k + 4);
        accIm0 += t0 * Load<V4d>(im + k);
        accIm1 += t1 * Load<V4d>(im + k + 4);
    }
    for (; k + 4 <= n; k += 4) {
        const V4d t0 = Load<V4d>(taps + k);
        accRe0 += t0 * Load<V4d>(re + k);
        accIm0 += t0 * Load<V4d>(im + k);
    }
    const V4d accRe = accRe0 + accRe1;
    const V4d accIm = accIm0 + accIm1;
    double sumRe = (accRe[0] + accRe[1]) + (accRe[2] + accRe[3]);
    double sumIm = (accIm[0] + accIm[1]) + (accIm[2] + accIm[3]);
    for (; k < n; ++k) {
        sumRe += taps[k] * re[k];
        sumIm += taps[k] * im[k];
    }
    *outRe = sumRe;
    *outIm = sumIm;
}

KESTREL_MULTIVERSION
void SplitToDouble(const float* __restrict in, std::size_t nPairs, double* __restrict re,
                   double* __restrict im) {
    for (std::size_t i = 0; i < nPairs; ++i) {
        re[i] = in[2 * i];
        im[i] = in[2 * i + 1];
    }
}

KESTREL_MULTIVERSION
void JoinToFloat(const double* __restrict re, const double* __restrict im, std::size_t nPairs,
                 float* __restrict out) {
    for (std::size_t i = 0; i < nPairs; ++i) {
        out[2 * i] = static_cast<float>(re[i]);
        out[2 * i + 1] = static_cast<float>(im[i]);
    }
}

KESTREL_MULTIVERSION
void FloatToDouble(const float* __restrict in, double* __restrict out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = in[i];
    }
}

KESTREL_MULTIVERSION
void DoubleToFloat(const double* __restrict in, float* __restrict out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<float>(in[i]);
    }
}

KESTREL_MULTIVERSION
double Maximum(const double* __restrict x, std::size_t n) {
    // Four vectors of running maxima: a search as fast as the loads, with no chain of
    // comparisons waiting on each other. The largest value is the same in any order.
    V4d m0 = {x[0], x[0], x[0], x[0]};
    V4d m1 = m0;
    V4d m2 = m0;
    V4d m3 = m0;
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const V4d a = Load<V4d>(x + i);
        const V4d b = Load<V4d>(x + i + 4);
        const V4d c = Load<V4d>(x + i + 8);
        const V4d d = Load<V4d>(x + i + 12);
        m0 = a > m0 ? a : m0;
        m1 = b > m1 ? b : m1;
        m2 = c > m2 ? c : m2;
        m3 = d > m3 ? d : m3;
    }
    m0 = m1 > m0 ? m1 : m0;
    m2 = m3 > m2 ? m3 : m2;
    m0 = m2 > m0 ? m2 : m0;
    double largest = m0[0];
    for (std::size_t k = 1; k < 4; ++k) {
        largest = m0[k] > largest ? m0[k] : largest;
    }
    for (; i < n; ++i) {
        largest = x[i] > largest ? x[i] : largest;
    }
    return largest;
}

KESTREL_MULTIVERSION
void Discriminate(const float* __restrict x, std::size_t n, float prevRe, float prevIm, float scale,
                  float* __restrict out) {
    if (n == 0) {
        return;
    }
    // x[i] * conj(x[i-1])
    out[0] = scale * FastAtan2(x[1] * prevRe - x[0] * prevIm, x[0] * prevRe + x[1] * prevIm);
    for (std::size_t i = 1; i < n; ++i) {
        const float re = x[2 * i];
        const float im = x[2 * i + 1];
        const float pr = x[2 * i - 2];
        const float pim = x[2 * i - 1];
        out[i] = scale * FastAtan2(im * pr - re * pim, re * pr + im * pim);
    }
}

KESTREL_MULTIVERSION
void WindowPairs(const float* in, const float* window, float* out, std::size_t pairs) {
    for (std::size_t i = 0; i < pairs; ++i) {
        const float re = in[2 * i];
        const float im = in[2 * i + 1];
        out[2 * i] = re * window[i] - im * window[i];
        out[2 * i + 1] = re * window[i] + im * window[i];
    }
}

KESTREL_MULTIVERSION
void ScaledLogPower(const float* bins, std::size_t count, float offset, float scale, float* out) {
    for (std::size_t i = 0; i < count; ++i) {
        const float re = bins[2 * i];
        const float im = bins[2 * i + 1];
        // Non-negative floats order as their bits do: the floor is an integer maximum.
        const auto squared = std::bit_cast<std::uint32_t>(re * re + im * im);
        out[i] = offset + scale * Log10Positive(std::max(squared, kFloorBits));
    }
}

}  // namespace kestrel::vec
