#include "engine/DemodChannel.h"

#include <algorithm>
#include <vector>

namespace kestrel {

// Placeholder chain: silence at the normal sample count while the stages are being built.
class CChannelChain {
  public:
    int mode = kDefaultDemodMode;
    std::vector<float> audio = std::vector<float>(CDemodChannel::kMaxAudioPerUnit);
    int audioCount = 0;
    std::int64_t owed = 0;
    std::string logSource = "Demod";
};

CDemodChannel::CDemodChannel() : m_pChain(std::make_unique<CChannelChain>()) {
    SetMode(kDefaultDemodMode);
}

CDemodChannel::~CDemodChannel() = default;

void CDemodChannel::SetMode(int mode) {
    m_pChain->mode = mode;
}

int CDemodChannel::GetMode() const noexcept {
    return m_pChain->mode;
}

void CDemodChannel::SetFilter(int /*first*/, int /*second*/) {}

void CDemodChannel::Process(const ComplexFloat* /*block*/, int count, int streamRate) {
    CChannelChain& chain = *m_pChain;
    if (streamRate == 0) {
        chain.audioCount = 0;
        return;
    }
    chain.audioCount = 0;
    if (streamRate < kMinStreamRate || count <= 0 || count > kUnitPairs) {
        return;
    }
    chain.owed += static_cast<std::int64_t>(count) * kAudioRate;
    const std::int64_t n = chain.owed / streamRate;
    chain.owed -= n * streamRate;
    chain.audioCount = static_cast<int>(n);
    std::fill_n(chain.audio.begin(), chain.audioCount, 0.0F);
}

const float* CDemodChannel::GetAudio() const noexcept {
    return m_pChain->audio.data();
}

int CDemodChannel::GetAudioCount() const noexcept {
    return m_pChain->audioCount;
}

void CDemodChannel::SetLogSource(std::string source) {
    m_pChain->logSource = std::move(source);
}

}  // namespace kestrel
