#pragma once
// What a channel's soundcard output needs of an audio device: open it for one 16-bit format,
// pause and restart it, queue finished buffers, know how much of what was queued has not been
// played yet and whether it ran out of sound while playing, drop everything queued, and close it.
// The results are the classic waveform-audio result codes, so that a failure reads the same
// whichever device stands behind it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrel {

enum AudioResult : int {
    kAudioOk = 0,
    kAudioError = 1,          // unspecified
    kAudioBadDeviceId = 2,    // no such device
    kAudioInvalidHandle = 5,  // not open
    kAudioNoDriver = 6,       // no sound server
    kAudioNoMemory = 7,
    kAudioNotSupported = 8,  // format refused
    kAudioInvalidParam = 11,
    kAudioStillPlaying = 33,
};

// How far behind what was written a device plays, as it reported it: what it holds queued in
// front of its output, and what its output holds beyond that, when its report came.
struct AudioBacklog {
    std::uint64_t queuedBytes = 0;
    std::uint64_t outputUsec = 0;
    std::chrono::steady_clock::time_point when{};
};

struct AudioFormat {
    int sampleRate = 48000;
    int channels = 1;
    int bitsPerSample = 16;

    int BytesPerFrame() const { return channels * bitsPerSample / 8; }
    int BytesPerSecond() const { return sampleRate * BytesPerFrame(); }
};

class IAudioOutput {
  public:
    IAudioOutput() = default;
    IAudioOutput(const IAudioOutput&) = delete;
    IAudioOutput& operator=(const IAudioOutput&) = delete;
    virtual ~IAudioOutput() = default;

    // Opens, paused, the device that a channel's stored soundcard name and number choose.
    virtual int Open(const std::string& name, unsigned id, const AudioFormat& format) = 0;
    virtual int Pause() = 0;
    virtual int Restart() = 0;
    // Queues a copy of the bytes behind everything queued before.
    virtual int Write(const void* data, std::size_t bytes) = 0;
    // Bytes queued by Write that have not been played yet; everything queued while paused.
    virtual std::uint64_t QueuedBytes() = 0;
    // Write, reporting what QueuedBytes would have said just before it. A device whose every
    // call costs (a lock shared with other channels) answers both in one.
    virtual int WriteReportingQueued(const void* data, std::size_t bytes,
                                     std::uint64_t& queuedBefore) {
        queuedBefore = QueuedBytes();
        return Write(data, bytes);
    }
    // How often, since it was opened, the device itself found nothing queued while it was
    // playing. Only the device knows: how much it holds ahead of its output, and when it takes
    // the queued sound, depend on how it is driven.
    virtual std::uint64_t Underflows() = 0;
    // The device's latest report of its backlog, if one came since the last call. The device
    // asks for fresh reports itself, a few times a second while sound is written, and never
    // waits for one: a device that stands still reports nothing.
    virtual bool TakeBacklogReport(AudioBacklog& /*backlog*/) { return false; }
    // Drops everything queued at once.
    virtual int Reset() = 0;
    // Plays out what is queued (bounded in time) unless paused, then releases the device.
    virtual int Close() = 0;
    virtual bool IsOpen() const = 0;
    // Whether the open device still takes sound: kAudioOk, or the failure that ended it (the
    // device or the sound server went away), with its detail.
    virtual int CheckOpen() = 0;
    // Whether description and id, chosen as Open chooses, name the device that is open now.
    virtual bool IsOpenOn(const std::string& description, unsigned id) = 0;
    // The device's own words for the last failure, or empty.
    virtual std::string LastErrorDetail() const = 0;
    // The device that is open, in words for the log: the name people see, and the system's own.
    virtual std::string DeviceText() const = 0;
};

}  // namespace kestrel
