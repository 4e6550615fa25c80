#pragma once
// Converts the levelled audio from the mode rate to 48000 Hz: a band-limited polyphase
// resampler with a Kaiser-windowed sinc 256 input samples long (beta 9, pass band to 0.95 of
// the lower rate's Nyquist frequency, gain 0.98). The ratio is kept exact (a whole number of
// phases), so no output sample is gained or lost over any length of run.
#include <cstdint>
#include <vector>

namespace kestrel {

class CAudioResampler {
  public:
    static constexpr int kHistory = 128;
    static constexpr int kTaps = 2 * kHistory;
    static constexpr int kMaxPhases = 64;
    static constexpr int kMaxInput = 16384;  // samples per Process call

    CAudioResampler();

    // (Re)builds the filter for in -> out Hz unless the rates are unchanged and force is not
    // set; starts again from 128 zeros of history. Returns false (and leaves no set-up) for
    // rates that are not positive or need more than kMaxPhases phases.
    bool SetRates(int inRate, int outRate, bool force);

    // Appends count samples (at most kMaxInput) and writes the outputs that are ready; returns
    // their number (0 while gathering), at most count * out / in + 1 + 64 * out / in.
    int Process(const float* input, int count, float* output);

    bool HasSetUp() const { return m_phases > 0; }
    int GetFill() const { return m_fill; }
    double GetTime() const { return m_timeWhole + static_cast<double>(m_timePhase) / m_phases; }

  private:
    int m_inRate = 0;
    int m_outRate = 0;
    int m_phases = 0;  // L: output times fall on multiples of 1 / L input samples
    int m_stride = 0;  // M: the time advances by M / L per output
    int m_fill = 0;
    std::int64_t m_timeWhole = 0;
    int m_timePhase = 0;
    std::vector<float> m_bank;  // L rows of 256 taps, row p for a time p / L past a sample
    std::vector<float> m_buffer;
};

}  // namespace kestrel
