#pragma once
// What a multi-channel view takes from the main frame: the spectrum frames, the console's signal
// reports and the stream's centre frequency and sample rate. The frame's message router turns
// the workers' messages into these calls.
#include <cstdint>

#include "console/ConsoleDatagram.h"
#include "core/SpectrumFrame.h"

namespace kestrel {

// A multi-channel view: it reads the records during the call and keeps no pointer to them.
class IFrameView {
  public:
    IFrameView() = default;
    IFrameView(const IFrameView&) = delete;
    IFrameView& operator=(const IFrameView&) = delete;
    virtual ~IFrameView() = default;

    virtual void OnSpectrumFrame(const SpectrumFrame& frame) = 0;
    virtual void OnConsoleSignal(const ConsoleSignalRecord& signal) = 0;
    // The console reported the stream's centre frequency or sample rate (both as known now).
    virtual void OnStreamReport(std::uint32_t centreFrequency, std::uint32_t sampleRate) = 0;
};

}  // namespace kestrel
