#include "engine/Agc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/VectorKernels.h"

namespace kestrel {

CAgc::CAgc() : m_work(2 * static_cast<std::size_t>(kChunk)) {}

double CAgc::Level(double x) {
    // log10 through the natural logarithm: equal to rounding and several times faster. The
    // floor of 0.00032767 (-160 dB of full scale) keeps silence finite: its level is -8.
    static const double kFullScale = std::log10(32767.0);
    return std::log(std::fabs(x) + 0.00032767) * std::numbers::log10e - kFullScale;
}

namespace {

// 10^y through exp, several times faster than pow and equal to rounding.
inline double PowerOfTen(double y) {
    return std::exp(y * std::numbers::ln10);
}

// Levels are log10 of the amplitude, 1 per 20 dB. The window starts below any level (-16, under
// silence's -8), so the first sample sets the peak. The averages start at -5 (-100 dB, the
// preset's knee): a fresh channel starts at full gain, as after a weak signal, and the look-ahead
// brings the gain down before the first loud sample plays.
constexpr double kEmptyWindowLevel = -16.0;
constexpr double kStartLevel = -5.0;
constexpr double kFloorPeak = -8.0;  // the level of silence: the peak never falls below it
// The output peaks at 0.7 of full scale (22937): room for the overshoot of a sudden rise that
// the look-ahead cannot fully catch.
constexpr double kHeadroom = 0.7;
// Time constants in seconds. The fast average follows a rising peak in 2 ms and a falling one
// in 5 ms: quick enough for the attack of speech, slow enough not to follow the waveform. The
// audio is delayed 15 ms and the peak taken over 18 ms of undelayed signal, so the gain is
// already down when a peak reaches the output, and even a 60 Hz tone has a whole period in the
// window, so the peak does not ripple with the waveform.
constexpr double kFastRiseSeconds = 0.002;
constexpr double kFastFallSeconds = 0.005;
constexpr double kDelaySeconds = 0.015;
constexpr double kWindowSeconds = 0.018;

}  // namespace

void CAgc::Configure(const AgcSettings& settings, double rate) {
    if (settings == m_settings && rate == m_rate) {
        return;
    }
    m_settings = settings;
    if (rate != m_rate) {
        m_rate = rate;
        m_delay.fill(0.0);
        m_window.fill(kEmptyWindowLevel);
        m_peak = kEmptyWindowLevel;
        m_slow = kStartLevel;
        m_fast = kStartLevel;
        m_delayIndex = 0;
        m_windowIndex = 0;
        m_hangCount = 0;
    }
    const double fs = rate;
    m_manualFactor = 32767.0 * std::pow(10.0, (100 - settings.manualGainDb) * -0.05);
    m_knee = settings.thresholdDb * 0.05;
    m_slopeFraction = settings.slopePercent * 0.01;
    m_kneeGain = kHeadroom * std::pow(10.0, (m_slopeFraction - 1.0) * m_knee);
    m_fastRise = 1.0 - std::exp(-1.0 / (kFastRiseSeconds * fs));
    m_fastFall = 1.0 - std::exp(-1.0 / (kFastFallSeconds * fs));
    // The slow average rises in 0.3 of the decay time (0.0003 per ms) and decays in all of it.
    m_slowRise = 1.0 - std::exp(-1.0 / (settings.decayMs * fs * 0.0003));
    m_slowDecay = 1.0 - std::exp(-1.0 / (settings.decayMs * fs * 0.001));
    m_hangLength = static_cast<int>(settings.hangMs * fs * 0.001);
    m_delayLength = std::clamp(static_cast<int>(kDelaySeconds * fs), 1, kLineLength - 1);
    m_windowLength = std::clamp(static_cast<int>(kWindowSeconds * fs), 1, kLineLength);
    m_delayIndex %= m_delayLength;
    m_windowIndex %= m_windowLength;
}

void CAgc::Apply(int count, const float* input, float* output) {
    double* in = m_work.data();
    double* out = m_work.data() + kChunk;
    for (int done = 0; done < count; done += kChunk) {
        const int n = std::min(kChunk, count - done);
        vec::FloatToDouble(input + done, in, static_cast<std::size_t>(n));
        Run(n, in, out);
        vec::DoubleToFloat(out, output + done, static_cast<std::size_t>(n));
    }
}

void CAgc::Run(int count, const double* input, double* output) {
    if (!m_settings.on) {
        for (int i = 0; i < count; ++i) {
            output[i] = input[i] * m_manualFactor;
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        const double x = input[i];
        const double delayed = m_delay[static_cast<std::size_t>(m_delayIndex)];
        m_delay[static_cast<std::size_t>(m_delayIndex)] = x;
        if (++m_delayIndex >= m_delayLength) {
            m_delayIndex = 0;
        }

        const double level = Level(x);
        const double leaving = m_window[static_cast<std::size_t>(m_windowIndex)];
        m_window[static_cast<std::size_t>(m_windowIndex)] = level;
        if (++m_windowIndex >= m_windowLength) {
            m_windowIndex = 0;
        }
        if (level > m_peak) {
            m_peak = level;
        } else if (leaving == m_peak) {
            m_peak = std::max(kFloorPeak, vec::Maximum(m_window.data(),
                                                       static_cast<std::size_t>(m_windowLength)));
        }

        m_fast += (m_peak > m_fast ? m_fastRise : m_fastFall) * (m_peak - m_fast);
        if (m_peak > m_slow) {
            m_slow += m_slowRise * (m_peak - m_slow);
            m_hangCount = 0;
        } else if (m_hangCount < m_hangLength) {
            ++m_hangCount;
        } else {
            m_slow += m_slowDecay * (m_peak - m_slow);
        }
        const double l = std::max(m_fast, m_slow);
        const double gain =
            l > m_knee ? kHeadroom * PowerOfTen((m_slopeFraction - 1.0) * l) : m_kneeGain;
        output[i] = delayed * gain;
    }
}

}  // namespace kestrel
