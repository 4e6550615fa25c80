#pragma once
// What the channel grid needs of the rest of the program, as two small ports: the channel engine
// (one Demod thread and one Data Main flag per pane) and the console link. The program's
// implementations sit in the shell; tests record the calls.
#include <cstdint>
#include <string>
#include <vector>

namespace kestrel {

// A soundcard as the Soundcard submenu lists it; chosen: the one that a channel's stored
// soundcard name and number find, as an open would.
struct SoundcardEntry {
    std::string name;
    unsigned deviceId = 0;
    bool chosen = false;
};

// The engine's channel k (0 .. 14), the one that pane k feeds.
class IChannelEngine {
  public:
    IChannelEngine() = default;
    IChannelEngine(const IChannelEngine&) = delete;
    IChannelEngine& operator=(const IChannelEngine&) = delete;
    virtual ~IChannelEngine() = default;

    // The channel's index and title, for its log lines.
    virtual void SetChannel(int k, int index, const std::string& title) = 0;
    // Opens the soundcard by its name (the number only tells twins apart); a name not listed
    // opens nothing.
    virtual void OpenSoundcard(int k, const std::string& name, unsigned deviceId) = 0;
    virtual void CloseSoundcard(int k) = 0;
    // The soundcards a channel can be given, as last known: never waits for the sound server.
    // chosen marks the one that the stored name and number find, by the rule an open follows.
    virtual std::vector<SoundcardEntry> Soundcards(const std::string& name,
                                                   unsigned deviceId) const = 0;
    virtual void SetMode(int k, int mode) = 0;
    // The audio filter's edges in Hz, lower first.
    virtual void SetFilter(int k, int first, int second) = 0;
    // The channel's frequency minus the stream's centre, in Hz.
    virtual void SetOffset(int k, int offsetHz) = 0;
    // Data Main's flag: whether the channel is fed samples.
    virtual void SetChannelActive(int k, bool active) = 0;
    // Whether the channel's soundcard is open now (not when it was never opened, its open
    // failed or its device went away). Cheap: the grid asks on every update pass.
    virtual bool IsSoundcardOpen(int k) const = 0;
};

// The console's control link as the grid sees it.
class IConsolePort {
  public:
    IConsolePort() = default;
    IConsolePort(const IConsolePort&) = delete;
    IConsolePort& operator=(const IConsolePort&) = delete;
    virtual ~IConsolePort() = default;

    virtual bool IsLinkOpen() const = 0;
    // The stream's centre frequency and sample rate in Hz, 0 until the console has reported them.
    virtual std::uint32_t CentreFrequency() const = 0;
    virtual std::uint32_t SampleRate() const = 0;
    // Queues a command text for the console.
    virtual void SendCommand(const std::string& text) = 0;
};

}  // namespace kestrel
