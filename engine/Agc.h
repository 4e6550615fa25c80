#pragma once
// Look-ahead peak AGC on logarithmic levels: the audio is delayed by 15 ms while the gain follows
// the peak level of an 18 ms window of the undelayed signal, through a fast and a slow average
// with hang time; a compression law maps the level to the gain and scales to the 16-bit range.
// With the AGC off a fixed gain applies. Computes in double precision.
#include <array>
#include <vector>

namespace kestrel {

class CAgc {
  public:
    static constexpr int kLineLength = 2048;

    CAgc();

    // Does nothing when all seven values equal the stored ones; resets the levels and the
    // delay line when the rate changes.
    void Configure(bool on, int manualGainDb, int thresholdDb, double slopePercent, int hangMs,
                   int decayMs, double rate);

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

    bool m_on = true;
    int m_threshold = 0;
    int m_manualGain = 0;
    int m_decay = 0;
    int m_hang = 0;
    double m_rate = 100.0;
    double m_slope = 0.0;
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
