/*
 * Turns units of complex stream pairs into 48000 Hz audio, one unit per call. Both public Process
 * overloads end in CChannelChain::Process, which reads the unit chunk by chunk through CUnitReader
 * and lets the decimator append to the channel buffer. Once at least 256 decimated samples wait
 * there, RunBaseband takes them through the remaining stages and appends to the audio buffer. A
 * smaller remainder stays for the next unit, so units must come in stream order and a unit's audio
 * can include the end of the one before. The buffers and counters are shared between these steps
 * without a lock; only the tuning offset is atomic.
 */
#include "engine/DemodChannel.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/Format.h"
#include "engine/Agc.h"
#include "engine/AudioResampler.h"
#include "engine/Decimator.h"
#include "engine/Demodulator.h"
#include "engine/FftFilter.h"
#include "engine/VectorKernels.h"

namespace kestrel {
namespace {

constexpr int kChunk = CDecimator::kMaxInput;  // stream pairs per pass through the decimator
constexpr int kMinBaseband = 256;              // decimated samples gathered before a pass
constexpr int kBandChunk = 256;                // pairs per band-pass call
// Decimated samples waiting: fewer than 256 plus one chunk's output.
constexpr int kChannelCapacity = kMinBaseband + kChunk / 2 + 2;
constexpr int kDemodCapacity = kChannelCapacity + CDemodulator::kLongBlock;

using UnitPiece = CDemodChannel::UnitPiece;

// Reads a unit that lies in consecutive pieces in the chain's chunks: a chunk within one piece
// is read where it lies, one that straddles pieces is gathered into the caller's scratch.
class CUnitReader {
  public:
    explicit CUnitReader(std::span<const UnitPiece> pieces) : m_pieces(pieces) {}

    // The next n pairs (n at most what is left), contiguous.
    const ComplexFloat* Next(std::size_t n, ComplexFloat* scratch) {
        // Needs n of at least 1 and that many pairs left, because nothing here checks for running
        // off the last piece. With pieces of 100 and 400 pairs, asking for 256 copies 100 and then
        // 156 into scratch and leaves the offset at 156; a following request for 244 is read in
        // place.
        SkipSpent();
        const UnitPiece& piece = m_pieces[m_index];
        if (piece.size() - m_offset >= n) {
            const ComplexFloat* at = piece.data() + m_offset;
            m_offset += n;
            return at;
        }
        for (std::size_t filled = 0; filled < n;) {
            SkipSpent();
            const UnitPiece& from = m_pieces[m_index];
            const std::size_t take = std::min(n - filled, from.size() - m_offset);
            std::copy_n(from.data() + m_offset, take, scratch + filled);
            filled += take;
            m_offset += take;
        }
        return scratch;
    }

  private:
    void SkipSpent() {
        // A loop rather than a single test, so that empty pieces between others are stepped over
        // too.
        while (m_offset == m_pieces[m_index].size()) {
            ++m_index;
            m_offset = 0;
        }
    }

    std::span<const UnitPiece> m_pieces;
    std::size_t m_index = 0;
    std::size_t m_offset = 0;
};

}  // namespace

// The stages and buffers of one channel; everything here runs on the channel's own thread.
class CChannelChain {
  public:
    CChannelChain()
        : channel(kChannelCapacity),
          bandIn(kChannelCapacity),
          bandOut(kChannelCapacity),
          demodulated(kDemodCapacity),
          straddle(kChunk) {}

    void ApplyFilter(int first, int second, int rate);
    // pieces: the unit's pairs, count in all; missing: samples were announced but not given.
    void Process(std::span<const UnitPiece> pieces, long long count, bool missing, int rate,
                 int offsetHz);

    CAgc agc;
    CDecimator decimator;
    CFftFilter filter;
    CDemodulator demodulator;
    CAudioResampler resampler;

    int mode = kDefaultDemodMode;
    int modeRate = 0;
    // The edges as SetFilter gave them, before any mirroring for the mode's side, so that SetMode
    // can derive the band afresh.
    int firstEdge = 0;
    int secondEdge = 0;
    int streamRate = 0;

    std::vector<ComplexFloat> channel;  // decimated samples waiting for the band-pass
    // Below kMinBaseband between units; the remainder leads the next unit's first pass.
    int channelFill = 0;
    std::vector<ComplexDouble> bandIn;
    std::vector<ComplexDouble> bandOut;
    std::vector<float> demodulated;
    std::vector<ComplexFloat> straddle;  // a chunk that straddles two pieces of a unit
    std::vector<float> audio;  // sized on the first unit: channels that never run stay small
    int audioCount = 0;
    std::int64_t silenceOwed = 0;  // audio samples owed x stream rate while the chain is idle

    const CMsgThread* logThread = nullptr;
    int refusedRate = 0;  // the configuration last logged as unusable (0: none)
    int refusedModeRate = 0;

  private:
    void LogLine(std::string text) const;
    bool UsableConfiguration(bool missing, long long count, int rate);
    void OutputSilence(long long count, int rate);
    void BandPass(int count);
    void RunBaseband();
};

// Derives the band from the edges and the current mode, so mode must be set first. Edges 300 and
// 2700 give -2700 to -300 for a lower-side mode, 300 to 2700 for an upper-side one and -2700 to
// 2700 for a symmetric one, where the first edge plays no part.
void CChannelChain::ApplyFilter(int first, int second, int rate) {
    if (rate == 0 || (first == 0 && second == 0)) {
        return;
    }
    // Stored before SetBand is tried, so the edges are kept whatever it makes of them.
    firstEdge = first;
    secondEdge = second;
    double low = -second;
    double high = second;
    switch (ModeBandSide(mode)) {
        case EBandSide::Lower:
            low = -second;
            high = -first;
            break;
        case EBandSide::Upper:
            low = first;
            high = second;
            break;
        case EBandSide::Symmetric:
            break;
    }
    filter.SetBand(low, high, rate);
}

void CChannelChain::LogLine(std::string text) const {
    LogVia(logThread, logThread != nullptr ? logThread->GetName() : "Demod", std::move(text));
}

bool CChannelChain::UsableConfiguration(bool missing, long long count, int rate) {
    // A null block with a count of 0 passes this test and can run as an empty unit.
    if (missing && count != 0) {
        LogLine(StrFormat("Unit of %lld pairs refused: no samples", count));
        return false;
    }
    if (count < 0 || count > CDemodChannel::kUnitPairs) {
        LogLine(StrFormat("Unit of %lld pairs refused: a unit holds at most %d", count,
                          CDemodChannel::kUnitPairs));
        return false;
    }
    // The factor of two keeps a chunk's decimated output to about half its input, which the size
    // of the channel buffer relies on.
    if (rate >= CDemodChannel::kMinStreamRate && rate >= 2 * modeRate) {
        refusedRate = 0;
        refusedModeRate = 0;
        return true;
    }
    // Logs once per pair of stream rate and mode rate rather than once per unit. A usable unit
    // clears the pair, so the same refusal is logged again if it returns later.
    if (rate != refusedRate || modeRate != refusedModeRate) {
        refusedRate = rate;
        refusedModeRate = modeRate;
        if (rate < CDemodChannel::kMinStreamRate) {
            LogLine(StrFormat("Stream rate %d Hz is below %d Hz: no audio", rate,
                              CDemodChannel::kMinStreamRate));
        } else {
            LogLine(
                StrFormat("Stream rate %d Hz is below twice the %d Hz of mode %s: the "
                          "channel is silent",
                          rate, modeRate, std::string(ModeName(mode)).c_str()));
        }
    }
    return false;
}

void CChannelChain::OutputSilence(long long count, int rate) {
    if (rate < CDemodChannel::kMinStreamRate || count < 0 || count > CDemodChannel::kUnitPairs) {
        return;
    }
    silenceOwed += count * CDemodChannel::kAudioRate;
    // The division's remainder is carried over so that rounding does not shorten the silence over
    // time. At 44100 Hz a full unit owes 65536 * 48000 = 3145728000, giving 71331 samples and
    // leaving 30900; the next full unit then gives 71332.
    const std::int64_t n = silenceOwed / rate;
    silenceOwed -= n * rate;
    audioCount = static_cast<int>(n);
    std::fill_n(audio.begin(), audioCount, 0.0F);
}

void CChannelChain::BandPass(int count) {
    if (!filter.HasBand()) {
        std::fill_n(channel.begin(), count, ComplexFloat{});  // silent, with its timing kept
        return;
    }
    vec::FloatToDouble(reinterpret_cast<const float*>(channel.data()),
                       reinterpret_cast<double*>(bandIn.data()),
                       2 * static_cast<std::size_t>(count));
    int produced = 0;
    // Input advances by what was fed, output by what the filter returned, so the results stay
    // contiguous even where the two counts differ.
    for (int done = 0; done < count; done += kBandChunk) {
        const int n = std::min(kBandChunk, count - done);
        produced += filter.Process(n, bandIn.data() + done, bandOut.data() + produced);
    }
    vec::DoubleToFloat(reinterpret_cast<const double*>(bandOut.data()),
                       reinterpret_cast<float*>(channel.data()),
                       2 * static_cast<std::size_t>(produced));
    // The filtered samples replace the input in the channel buffer, so the demodulator must be
    // given this count and not the earlier one.
    channelFill = produced;
}

void CChannelChain::RunBaseband() {
    // Must come before channelFill is read below, since it may change it.
    BandPass(channelFill);
    const int m = demodulator.Demodulate(mode, channel.data(), channelFill, demodulated.data());
    agc.Apply(m, demodulated.data(), demodulated.data());
    channelFill = 0;
    // Appends, because one unit usually causes several passes; Process resets audioCount at its
    // start.
    audioCount += resampler.Process(demodulated.data(), m, audio.data() + audioCount);
}

void CChannelChain::Process(std::span<const UnitPiece> pieces, long long count, bool missing,
                            int rate, int offsetHz) {
    // Cleared before any early return, so a refused unit never presents the previous unit's audio
    // again.
    audioCount = 0;
    if (rate == 0) {
        return;
    }
    // Has to precede the configuration check, because the silence for a refused unit is written
    // into this buffer.
    if (audio.empty()) {
        audio.resize(CDemodChannel::kMaxAudioPerUnit);
    }
    if (!UsableConfiguration(missing, count, rate)) {
        // Without samples the announced count is not trusted for timing either, so no silence is
        // made for it.
        if (!missing) {
            OutputSilence(count, rate);
        }
        return;
    }
    streamRate = rate;
    // A channel outside the stream hears nothing rather than a station folded in from the
    // other side; the stages run on zeros so that the timing and the count stay as usual.
    const bool outside = 2 * std::llabs(static_cast<long long>(offsetHz)) > rate;
    CUnitReader reader(pieces);
    const int pairs = static_cast<int>(count);
    // Enters with channelFill below 256, and the test after each chunk restores that, so a chunk's
    // output always finds room. With 200 samples left over, a chunk that yields 56 or more starts
    // a pass.
    for (int done = 0; done < pairs; done += kChunk) {
        const int n = std::min(kChunk, pairs - done);
        channelFill += decimator.Process(
            reader.Next(static_cast<std::size_t>(n), straddle.data()), n,
            {.offsetHz = offsetHz, .silent = outside, .streamRate = rate, .modeRate = modeRate},
            channel.data() + channelFill);
        if (channelFill >= kMinBaseband) {
            RunBaseband();
        }
    }
    // The stages can still hold sound from before the channel went outside, such as samples left
    // in the channel buffer, so zeros at the input alone would not silence this unit.
    if (outside) {
        std::fill_n(audio.begin(), audioCount, 0.0F);
    }
}

// ---- CDemodChannel ----

CDemodChannel::CDemodChannel() : m_pChain(std::make_unique<CChannelChain>()) {
    // Sets the mode rate, the AGC and the resampler before the first unit. The stored edges are
    // still 0, so no band is set here.
    SetMode(kDefaultDemodMode);
}

CDemodChannel::~CDemodChannel() = default;

// The order matters: ApplyFilter picks the band's side from chain.mode, and the later steps all
// take the new modeRate.
void CDemodChannel::SetMode(int mode) {
    CChannelChain& chain = *m_pChain;
    chain.mode = mode;
    chain.modeRate = ModeSampleRate(mode);
    chain.agc.Configure(kChannelAgc, chain.modeRate);
    chain.ApplyFilter(chain.firstEdge, chain.secondEdge, chain.modeRate);
    chain.resampler.SetRates(chain.modeRate, kAudioRate, false);
}

int CDemodChannel::GetMode() const noexcept {
    return m_pChain->mode;
}

void CDemodChannel::SetFilter(int first, int second) {
    m_pChain->ApplyFilter(first, second, m_pChain->modeRate);
}

void CDemodChannel::Process(const ComplexFloat* block, int count, int streamRate) {
    const bool missing = block == nullptr;
    // A span is made only for a count within range, as a negative count would turn into a huge
    // length. The original count still goes to the chain, which refuses and logs it there.
    const UnitPiece whole = missing || count <= 0 || count > kUnitPairs
                                ? UnitPiece()
                                : UnitPiece(block, static_cast<std::size_t>(count));
    m_pChain->Process(std::span(&whole, 1), count, missing, streamRate,
                      m_offsetHz.load(std::memory_order_relaxed));
}

void CDemodChannel::Process(std::span<const UnitPiece> pieces, int streamRate) {
    // Summed in 64 bits so that an oversized total reaches the unit limit check intact; the chain
    // narrows it to int only after that check.
    long long count = 0;
    for (const UnitPiece& piece : pieces) {
        count += static_cast<long long>(piece.size());
    }
    m_pChain->Process(pieces, count, false, streamRate, m_offsetHz.load(std::memory_order_relaxed));
}

const float* CDemodChannel::GetAudio() const noexcept {
    return m_pChain->audio.data();
}

int CDemodChannel::GetAudioCount() const noexcept {
    return m_pChain->audioCount;
}

void CDemodChannel::SetLogThread(const CMsgThread* thread) {
    // Only the pointer is kept, so the thread must outlive any unit that may log through it.
    m_pChain->logThread = thread;
}

}  // namespace kestrel
