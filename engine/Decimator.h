#pragma once
// First stage of every channel: shifts the wide-band stream so that the channel lands at 0 Hz,
// then brings the rate down to the mode's rate: a chain of half-band stages that each halve it,
// a 128-tap low-pass, and a windowed-sinc fractional resampler for the ratio that remains.
//
// Five classes, in the order the samples pass them:
//   CMixer          the frequency shift (a phase that runs on from call to call)
//   CFirStage       one half-band stage, halving the rate
//   CLowPass        the 128-tap low-pass that leaves only the mode's band
//   CSincResampler  the fractional resampler from what the halvings leave to the mode's rate
//   CDecimator      the whole stage: the four above, set up for a stream rate and a mode rate
//
// Why the sizes: a call takes at most 4096 pairs (kMaxInput), the chain's own unit of work, so
// every buffer is allocated once. Up to 8 halvings (kMaxStages, a factor of 256) take a 20 MS/s
// stream to within a factor of two of the lowest mode rate (8000 Hz) before the low-pass. The
// last three stages, where the band that must be rejected comes close to the channel, use the
// long 59-tap table; the earlier ones, whose rejected band lies far away, the cheap 19-tap one.
// The low-pass cuts at 0.499 of the mode rate, just inside its Nyquist limit, so the resampler
// that follows cannot fold anything back into the channel.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/DspTypes.h"

namespace kestrel {

// Mixer: multiplies by exp(j(phi - i*step)), step = 2 pi offset / rate. The running phase is
// kept in double precision and reduced to one turn, and each 64-sample segment's phasors are
// built from a double-precision anchor, so the phase runs on without a step between calls.
class CMixer {
  public:
    static constexpr int kSegment = 64;
    static constexpr int kMaxCount = 4096;

    void Mix(const ComplexFloat* in, ComplexFloat* out, int n, int offsetHz, int rate);
    // The same for an even n, with the even-indexed results to even[] and the odd to odd[].
    void MixSplit(const ComplexFloat* in, int n, int offsetHz, int rate, ComplexFloat* even,
                  ComplexFloat* odd);

  private:
    void Prepare(int offsetHz, int rate);
    void Advance(int n);  // anchors for the segments of n samples, then the phase moves on

    double m_phase = 0.0;
    int m_offsetHz = 0;
    int m_rate = 0;
    double m_step = 0.0;
    ComplexDouble m_segmentTurn{1.0, 0.0};  // exp(-j 64 step)
    std::array<float, kSegment> m_fineRe{};
    std::array<float, kSegment> m_fineIm{};
    std::array<float, 2 * (kMaxCount / kSegment + 1)> m_coarse{};
};

// One half-band stage: a symmetric FIR whose taps at even non-zero distances from the centre
// are 0, keeping every second output (those at even input positions). Only the kept outputs
// are computed, on the input split into its even and odd samples, with folded tap pairs.
class CFirStage {
  public:
    enum class ETable { Short19, Long59 };
    static constexpr int kMaxInput = 4096;

    void InitHalfBand(ETable table);
    // Filters n pairs (state carried across calls) and writes the kept outputs; returns their
    // number (n / 2, give or take one with odd counts).
    int Process(const ComplexFloat* in, int n, ComplexFloat* out);

    // For a producer that splits its output itself: when the stage waits for an even-indexed
    // sample, pairs of new samples may be written to EvenSlots() and OddSlots() (at most
    // kMaxInput / 2 of each) and then filtered with FilterSplit.
    bool WaitsForEven() const { return !m_nextIsOdd; }
    ComplexFloat* EvenSlots() { return m_even.data() + 2 * m_pairs - 1; }
    ComplexFloat* OddSlots() { return m_odd.data() + m_oddFill; }
    int FilterSplit(int pairs, ComplexFloat* out);
    // The same, writing the outputs (an even number) split into the next stage's slots; the
    // next stage must wait for an even-indexed sample. Returns the pairs delivered.
    int FilterSplitInto(int pairs, CFirStage& next);

  private:
    int Filter(int produced, ComplexFloat* out);
    void Consume(int produced);

    std::vector<float> m_taps;  // the non-zero taps beside the centre, one per folded pair
    int m_pairs = 0;
    std::vector<ComplexFloat> m_even;  // 2*pairs-1 history, then new even samples
    std::vector<ComplexFloat> m_odd;   // odd samples from pairs before the first new output
    int m_oddFill = 0;
    bool m_nextIsOdd = false;
};

// The 128-tap windowed-sinc low-pass (real symmetric taps, folded) after the half-band chain.
class CLowPass {
  public:
    static constexpr int kTaps = 128;
    static constexpr int kMaxInput = 4096;

    CLowPass();
    // Designs the taps for a cut-off in cycles per sample; 0.5 or more is refused (taps 0).
    void Design(double cutoff);
    void Reset();
    // Filters n pairs in place, state carried across calls.
    void Process(ComplexFloat* buffer, int n);
    float Tap(int i) const;

  private:
    std::array<float, kTaps / 2> m_half{};  // taps 0 .. 63; tap 127 - i equals tap i
    std::vector<ComplexFloat> m_line;       // 127 history, then the new samples
};

// Fractional resampler by the exact ratio num / den (> 0) in double precision. The output at
// read position q is the band-limited input value at q - 14, interpolated with the shared
// windowed-sinc table at the nearest lower of its 10000 phases.
class CSincResampler {
  public:
    static constexpr int kMaxInput = 4096;

    CSincResampler();
    // Sets the ratio (input samples per output sample = num / den) and clears the history
    // and the read position.
    void SetRatio(std::int64_t num, std::int64_t den);
    // Appends n pairs; writes the outputs that are ready, returns their number.
    int Resample(const ComplexFloat* in, int n, ComplexFloat* out);

  private:
    std::int64_t m_stepWhole = 1;
    std::int64_t m_stepFrac = 0;
    std::int64_t m_den = 1;
    std::int64_t m_posWhole = 0;  // read position relative to the first new pair of a call
    std::int64_t m_posFrac = 0;   // in 1/den
    // 28 kept pairs, then the new ones, as real and imaginary parts.
    std::vector<double> m_historyRe;
    std::vector<double> m_historyIm;
    std::vector<double> m_resultRe;
    std::vector<double> m_resultIm;
};

// Where the channel lies in the stream and the rates the decimator goes between.
struct DecimatorTuning {
    int offsetHz = 0;     // the channel's frequency minus the stream's centre frequency
    bool silent = false;  // replace the input by zeros (a channel outside the stream)
    int streamRate = 0;   // Hz
    int modeRate = 0;     // Hz; the stream rate must be at least twice it
};

class CDecimator {
  public:
    static constexpr int kMaxInput = 4096;  // pairs per Process call
    static constexpr int kMaxStages = 8;

    CDecimator();

    // Shifts n pairs (at most kMaxInput) down by the tuning's offset (or, silent, replaces them
    // by zeros), decimates from the stream rate to the mode rate and writes the output; returns
    // the number of output pairs, at most n * modeRate / streamRate + 2.
    int Process(const ComplexFloat* in, int n, const DecimatorTuning& tuning, ComplexFloat* out);

    // The current set-up, for inspection.
    int GetFactor() const { return m_factor; }
    int GetStageCount() const { return m_stageCount; }
    double GetResidualRatio() const;
    double GetCutoff() const { return m_cutoff; }

  private:
    void SetUp();

    CMixer m_mixer;
    std::array<CFirStage, kMaxStages> m_stages;
    CLowPass m_lowPass;
    CSincResampler m_resampler;
    int m_streamRate = 0;
    int m_modeRate = 0;
    bool m_setUp = false;
    int m_factor = 1;
    int m_stageCount = 0;
    double m_cutoff = 0.0;
    std::vector<ComplexFloat> m_bufferA;
    std::vector<ComplexFloat> m_bufferB;
};

}  // namespace kestrel
