#pragma once
// Look-ahead peak AGC on logarithmic levels: the audio is delayed by 15 ms while the gain follows
// the peak level of an 18 ms window of the undelayed signal, through a fast and a slow average
// with hang time; a compression law maps the level to the gain and scales to the 16-bit range.
// With the AGC off a fixed gain applies. Computes in double precision.
#include <array>
#include <vector>

namespace kestrel {

// How the AGC levels. Levels are in dB of the 16-bit full scale.
struct AgcSettings {
    bool on = true;
    int manualGainDb = 0;       // with the AGC off: the fixed gain, 100 dB meaning x 32767
    int thresholdDb = 0;        // the knee: below it the gain stops rising
    double slopePercent = 0.0;  // above the knee the output rises by this share of the input's dB
    int hangMs = 0;             // the slow level holds this long after a peak before it decays
    int decayMs = 0;            // the slow level's decay time (its rise takes 0.3 of it)

    bool operator==(const AgcSettings&) const = default;
};

// The channel's preset. The knee at -100 dB lets the AGC lift a weak signal by up to 35000
// times (91 dB), enough to bring the quietest station of a 16-bit stream up to listening level;
// a 6 % slope keeps the loudest and the weakest within a few dB of each other; 250 ms of hang
// and 500 ms of decay keep the gain steady through the pauses between syllables and the fades
// of short-wave, while a new loud signal is caught at once by the fast average.
inline constexpr AgcSettings kChannelAgc{.on = true,
                                         .manualGainDb = 40,
                                         .thresholdDb = -100,
                                         .slopePercent = 6.0,
                                         .hangMs = 250,
                                         .decayMs = 500};

class CAgc {
  public:
    static constexpr int kLineLength = 2048;

    CAgc();

    // Takes the settings at rate Hz. Does nothing when the settings and the rate equal the
    // stored ones; resets the levels and the delay line when the rate changes.
    void Configure(const AgcSettings& settings, double rate);

    // Levels count floats; input and output may be the same buffer.
    void Apply(int count, const float* input, float* output);

    // The per-sample AGC on doubles.
    void Run(int count, const double* input, double* output);

    double GetFastLevel() const { return m_fast; }
    double GetSlowLevel() const { return m_slow; }
    double GetPeak() const { return m_peak; }
    int GetDelayLength() const { return m_delayLength; }
    int GetWindowLength() const { return m_windowLength; }
    int GetHangLength() const { return m_hangLength; }
    double GetFastRise() const { return m_fastRise; }
    double GetManualFactor() const { return m_manualFactor; }
    double GetKneeGain() const { return m_kneeGain; }

    static double Level(double x);

  private:
    static constexpr int kChunk = 1024;

    AgcSettings m_settings;  // as last configured; all zero (AGC on) until then
    double m_rate = 100.0;
    double m_manualFactor = 0.0;
    double m_slow = -5.0;
    double m_fast = -5.0;
    double m_fastRise = 0.0;
    double m_fastFall = 0.0;
    double m_slowRise = 0.0;
    double m_slowDecay = 0.0;
    double m_kneeGain = 0.0;
    double m_knee = 0.0;
    double m_slopeFraction = 0.0;
    double m_peak = -16.0;
    int m_delayIndex = 0;
    int m_windowIndex = 0;
    int m_delayLength = 0;
    int m_windowLength = 0;
    int m_hangLength = 0;
    int m_hangCount = 0;
    std::array<double, kLineLength> m_delay{};
    std::array<double, kLineLength> m_window{};
    std::vector<double> m_work;
};

}  // namespace kestrel
