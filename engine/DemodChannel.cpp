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

}  // namespace

// The stages and buffers of one channel; everything here runs on the channel's own thread.
class CChannelChain {
  public:
    CChannelChain()
        : channel(kChannelCapacity),
          bandIn(kChannelCapacity),
          bandOut(kChannelCapacity),
          demodulated(kDemodCapacity) {}

    void ApplyFilter(int first, int second, int rate);
    void Process(const ComplexFloat* block, int count, int streamRate, int offsetHz);

    CAgc agc;
    CDecimator decimator;
    CFftFilter filter;
    CDemodulator demodulator;
    CAudioResampler resampler;

    int mode = kDefaultDemodMode;
    int modeRate = 0;
    int firstEdge = 0;
    int secondEdge = 0;
    int streamRate = 0;

    std::vector<ComplexFloat> channel;  // decimated samples waiting for the band-pass
    int channelFill = 0;
    std::vector<ComplexDouble> bandIn;
    std::vector<ComplexDouble> bandOut;
    std::vector<float> demodulated;
    std::vector<float> audio;  // sized on the first unit: channels that never run stay small
    int audioCount = 0;
    std::int64_t silenceOwed = 0;  // audio samples owed x stream rate while the chain is idle

    const CMsgThread* logThread = nullptr;
    int refusedRate = 0;  // the configuration last logged as unusable (0: none)
    int refusedModeRate = 0;

  private:
    void LogLine(std::string text) const;
    bool UsableConfiguration(const ComplexFloat* block, int count, int rate);
    void OutputSilence(int count, int rate);
    void BandPass(int count);
    void RunBaseband();
};

void CChannelChain::ApplyFilter(int first, int second, int rate) {
    if (rate == 0 || (first == 0 && second == 0)) {
        return;
    }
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

bool CChannelChain::UsableConfiguration(const ComplexFloat* block, int count, int rate) {
    if (block == nullptr && count != 0) {
        LogLine(StrFormat("Unit of %d pairs refused: no samples", count));
        return false;
    }
    if (count < 0 || count > CDemodChannel::kUnitPairs) {
        LogLine(StrFormat("Unit of %d pairs refused: a unit holds at most %d", count,
                          CDemodChannel::kUnitPairs));
        return false;
    }
    if (rate >= CDemodChannel::kMinStreamRate && rate >= 2 * modeRate) {
        refusedRate = 0;
        refusedModeRate = 0;
        return true;
    }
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

void CChannelChain::OutputSilence(int count, int rate) {
    if (rate < CDemodChannel::kMinStreamRate || count < 0 || count > CDemodChannel::kUnitPairs) {
        return;
    }
    silenceOwed += static_cast<std::int64_t>(count) * CDemodChannel::kAudioRate;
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
    for (int done = 0; done < count; done += kBandChunk) {
        const int n = std::min(kBandChunk, count - done);
        produced += filter.Process(n, bandIn.data() + done, bandOut.data() + produced);
    }
    vec::DoubleToFloat(reinterpret_cast<const double*>(bandOut.data()),
                       reinterpret_cast<float*>(channel.data()),
                       2 * static_cast<std::size_t>(produced));
    channelFill = produced;
}

void CChannelChain::RunBaseband() {
    BandPass(channelFill);
    const int m = demodulator.Demodulate(mode, channel.data(), channelFill, demodulated.data());
    agc.Apply(m, demodulated.data(), demodulated.data());
    channelFill = 0;
    audioCount += resampler.Process(demodulated.data(), m, audio.data() + audioCount);
}

void CChannelChain::Process(const ComplexFloat* block, int count, int rate, int offsetHz) {
    audioCount = 0;
    if (audio.empty()) {
        audio.resize(CDemodChannel::kMaxAudioPerUnit);
    }
    if (!UsableConfiguration(block, count, rate)) {
        if (block != nullptr) {
            OutputSilence(count, rate);
        }
        return;
    }
    streamRate = rate;
    // A channel outside the stream hears nothing rather than a station folded in from the
    // other side; the stages run on zeros so that the timing and the count stay as usual.
    const bool outside = 2 * std::llabs(static_cast<long long>(offsetHz)) > rate;
    for (int done = 0; done < count; done += kChunk) {
        const int n = std::min(kChunk, count - done);
        channelFill += decimator.Process(
            block + done, n,
            {.offsetHz = offsetHz, .silent = outside, .streamRate = rate, .modeRate = modeRate},
            channel.data() + channelFill);
        if (channelFill >= kMinBaseband) {
            RunBaseband();
        }
    }
    if (outside) {
        std::fill_n(audio.begin(), audioCount, 0.0F);
    }
}

// ---- CDemodChannel ----

CDemodChannel::CDemodChannel() : m_pChain(std::make_unique<CChannelChain>()) {
    SetMode(kDefaultDemodMode);
}

CDemodChannel::~CDemodChannel() = default;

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
    if (streamRate == 0) {
        m_pChain->audioCount = 0;
        return;
    }
    m_pChain->Process(block, count, streamRate, m_offsetHz.load(std::memory_order_relaxed));
}

const float* CDemodChannel::GetAudio() const noexcept {
    return m_pChain->audio.data();
}

int CDemodChannel::GetAudioCount() const noexcept {
    return m_pChain->audioCount;
}

void CDemodChannel::SetLogThread(const CMsgThread* thread) {
    m_pChain->logThread = thread;
}

}  // namespace kestrel
