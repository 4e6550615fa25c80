#pragma once
// Sound through the desktop's PulseAudio server (or PipeWire's PulseAudio service). All streams
// of the process share one threaded main loop and one server connection: the server accepts only
// a few connections at once, so fifteen channels opening together must not each connect. Every
// wait for the server is bounded; a missing or silent server is an error result, never a hang.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/AudioOutput.h"

struct pa_operation;
struct pa_stream;

namespace kestrel {

struct PulseDevice {
    std::string name;         // the server's own name, e.g. "alsa_output.pci-0000_00_1f.3"
    std::string description;  // the name people see, e.g. "Built-in Audio Analog Stereo"
    std::uint32_t index = 0;  // the server's number; changes when devices come and go
    // Where the device is plugged in (its "device.bus_path", e.g.
    // "pci-0000:00:14.0-usb-0:2:1.0"): the same for a card each time it is found, while its
    // server name may come from the order in which cards were found. Empty for devices with
    // no bus (a null sink, a network stream).
    std::string busPath;
};

struct PulseDeviceList {
    std::vector<PulseDevice> sinks;    // outputs
    std::vector<PulseDevice> sources;  // inputs, without the monitors of the outputs
    std::string defaultSink;           // the server's name of its default output, if it has one
};

// Lists the server's devices in the server's order. On failure the lists are empty, the result
// is an AudioResult and detail says why.
int ListPulseDevices(PulseDeviceList& list, std::string& detail);

// Finds the server's own name of the output that a channel's stored soundcard name and number
// choose (the program's soundcard list knows how). Returns an AudioResult; on failure detail says
// why.
using OutputResolver = int (*)(const std::string& name, unsigned id, std::string& device,
                               std::string& detail);

// One playback stream, on the output that the resolver finds for the name and number it is
// opened with, so that a saved choice finds its device again after others were added or removed.
class CPulseOutput final : public IAudioOutput {
  public:
    static constexpr std::uint32_t kConnectTimeoutMs = 5000;
    static constexpr std::uint32_t kOperationTimeoutMs = 2000;
    static constexpr std::uint32_t kDrainTimeoutMs = 1000;
    // The latency the stream asks the server to run its device at. A device that no client asks
    // for a latency runs at its largest one (seconds), takes the sound in bursts and wakes rarely.
    // The device's share is part of the channel's delay, and a lower latency wakes the server more
    // often for every stream: at fifteen channels 100 ms cost the server about 0.04 of a core more
    // than 200 ms, which added about 100 ms to the delay. 150 ms is the middle of the two.
    static constexpr std::uint32_t kTargetLatencyMs = 150;
    // How often writing asks the server for a fresh report of what it holds of the stream.
    static constexpr std::uint32_t kBacklogReportMs = 250;

    // capacityBytes: the most that the caller keeps queued; startBytes: how much must be queued
    // before the server starts playing, and again after it ran dry.
    CPulseOutput(std::string streamName, std::size_t capacityBytes, std::size_t startBytes,
                 OutputResolver resolve);
    ~CPulseOutput() override;
    CPulseOutput(const CPulseOutput&) = delete;
    CPulseOutput& operator=(const CPulseOutput&) = delete;

    int Open(const std::string& description, unsigned id, const AudioFormat& format) override;
    int Pause() override;
    int Restart() override;
    int Write(const void* data, std::size_t bytes) override;
    std::uint64_t QueuedBytes() override;
    int WriteReportingQueued(const void* data, std::size_t bytes,
                             std::uint64_t& queuedBefore) override;
    std::uint64_t Underflows() override;
    bool TakeBacklogReport(AudioBacklog& backlog) override;
    int Reset() override;
    int Close() override;
    bool IsOpen() const override { return m_pStream != nullptr; }
    int CheckOpen() override;
    bool IsOpenOn(const std::string& name, unsigned id) override;
    std::string LastErrorDetail() const override { return m_strDetail; }
    std::string DeviceText() const override;

    // The server's name of the device that was opened, for tests and log lines.
    const std::string& DeviceName() const { return m_strDevice; }

  private:
    int Fail(int result, std::string detail);
    int CheckStream();  // mainloop lock held
    std::uint64_t QueuedBytesLocked();
    int WriteLocked(const void* data, std::size_t bytes);
    void RequestBacklogReport();  // mainloop lock held
    // The main loop's thread, lock held.
    static void OnTimingUpdate(pa_stream* stream, int success, void* self);
    void ReleaseStream();                                    // mainloop lock held
    static void OnUnderflow(pa_stream* stream, void* self);  // the main loop's thread, lock held

    const std::string m_strStreamName;
    const std::size_t m_nCapacityBytes;
    const std::size_t m_nStartBytes;
    const OutputResolver m_resolve;
    pa_stream* m_pStream = nullptr;
    AudioFormat m_format;
    std::string m_strDevice;
    std::string m_strDescription;
    std::string m_strDetail;
    bool m_bCorked = true;
    std::uint64_t m_nWritten = 0;     // bytes written since open
    std::uint64_t m_nResetFloor = 0;  // m_nWritten at the last reset: nothing before it is queued
    std::int64_t m_nPlayedFloor = 0;  // the stream position last reported as played
    // The server's reports of running dry: counted by the main loop's thread, read by the writer
    // without the main loop's lock.
    std::atomic<std::uint64_t> m_nUnderflows{0};
    // The timing update asked for and not answered yet, and when it was asked (mainloop lock).
    pa_operation* m_pTimingRequest = nullptr;
    std::chrono::steady_clock::time_point m_lastTimingRequest{};
    // The server's last answer, written by the main loop's thread before it raises the flag, and
    // read by the writer once it has taken the flag down; only one request is ever outstanding,
    // and the writer asks again only after it has read.
    AudioBacklog m_backlog;
    std::atomic<bool> m_bBacklogReported{false};
};

}  // namespace kestrel
