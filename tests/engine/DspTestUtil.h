#pragma once
// Signals and measurements for the channel engine's tests.
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

#include "engine/DspTypes.h"

namespace kestrel::testing {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// Long runs are shortened under the sanitizers, which make the chain several times slower.
inline int Scaled(int normal, int sanitized) {
    return kSanitized ? sanitized : normal;
}

// Complex tones with a double-precision phase that runs on from block to block (a rotator,
// re-anchored from the exact phase every 1024 samples).
class CToneSource {
  public:
    void Add(double frequencyHz, double amplitude, double rate) {
        const double step = 2.0 * std::numbers::pi * frequencyHz / rate;
        m_tones.push_back({step, amplitude, 0.0, std::polar(1.0, step), {amplitude, 0.0}, 0});
    }
    void Fill(ComplexFloat* out, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            std::complex<double> sum;
            for (Tone& tone : m_tones) {
                if (tone.sinceAnchor++ == 1024) {
                    tone.sinceAnchor = 1;
                    tone.value = std::polar(tone.amplitude, tone.phase);
                }
                sum += tone.value;
                tone.value *= tone.turn;
                tone.phase = std::remainder(tone.phase + tone.step, 2.0 * std::numbers::pi);
            }
            out[i] = ComplexFloat(static_cast<float>(sum.real()), static_cast<float>(sum.imag()));
        }
    }
    std::vector<ComplexFloat> Block(std::size_t n) {
        std::vector<ComplexFloat> block(n);
        Fill(block.data(), n);
        return block;
    }

  private:
    struct Tone {
        double step;
        double amplitude;
        double phase;
        std::complex<double> turn;
        std::complex<double> value;
        int sinceAnchor;
    };
    std::vector<Tone> m_tones;
};

// Amplitude of the component at frequencyHz in a real signal (a correlation over whole
// samples, with a Hann window against leakage).
inline double ToneAmplitude(const float* x, std::size_t n, double frequencyHz, double rate) {
    std::complex<double> sum;
    double weight = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (i + 0.5) / n);
        sum += w * x[i] * std::polar(1.0, -2.0 * std::numbers::pi * frequencyHz * i / rate);
        weight += w;
    }
    return 2.0 * std::abs(sum) / weight;
}

inline double ToneAmplitude(const std::vector<float>& x, double frequencyHz, double rate) {
    return ToneAmplitude(x.data(), x.size(), frequencyHz, rate);
}

// How far a real signal is from one pure tone at frequencyHz: the power of what remains after
// the best-fitting sine is removed, relative to the sine's power, in dB.
inline double ResidualDb(const float* x, std::size_t n, double frequencyHz, double rate) {
    std::complex<double> sum;
    for (std::size_t i = 0; i < n; ++i) {
        sum += static_cast<double>(x[i]) * std::polar(1.0, -2.0 * std::numbers::pi * frequencyHz *
                                                               static_cast<double>(i) / rate);
    }
    const std::complex<double> fit = 2.0 * sum / static_cast<double>(n);
    double rest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double model = std::real(fit * std::polar(1.0, 2.0 * std::numbers::pi * frequencyHz *
                                                                 static_cast<double>(i) / rate));
        rest += (x[i] - model) * (x[i] - model);
    }
    const double tonePower = std::norm(fit) / 2.0;
    return 10.0 * std::log10(rest / static_cast<double>(n) / tonePower);
}

inline double Rms(const float* x, std::size_t n) {
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += static_cast<double>(x[i]) * x[i];
    }
    return n == 0 ? 0.0 : std::sqrt(sum / n);
}

inline double Db(double ratio) {
    return 20.0 * std::log10(ratio);
}

}  // namespace kestrel::testing
