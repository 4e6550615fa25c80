/*
 * Shifts a channel down to 0 Hz and lowers its rate to the mode's rate, carrying state so that
 * successive calls form one unbroken stream. CDecimator::Process drives it: the mixer feeds a
 * chain of halving stages, then come the low-pass and the resampler. Where the counts allow, a
 * producer writes its output already split into the even and odd inputs of the next stage, which
 * saves a separate splitting pass; otherwise samples go through two work buffers that swap roles.
 * SetUp sizes the chain from the two rates and clears the filter histories, so it runs only when a
 * rate changes.
 */
#include "engine/Decimator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "engine/SincTable.h"
#include "engine/VectorKernels.h"

namespace kestrel {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The non-zero taps of the half-band tables at even distances 0, 2, 4 ... from the start (the
// centre tap is 0.5, every other odd-distance tap 0; the tables are symmetric).
constexpr std::array<float, 15> kHalfBand59{
    6.162646e-07F,   -5.1405823e-06F, 2.4794332e-05F, -8.89856e-05F, 0.00026187795F,
    -0.00066501676F, 0.0015039488F,   -0.003096541F,  0.005905586F,  -0.01059539F,
    0.018181514F,    -0.030506268F,   0.051995818F,   -0.09867504F,  0.31575823F};
// The five values add up to 0.25; used twice by symmetry and joined by the 0.5 centre tap they
// give a gain of 1 at 0 Hz. They stand at distances 0 to 8 from the start, mirrored at 10 to 18,
// with the centre at 9.
constexpr std::array<float, 5> kHalfBand19{0.00035706686F, -0.0036789398F, 0.018905537F,
                                           -0.06946317F, 0.3038795F};

// Relies on a ComplexFloat being two adjacent floats, real then imaginary, so the kernels can work
// on the pairs without a copy.
float* Floats(ComplexFloat* p) {
    return reinterpret_cast<float*>(p);
}
const float* Floats(const ComplexFloat* p) {
    return reinterpret_cast<const float*>(p);
}

}  // namespace

// ---- CMixer ----

void CMixer::Prepare(int offsetHz, int rate) {
    // The rate starts at 0, so the first real rate always builds the tables. A new offset leaves
    // m_phase alone: the shift changes speed without a jump.
    if (offsetHz == m_offsetHz && rate == m_rate) {
        return;
    }
    m_offsetHz = offsetHz;
    m_rate = rate;
    // Radians per sample: an offset of 250000 Hz at 2000000 Hz is an eighth of a turn, about
    // 0.785.
    m_step = kTwoPi * offsetHz / rate;
    for (int i = 0; i < kSegment; ++i) {
        m_fineRe[static_cast<std::size_t>(i)] = static_cast<float>(std::cos(-i * m_step));
        m_fineIm[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(-i * m_step));
    }
    m_segmentTurn = std::polar(1.0, -kSegment * m_step);
}

// Writes one starting phasor per segment; the fine table supplies the turn within it. The anchors
// start again from m_phase at each call, so rounding in the repeated product does not build up
// over the stream.
void CMixer::Advance(int n) {
    ComplexDouble anchor = std::polar(1.0, m_phase);
    // Rounded up, so a partial last segment gets its anchor too: 100 samples need 2. The full 4096
    // need 64, and m_coarse has room for 65.
    const int segments = (n + kSegment - 1) / kSegment;
    for (int s = 0; s < segments; ++s) {
        m_coarse[2 * static_cast<std::size_t>(s)] = static_cast<float>(anchor.real());
        m_coarse[2 * static_cast<std::size_t>(s) + 1] = static_cast<float>(anchor.imag());
        anchor *= m_segmentTurn;
    }
    // Moves by the samples really mixed, not by whole segments, so after 100 samples the next call
    // starts at the phase of sample 100. The remainder keeps the phase within half a turn either
    // way, where its precision stays even.
    m_phase = std::remainder(m_phase - n * m_step, kTwoPi);
}

void CMixer::Mix(const ComplexFloat* in, ComplexFloat* out, int n, int offsetHz, int rate) {
    // Must come before Advance, which uses the step and the segment turn set there.
    Prepare(offsetHz, rate);
    Advance(n);
    vec::MixSegments(Floats(in), Floats(out), static_cast<std::size_t>(n), m_fineRe.data(),
                     m_fineIm.data(), m_coarse.data());
}

// Moves the same running phase as Mix, so calls to the two can alternate within one stream.
void CMixer::MixSplit(const ComplexFloat* in, int n, int offsetHz, int rate, ComplexFloat* even,
                      ComplexFloat* odd) {
    Prepare(offsetHz, rate);
    Advance(n);
    vec::MixSegmentsSplit(Floats(in), static_cast<std::size_t>(n), m_fineRe.data(), m_fineIm.data(),
                          m_coarse.data(), Floats(even), Floats(odd));
}

// ---- CFirStage ----

void CFirStage::InitHalfBand(ETable table) {
    if (table == ETable::Long59) {
        m_taps.assign(kHalfBand59.begin(), kHalfBand59.end());
    } else {
        m_taps.assign(kHalfBand19.begin(), kHalfBand19.end());
    }
    m_pairs = static_cast<int>(m_taps.size());
    // An output uses 2 * m_pairs consecutive even samples, all but the newest from before: 29 for
    // the long table, 9 for the short.
    const int history = 2 * m_pairs - 1;
    m_even.assign(static_cast<std::size_t>(history) + kMaxInput / 2 + 1, ComplexFloat{});
    m_odd.assign(static_cast<std::size_t>(m_pairs) + kMaxInput / 2 + 2, ComplexFloat{});
    // The centre tap falls on the odd sample m_pairs places before the new even one, so output k
    // reads m_odd[k] along with the even samples from m_even[k] on.
    m_oddFill = m_pairs;  // odd samples before the first output: zeros
    m_nextIsOdd = false;
}

// Produces one output for each new even-indexed sample, whatever the parity of n. From a fresh
// start 5 samples give 3 outputs and the next 5 give 2.
int CFirStage::Process(const ComplexFloat* in, int n, ComplexFloat* out) {
    if (n <= 0) {
        return 0;
    }
    const int history = 2 * m_pairs - 1;
    int evenFill = history;
    int i = 0;
    // The last call ended on an even sample; this one completes its pair, and the rest can again
    // be split from an even start.
    if (m_nextIsOdd && n > 0) {
        m_odd[static_cast<std::size_t>(m_oddFill++)] = in[0];
        i = 1;
    }
    const int pairs = (n - i) / 2;
    vec::SplitEvenOdd(Floats(in + i), 2 * static_cast<std::size_t>(pairs),
                      Floats(m_even.data() + evenFill), Floats(m_odd.data() + m_oddFill));
    evenFill += pairs;
    m_oddFill += pairs;
    i += 2 * pairs;
    // A sample left over is an even one. It is filtered now, and its odd partner is expected first
    // in the next call.
    m_nextIsOdd = i < n;
    if (m_nextIsOdd) {
        m_even[static_cast<std::size_t>(evenFill++)] = in[i];
    }

    return Filter(evenFill - history, out);
}

// The producer has already written the samples into the slots, so just the odd count needs
// bringing up to date. The stage must be waiting for an even sample; whole pairs leave it so.
int CFirStage::FilterSplit(int pairs, ComplexFloat* out) {
    m_oddFill += pairs;
    return Filter(pairs, out);
}

// Fills the next stage's slots but does not count them there: the next stage does that when it is
// called with the number returned. 2048 pairs make 2048 outputs, which are 1024 pairs for the next
// stage.
int CFirStage::FilterSplitInto(int pairs, CFirStage& next) {
    m_oddFill += pairs;
    vec::HalfBandSplit(Floats(m_even.data()), Floats(m_odd.data()),
                       2 * static_cast<std::size_t>(pairs), m_taps.data(),
                       static_cast<std::size_t>(m_pairs), Floats(next.EvenSlots()),
                       Floats(next.OddSlots()));
    Consume(pairs);
    return pairs / 2;
}

// Filters the produced new even samples (after the history) and drops what is used up.
int CFirStage::Filter(int produced, ComplexFloat* out) {
    vec::FoldedFir(Floats(m_even.data()), 2 * static_cast<std::size_t>(produced), m_taps.data(),
                   static_cast<std::size_t>(m_pairs), Floats(m_odd.data()), 0.5F, Floats(out));
    // After the kernel, which reads from the front of both lines.
    Consume(produced);
    return produced;
}

// Moves the newest history of even samples and the unused odd ones to the front. The odd count
// comes back to m_pairs, or to one less while an odd sample is still due.
void CFirStage::Consume(int produced) {
    const int history = 2 * m_pairs - 1;
    std::copy(m_even.begin() + produced, m_even.begin() + produced + history, m_even.begin());
    std::copy(m_odd.begin() + produced, m_odd.begin() + m_oddFill, m_odd.begin());
    m_oddFill -= produced;
}

// ---- CLowPass ----

CLowPass::CLowPass() : m_line(static_cast<std::size_t>(kTaps - 1 + kMaxInput)) {}

void CLowPass::Design(double cutoff) {
    // Cleared before the test, so a refused cut-off leaves a filter that puts out zeros.
    m_half.fill(0.0F);
    Reset();
    if (cutoff >= 0.5) {
        return;
    }
    constexpr double kPi = std::numbers::pi;
    // With this alpha the three-term cosine window is 0 at tap 1 as well as at tap 0, which makes
    // it fade out smoothly at the ends. It comes to about -0.25 for 128 taps.
    const double alpha = -0.5 / (1.0 + std::cos(kTwoPi / (kTaps - 1)));
    std::array<double, kTaps / 2> taps{};
    double sum = 0.0;
    for (int n = 0; n < kTaps / 2; ++n) {
        // Runs from -63.5 to -0.5: with an even number of taps the centre lies between two of
        // them, so the division by x never meets 0.
        const double x = n - (kTaps - 1) / 2.0;
        const double window = (1.0 + alpha) / 2.0 - 0.5 * std::cos(kTwoPi * n / (kTaps - 1)) -
                              alpha / 2.0 * std::cos(2.0 * kTwoPi * n / (kTaps - 1));
        taps[static_cast<std::size_t>(n)] = window * std::sin(kTwoPi * cutoff * x) / (kPi * x);
        // Each computed tap stands for itself and its mirror image. Dividing by the full sum gives
        // a gain of 1 at 0 Hz; the cut-off must be above 0, or the sum would be 0.
        sum += 2.0 * taps[static_cast<std::size_t>(n)];
    }
    for (std::size_t n = 0; n < taps.size(); ++n) {
        m_half[n] = static_cast<float>(taps[n] / sum);
    }
}

void CLowPass::Reset() {
    std::fill(m_line.begin(), m_line.end(), ComplexFloat{});
}

// Takes 0 to 127; tap 100, for example, is read from entry 27.
float CLowPass::Tap(int i) const {
    return m_half[static_cast<std::size_t>(i < kTaps / 2 ? i : kTaps - 1 - i)];
}

void CLowPass::Process(ComplexFloat* buffer, int n) {
    constexpr int kHistory = kTaps - 1;
    // Copied aside first, as the results overwrite the buffer. n must not exceed kMaxInput, the
    // room behind the history.
    std::copy(buffer, buffer + n, m_line.begin() + kHistory);
    vec::FoldedFir(Floats(m_line.data()), 2 * static_cast<std::size_t>(n), m_half.data(),
                   m_half.size(), nullptr, 0.0F, Floats(buffer));
    std::copy(m_line.begin() + n, m_line.begin() + n + kHistory, m_line.begin());
}

// ---- CSincResampler ----

CSincResampler::CSincResampler()
    : m_historyRe(static_cast<std::size_t>(CSincTable::kTaps + kMaxInput)),
      m_historyIm(m_historyRe.size()),
      m_resultRe(static_cast<std::size_t>(kMaxInput + 1)),
      m_resultIm(m_resultRe.size()) {}

void CSincResampler::SetRatio(std::int64_t num, std::int64_t den) {
    // Reduced to lowest terms to keep the integers small. For 2000000 to 1536000 this gives
    // 125/96, a step of 1 whole sample and 29/96.
    const std::int64_t g = std::gcd(num, den);
    num /= g;
    den /= g;
    m_den = den;
    m_stepWhole = num / den;
    m_stepFrac = num % den;
    m_posWhole = 0;
    m_posFrac = 0;
    std::fill(m_historyRe.begin(), m_historyRe.end(), 0.0);
    std::fill(m_historyIm.begin(), m_historyIm.end(), 0.0);
}

int CSincResampler::Resample(const ComplexFloat* in, int n, ComplexFloat* out) {
    constexpr int kTaps = CSincTable::kTaps;
    const CSincTable& table = CSincTable::Get();
    vec::SplitToDouble(Floats(in), static_cast<std::size_t>(n), m_historyRe.data() + kTaps,
                       m_historyIm.data() + kTaps);
    int produced = 0;
    // The newest pair an output needs is the one at m_posWhole, so the loop stops when that has
    // not arrived yet. At a step of 125/96 the whole positions run 0, 1, 2, 3, 5: the fractions
    // 29, 58 and 87 pass 96 at the fourth step and carry.
    while (m_posWhole < n) {
        // Entry (p + k - position) * 10000 rounded down = k * 10000 - ceil(fraction * 10000).
        const auto offset = static_cast<int>((m_posFrac * CSincTable::kPhases + m_den - 1) / m_den);
        // The 28 pairs from here end at new pair m_posWhole, since that pair sits 28 places into
        // the history.
        const std::size_t first = static_cast<std::size_t>(m_posWhole) + 1;
        vec::PlanarDotReal(m_historyRe.data() + first, m_historyIm.data() + first,
                           table.Taps(offset), kTaps,
                           &m_resultRe[static_cast<std::size_t>(produced)],
                           &m_resultIm[static_cast<std::size_t>(produced)]);
        ++produced;
        // Whole numbers with a carry, so the position stays exact however long the stream runs.
        m_posFrac += m_stepFrac;
        m_posWhole += m_stepWhole + m_posFrac / m_den;
        m_posFrac %= m_den;
    }
    // The next call counts from its own first pair. After 4 pairs and a position of 5 the next
    // output starts at pair 1, so the output spacing holds across calls.
    m_posWhole -= n;
    std::copy(m_historyRe.begin() + n, m_historyRe.begin() + n + kTaps, m_historyRe.begin());
    std::copy(m_historyIm.begin() + n, m_historyIm.begin() + n + kTaps, m_historyIm.begin());
    vec::JoinToFloat(m_resultRe.data(), m_resultIm.data(), static_cast<std::size_t>(produced),
                     Floats(out));
    return produced;
}

// ---- CDecimator ----

CDecimator::CDecimator()
    : m_bufferA(static_cast<std::size_t>(kMaxInput)),
      m_bufferB(static_cast<std::size_t>(kMaxInput)) {}

double CDecimator::GetResidualRatio() const {
    return static_cast<double>(m_streamRate) / (static_cast<double>(m_factor) * m_modeRate);
}

// Takes the largest power of two strictly below the rate ratio. 2000000 to 48000 is about 41.7,
// giving a factor of 32, five stages and a remaining ratio of about 1.30. The strict comparison
// keeps that ratio above 1, so the resampler never puts out more than it takes in; the product is
// formed in 64 bits because it can outgrow an int.
void CDecimator::SetUp() {
    m_factor = 1;
    for (int d = 1 << kMaxStages; d >= 1; d /= 2) {
        if (static_cast<std::int64_t>(m_streamRate) > static_cast<std::int64_t>(d) * m_modeRate) {
            m_factor = d;
            break;
        }
    }
    m_stageCount = 0;
    while ((1 << m_stageCount) < m_factor) {
        ++m_stageCount;
    }
    for (int s = 0; s < m_stageCount; ++s) {
        m_stages[static_cast<std::size_t>(s)].InitHalfBand(
            s >= m_stageCount - 3 ? CFirStage::ETable::Long59 : CFirStage::ETable::Short19);
    }
    m_resampler.SetRatio(m_streamRate, static_cast<std::int64_t>(m_factor) * m_modeRate);
    // Just inside the mode rate's Nyquist limit; never 0, which would design no filter at all.
    float cutoff = static_cast<float>(m_modeRate) * 0.499F /
                   (static_cast<float>(m_streamRate) / static_cast<float>(m_factor));
    // Remaining ratios up to 2 give cut-offs of about 0.25 to 0.499. The floor matters only when
    // the stage limit leaves a ratio beyond 499.
    cutoff = std::max(cutoff, 0.001F);
    m_cutoff = cutoff;
    m_lowPass.Design(m_cutoff);
    m_setUp = true;
}

int CDecimator::Process(const ComplexFloat* in, int n, const DecimatorTuning& tuning,
                        ComplexFloat* out) {
    const auto [offsetHz, silent, streamRate, modeRate] = tuning;
    if (n <= 0 || n > kMaxInput || modeRate <= 0 || streamRate <= modeRate) {
        return 0;  // outside the contract: the resampler could outgrow its buffers
    }
    // A change of rate rebuilds the chain and drops its history. A change of offset does not: the
    // mixer takes that up by itself.
    if (streamRate != m_streamRate || modeRate != m_modeRate) {
        m_streamRate = streamRate;
        m_modeRate = modeRate;
        m_setUp = false;
    }
    if (!m_setUp) {
        SetUp();
    }
    ComplexFloat* current = m_bufferA.data();
    ComplexFloat* spare = m_bufferB.data();
    int count = n;
    int splitPairs = -1;  // >= 0: that many pairs wait split in the next stage's slots
    if (silent) {
        // The zeros still go through the whole chain, so the filters run out smoothly and the
        // output keeps its pace.
        std::fill_n(current, n, ComplexFloat{});
    } else if (m_stageCount > 0 && n % 2 == 0 && m_stages[0].WaitsForEven()) {
        // The mixer writes straight into the first stage's even and odd inputs.
        m_mixer.MixSplit(in, n, offsetHz, streamRate, m_stages[0].EvenSlots(),
                         m_stages[0].OddSlots());
        splitPairs = n / 2;
    } else {
        m_mixer.Mix(in, current, n, offsetHz, streamRate);
    }
    for (int s = 0; s < m_stageCount; ++s) {
        CFirStage& stage = m_stages[static_cast<std::size_t>(s)];
        CFirStage* next =
            s + 1 < m_stageCount ? &m_stages[static_cast<std::size_t>(s) + 1] : nullptr;
        // The next stage takes whole pairs from an even start, so an odd number of outputs or a
        // pending odd sample sends the rest through the buffers. With 4096 samples and five stages
        // the pairs run 2048, 1024, 512, 256, 128, and the last stage writes 128 outputs.
        if (splitPairs >= 0 && next != nullptr && splitPairs % 2 == 0 && next->WaitsForEven()) {
            // Each stage hands the next its output already split.
            splitPairs = stage.FilterSplitInto(splitPairs, *next);
        } else if (splitPairs >= 0) {
            // The stage's input lies in its own slots, so current is free to take the output and
            // no swap is needed.
            count = stage.FilterSplit(splitPairs, current);
            splitPairs = -1;
        } else {
            count = stage.Process(current, count, spare);
            std::swap(current, spare);
        }
    }
    m_lowPass.Process(current, count);
    return m_resampler.Resample(current, count, out);
}

}  // namespace kestrel
