#include "engine/Agc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/VectorKernels.h"

namespace kestrel {

CAgc::CAgc() : m_work(2 * static_cast<std::size_t>(kChunk)) {}

double CAgc::Level(double x) {
    // log10 through the natural logarithm: equal to rounding and several times faster.
    static const double kFullScale = std::log10(32767.0);
    return std::log(std::fabs(x) + 0.00032767) * std::numbers::log10e - kFullScale;
}

namespace {

// 10^y through exp, several times faster than pow and equal to rounding.
inline double PowerOfTen(double y) {
    return std::exp(y * std::numbers::ln10);
}

}  // namespace

void CAgc::Configure(bool on, int manualGainDb, int thresholdDb, double slopePercent, int hangMs,
                     int decayMs, double rate) {
    if (on == m_on && manualGainDb == m_manualGain && thresholdDb == m_threshold &&
        slopePercent == m_slope && hangMs == m_hang && decayMs == m_decay && rate == m_rate) {
        return;
    }
    m_on = on;
    m_manualGain = manualGainDb;
    m_threshold = thresholdDb;
    m_slope = slopePercent;
    m_hang = hangMs;
    m_decay = decayMs;
    if (rate != m_rate) {
        m_rate = rate;
        m_delay.fill(0.0);
        m_window.fill(-16.0);
        m_peak = -16.0;
        m_slow = -5.0;
        m_fast = -5.0;
        m_delayIndex = 0;
        m_windowIndex = 0;
        m_hangCount = 0;
    }
    const double fs = rate;
    m_manualFactor = 32767.0 * std::pow(10.0, (100 - manualGainDb) * -0.05);
    m_knee = thresholdDb * 0.05;
    m_slopeFraction = slopePercent * 0.01;
    m_kneeGain = 0.7 * std::pow(10.0, (m_slopeFraction - 1.0) * m_knee);
    m_fastRise = 1.0 - std::exp(-1.0 / (0.002 * fs));
    m_fastFall = 1.0 - std::exp(-1.0 / (0.005 * fs));
    m_slowRise = 1.0 - std::exp(-1.0 / (decayMs * fs * 0.0003));
    m_slowDecay = 1.0 - std::exp(-1.0 / (decayMs * fs * 0.001));
    m_hangLength = static_cast<int>(hangMs * fs * 0.001);
    m_delayLength = std::clamp(static_cast<int>(0.015 * fs), 1, kLineLength - 1);
    m_windowLength = std::clamp(static_cast<int>(0.018 * fs), 1, kLineLength);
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
    if (!m_on) {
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
            m_peak = std::max(
                -8.0, *std::max_element(m_window.begin(), m_window.begin() + m_windowLength));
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
        const double gain = l > m_knee ? 0.7 * PowerOfTen((m_slopeFraction - 1.0) * l) : m_kneeGain;
        output[i] = delayed * gain;
    }
}

}  // namespace kestrel
