#include "engine/AudioResampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "engine/VectorKernels.h"

namespace kestrel {
namespace {

constexpr double kKaiserBeta = 9.0;
constexpr double kRollOff = 0.95;
constexpr double kGain = 0.98;
constexpr int kMinAvailable = 64;

// Modified Bessel function of the first kind, order 0 (power series).
double BesselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    const double q = x * x / 4.0;
    for (int k = 1; k < 60; ++k) {
        term *= q / (static_cast<double>(k) * k);
        sum += term;
        if (term < sum * 1e-17) {
            break;
        }
    }
    return sum;
}

}  // namespace

CAudioResampler::CAudioResampler()
    : m_buffer(static_cast<std::size_t>(kHistory + kMinAvailable + kMaxInput + kHistory)) {}

bool CAudioResampler::SetRates(int inRate, int outRate, bool force) {
    if (inRate == m_inRate && outRate == m_outRate && !force) {
        return HasSetUp();
    }
    m_inRate = inRate;
    m_outRate = outRate;
    m_phases = 0;
    m_bank.clear();
    if (inRate <= 0 || outRate <= 0) {
        return false;
    }
    const int g = std::gcd(inRate, outRate);
    const int phases = outRate / g;
    if (phases > kMaxPhases) {
        return false;
    }
    m_stride = inRate / g;

    // Cut-off in cycles per input sample: 0.95 of the lower rate's Nyquist frequency.
    const double cutoff = kRollOff * 0.5 * std::min(1.0, static_cast<double>(outRate) / inRate);
    const double windowNorm = BesselI0(kKaiserBeta);
    m_bank.assign(static_cast<std::size_t>(phases) * kTaps, 0.0F);
    for (int p = 0; p < phases; ++p) {
        const double frac = static_cast<double>(p) / phases;
        std::vector<double> taps(kTaps);
        double sum = 0.0;
        for (int j = 0; j < kTaps; ++j) {
            // Tap j weights the input sample at (time's sample - 127 + j).
            const double tau = frac + (kHistory - 1) - j;
            const double u = tau / kHistory;
            const double window = std::fabs(u) >= 1.0
                                      ? 0.0
                                      : BesselI0(kKaiserBeta * std::sqrt(1.0 - u * u)) / windowNorm;
            const double arg = 2.0 * cutoff * tau;
            const double sinc =
                arg == 0.0 ? 1.0 : std::sin(std::numbers::pi * arg) / (std::numbers::pi * arg);
            taps[static_cast<std::size_t>(j)] = 2.0 * cutoff * sinc * window;
            sum += taps[static_cast<std::size_t>(j)];
        }
        // Each phase passes a constant at exactly the gain, so no phase adds a ripple.
        for (int j = 0; j < kTaps; ++j) {
            m_bank[static_cast<std::size_t>(p) * kTaps + j] =
                static_cast<float>(taps[static_cast<std::size_t>(j)] / sum * kGain);
        }
    }
    m_phases = phases;
    std::fill(m_buffer.begin(), m_buffer.end(), 0.0F);
    m_fill = kHistory;
    m_timeWhole = kHistory;
    m_timePhase = 0;
    return true;
}

int CAudioResampler::Process(const float* input, int count, float* output) {
    if (!HasSetUp()) {
        return 0;
    }
    count = std::clamp(count, 0, kMaxInput);
    std::copy_n(input, count, m_buffer.begin() + m_fill);
    m_fill += count;
    if (m_fill - m_timeWhole - kHistory < kMinAvailable) {
        return 0;
    }
    int produced = 0;
    // Outputs while the time is below fill - 128, so 128 samples of look-ahead follow each.
    if (m_phases == 1 && m_stride == 1) {
        // Equal rates: every input time is an output time, a plain FIR.
        const auto n = static_cast<std::size_t>(m_fill - kHistory - m_timeWhole);
        vec::RealFir(m_buffer.data() + (m_timeWhole - (kHistory - 1)), m_bank.data(), kTaps, n,
                     output);
        produced = static_cast<int>(n);
        m_timeWhole += static_cast<std::int64_t>(n);
    } else if (m_stride == 1 && m_timePhase == 0) {
        // Upsampling by a whole factor: the L outputs of each input time share their input
        // samples, and consecutive times share the taps.
        const auto n = static_cast<std::size_t>(m_fill - kHistory - m_timeWhole);
        vec::PhaseDots(m_buffer.data() + (m_timeWhole - (kHistory - 1)), m_bank.data(), kTaps,
                       static_cast<std::size_t>(m_phases), n, output);
        produced = static_cast<int>(n) * m_phases;
        m_timeWhole += static_cast<std::int64_t>(n);
    }
    while (m_timeWhole < m_fill - kHistory) {
        const float* taps = m_bank.data() + static_cast<std::size_t>(m_timePhase) * kTaps;
        const float* x = m_buffer.data() + (m_timeWhole - (kHistory - 1));
        output[produced++] = vec::DotProduct(taps, x, kTaps);
        m_timePhase += m_stride;
        m_timeWhole += m_timePhase / m_phases;
        m_timePhase %= m_phases;
    }
    const auto drop = static_cast<int>(m_timeWhole - kHistory);
    std::copy(m_buffer.begin() + drop, m_buffer.begin() + m_fill, m_buffer.begin());
    m_fill -= drop;
    m_timeWhole -= drop;
    return produced;
}

}  // namespace kestrel
