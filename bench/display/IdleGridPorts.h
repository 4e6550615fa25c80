#pragma once
// Ports for the channel grid in benchmarks: an engine that takes every order and does nothing,
// a console that is linked and reports a fixed stream, and a user-interface queue that drops the
// calls handed back to it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/UiCallQueue.h"
#include "display/ChannelEngine.h"

namespace kestrel::bench {

class CIdleEngine : public IChannelEngine {
  public:
    void SetChannel(int, int, const std::string&) override {}
    void OpenSoundcard(int, const std::string&, unsigned) override {}
    void CloseSoundcard(int) override {}
    std::vector<SoundcardEntry> Soundcards(const std::string&, unsigned) const override {
        return {};
    }
    void SetMode(int, int) override {}
    void SetFilter(int, int, int) override {}
    void SetOffset(int, int) override {}
    void SetChannelActive(int, bool) override {}
    bool IsSoundcardOpen(int) const override { return true; }
};

class CStreamConsole : public IConsolePort {
  public:
    CStreamConsole(std::uint32_t centre, std::uint32_t rate) : m_nCentre(centre), m_nRate(rate) {}
    bool IsLinkOpen() const override { return true; }
    std::uint32_t CentreFrequency() const override { return m_nCentre; }
    std::uint32_t SampleRate() const override { return m_nRate; }
    void SendCommand(const std::string&) override {}

  private:
    std::uint32_t m_nCentre;
    std::uint32_t m_nRate;
};

class CDroppedCalls : public IUiCallQueue {
  public:
    bool Post(std::function<void()>) override { return true; }
};

}  // namespace kestrel::bench
