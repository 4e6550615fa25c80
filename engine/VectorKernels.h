#pragma once
// The hot loops of the channel chain and of the spectrum. Each is built for the processor
// variants that core/KernelVariants.h states, and tested against a plain scalar form on each
// variant the tests can run (tests/engine/VectorKernelsTest.cpp).
// The loops are written so that the compiler vectorises them; all work on plain float or double
// arrays, complex values interleaved (in-phase first).
#include <cstddef>

namespace kestrel::vec {

// out[s*64 + i] = in[s*64 + i] * (coarse[s] * fine[i]) for every complex sample of n (n a
// multiple of 64 except in the last segment): the mixer's phasors built from a per-segment
// anchor and a fixed 64-step table. fineRe/fineIm hold 64 values, coarse holds ceil(n/64) pairs.
void MixSegments(const float* in, float* out, std::size_t n, const float* fineRe,
                 const float* fineIm, const float* coarse);

// The same, with the even-indexed products written to even[] and the odd-indexed ones to odd[]
// (n even): the mixer feeding a half-band stage directly.
void MixSegmentsSplit(const float* in, std::size_t n, const float* fineRe, const float* fineIm,
                      const float* coarse, float* even, float* odd);

// Symmetric FIR with folded tap pairs over interleaved complex floats:
// out[t] = centreTap * centre[t] + sum over i < pairs of taps[i] * (x[t + 2i] + x[t +
// 2(2*pairs-1-i)]) for t < nFloats (two floats per complex sample). centre may be null (no centre
// term).
void FoldedFir(const float* x, std::size_t nFloats, const float* taps, std::size_t pairs,
               const float* centre, float centreTap, float* out);

// A half-band stage: FoldedFir on the even samples with the odd ones as the centre term (tap
// 0.5), its complex outputs split for the next stage: even-indexed ones to outEven, odd-indexed
// ones to outOdd. nFloats counts the outputs' floats (a multiple of 4).
void HalfBandSplit(const float* even, const float* odd, std::size_t nFloats, const float* taps,
                   std::size_t pairs, float* outEven, float* outOdd);

// Splits interleaved complex samples: even-indexed ones to even[], odd-indexed ones to odd[].
// n is the number of complex pairs (even).
void SplitEvenOdd(const float* in, std::size_t nPairs, float* even, float* odd);

// sum of a[i] * b[i] for i < n.
float DotProduct(const float* a, const float* b, std::size_t n);

// out[k] = sum over j < nTaps of taps[j] * x[k + j] for k < count: a real FIR over
// consecutive outputs.
void RealFir(const float* x, const float* taps, std::size_t nTaps, std::size_t count, float* out);

// The dot products of a polyphase bank at consecutive input times: out[t * phases + p] =
// DotProduct(bank + p * taps, x + t, taps) for p < phases and t < times, sharing the loads of
// x between the phases and those of the bank between the times. Each output is summed in one
// fixed order whatever the number of times, so a run gives the same values as its times one by
// one.
void PhaseDots(const float* x, const float* bank, std::size_t taps, std::size_t phases,
               std::size_t times, float* out);

// Real taps over complex doubles held as separate real and imaginary parts:
// out = sum over k < n of taps[k] * (re[k], im[k]).
void PlanarDotReal(const double* re, const double* im, const double* taps, std::size_t n,
                   double* outRe, double* outIm);
// Interleaved complex floats to separate real and imaginary doubles, and back.
void SplitToDouble(const float* in, std::size_t nPairs, double* re, double* im);
void JoinToFloat(const double* re, const double* im, std::size_t nPairs, float* out);

void FloatToDouble(const float* in, double* out, std::size_t n);
void DoubleToFloat(const double* in, float* out, std::size_t n);

// The largest of x[0] .. x[n - 1] (n > 0, no NaN among them).
double Maximum(const double* x, std::size_t n);

// 10000-scaled phase difference of consecutive complex samples: out[i] = scale *
// atan2(Im(x[i] conj x[i-1]), Re(x[i] conj x[i-1])), with x[-1] = previous.
void Discriminate(const float* x, std::size_t n, float prevRe, float prevIm, float scale,
                  float* out);

// The spectrum's two passes over a frame. out = in * (w + j w), pair by pair.
void WindowPairs(const float* in, const float* window, float* out, std::size_t pairs);
// out[i] = offset + scale * log10(max(|bins[i]|^2, 1e-12)) over complex bins, the logarithm to
// about 1e-7.
void ScaledLogPower(const float* bins, std::size_t count, float offset, float scale, float* out);

}  // namespace kestrel::vec
