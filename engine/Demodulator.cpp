/*
 * Gathers complex samples into fixed blocks and turns each full block into real audio. Demodulate
 * fills the short or the long buffer as the mode asks; a full short block goes through
 * DemodulateBlock, which picks the method, while a full long block gives its real parts directly.
 * Part-filled blocks, the envelope, the last sample and the loop's state carry over between calls
 * without a lock, so one instance serves one stream at a time.
 */
#include "engine/Demodulator.h"

#include <algorithm>
#include <cmath>

#include "core/DemodMode.h"
#include "engine/ScalarMath.h"
#include "engine/VectorKernels.h"

namespace kestrel {

// ---- CSamPll ----

void CSamPll::Setup(float rate, float startHz, float lowestHz, float highestHz, float bandwidthHz) {
    // Radians per sample for one hertz. At 16000 Hz and 400 Hz bandwidth, alpha is about 0.047 and
    // beta about 0.00056; beta at a quarter of alpha squared gives the loop a damping ratio of 1.
    m_omega = 6.2831855F / rate;
    m_alpha = 0.3F * bandwidthHz * m_omega;
    m_beta = m_alpha * m_alpha * 0.25F;
    m_upper = m_omega * highestHz;
    m_lower = m_omega * lowestHz;
    m_frequency = m_omega * startHz;
    m_phase = 0.0F;
    m_dc = 0.0F;
    m_inPhase = 0.0F;
    m_quadrature = 1.0F;
}

void CSamPll::Process(const ComplexFloat* input, int count, float* output) {
    for (int n = 0; n < count; ++n) {
        float s = 0.0F;
        float c = 0.0F;
        SinCosOfFloat(m_phase, s, c);
        const ComplexFloat x = input[n];
        // x * (cos - j sin)
        m_inPhase = x.real() * c + x.imag() * s;
        m_quadrature = x.imag() * c - x.real() * s;
        const float error = vec::FastAtan2(m_quadrature, m_inPhase);
        // The clamp bounds the integrated frequency; the alpha term below moves the phase alone
        // and is not remembered.
        m_frequency = std::clamp(m_frequency + m_beta * error, m_lower, m_upper);
        m_phase += m_frequency + m_alpha * error;
        m_dc = 0.999F * m_dc + 0.001F * m_inPhase;
        output[n] = m_inPhase - m_dc;
    }
    constexpr float kTurn = 6.2831855F;
    // Wrapping keeps float precision in the phase. Floor also lifts negative values: -1 becomes
    // about 5.28. A tiny negative phase can round to exactly one turn, hence the check that
    // follows.
    m_phase -= kTurn * std::floor(m_phase / kTurn);
    if (m_phase >= kTurn) {
        m_phase = 0.0F;
    }
}

// ---- CDemodulator ----

CDemodulator::CDemodulator()
    : m_short(static_cast<std::size_t>(kShortBlock)), m_long(static_cast<std::size_t>(kLongBlock)) {
    m_pll.Init(16000.0F);
}

void CDemodulator::DemodulateBlock(int mode, const ComplexFloat* block, float* output) {
    const int n = kShortBlock;
    switch (ModeMethod(mode)) {
        case EDemodMethod::RealPart:
            for (int i = 0; i < n; ++i) {
                output[i] = block[i].real();
            }
            break;
        case EDemodMethod::TwiceRealPart:
            for (int i = 0; i < n; ++i) {
                output[i] = 2.0F * block[i].real();
            }
            break;
        case EDemodMethod::Envelope:
            for (int i = 0; i < n; ++i) {
                const float previous = m_envelope;
                // A steady magnitude of 100 settles at 5000, since 0.99 * 5000 + 50 = 5000, and
                // the output falls to 0: only level changes are heard.
                m_envelope = 0.99F * m_envelope + 0.5F * std::abs(block[i]);
                output[i] = m_envelope - previous;
            }
            break;
        case EDemodMethod::Discriminator:
            vec::Discriminate(reinterpret_cast<const float*>(block), static_cast<std::size_t>(n),
                              m_previous.real(), m_previous.imag(), 10000.0F, output);
            // Stored after the call, which still needs the sample before this block.
            m_previous = block[n - 1];
            break;
        case EDemodMethod::SynchronousAm:
            m_pll.Process(block, n, output);
            break;
        case EDemodMethod::Silence:
            std::fill_n(output, n, 0.0F);
            break;
    }
}

int CDemodulator::Demodulate(int mode, const ComplexFloat* input, int count, float* output) {
    int produced = 0;
    int used = 0;
    if (ModeBlockSize(mode) == kLongBlock) {
        while (used < count) {
            const int n = std::min(count - used, kLongBlock - m_longFill);
            std::copy_n(input + used, n, m_long.begin() + m_longFill);
            m_longFill += n;
            used += n;
            if (m_longFill == kLongBlock) {
                for (int i = 0; i < kLongBlock; ++i) {
                    output[produced + i] = m_long[static_cast<std::size_t>(i)].real();
                }
                produced += kLongBlock;
                m_longFill = 0;
            }
        }
        return produced;
    }
    while (used < count) {
        // From an empty buffer, 700 samples give one block of 512 and leave 188 waiting; the next
        // 324 complete another, demodulated by the mode of that later call.
        const int n = std::min(count - used, kShortBlock - m_shortFill);
        std::copy_n(input + used, n, m_short.begin() + m_shortFill);
        m_shortFill += n;
        used += n;
        if (m_shortFill == kShortBlock) {
            DemodulateBlock(mode, m_short.data(), output + produced);
            produced += kShortBlock;
            m_shortFill = 0;
        }
    }
    return produced;
}

}  // namespace kestrel
