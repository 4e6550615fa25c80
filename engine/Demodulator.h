#pragma once
// Turns the band-passed complex baseband at the mode rate into real audio at the same rate, by
// the mode's method, in fixed blocks (512 samples, 2048 for modes 14 to 17); samples that do
// not fill a block wait for the next call.
#include <vector>

#include "engine/DspTypes.h"

namespace kestrel {

// Carrier phase-locked loop of the synchronous AM mode.
class CSamPll {
  public:
    void Init(float rate) { Setup(rate, 0.0F, -2500.0F, 2500.0F, 400.0F); }
    void Setup(float rate, float startHz, float lowestHz, float highestHz, float bandwidthHz);
    void Process(const ComplexFloat* input, int count, float* output);

    float GetFrequency() const { return m_frequency; }  // radians per sample
    float GetPhase() const { return m_phase; }
    float GetAlpha() const { return m_alpha; }
    float GetBeta() const { return m_beta; }
    float GetUpperLimit() const { return m_upper; }
    float GetLowerLimit() const { return m_lower; }
    float GetQuadrature() const { return m_quadrature; }

  private:
    float m_dc = 0.0F;
    float m_omega = 0.0F;
    float m_alpha = 0.0F;
    float m_beta = 0.0F;
    float m_phase = 0.0F;
    float m_upper = 0.0F;
    float m_lower = 0.0F;
    float m_frequency = 0.0F;
    float m_inPhase = 0.0F;
    float m_quadrature = 1.0F;
};

class CDemodulator {
  public:
    static constexpr int kShortBlock = 512;
    static constexpr int kLongBlock = 2048;

    CDemodulator();

    // Demodulates count samples (any number) by mode; writes the samples of every block that
    // completes during the call to output and returns their number, at most count + 2047.
    int Demodulate(int mode, const ComplexFloat* input, int count, float* output);

    const CSamPll& GetPll() const { return m_pll; }

  private:
    void DemodulateBlock(int mode, const ComplexFloat* block, float* output);

    std::vector<ComplexFloat> m_short;
    int m_shortFill = 0;
    std::vector<ComplexFloat> m_long;
    int m_longFill = 0;
    float m_envelope = 0.0F;
    ComplexFloat m_previous{};
    CSamPll m_pll;
};

}  // namespace kestrel
