#pragma once
// A channel's soundcard: a ring of 200 buffers of 2048 16-bit samples at 48000 Hz in front of an
// audio device. The device is paused when it reports that it ran dry and restarted once enough
// is queued again: the start depth, at least 21 buffers, more when the channel's sound comes in
// runs so long and so unevenly that less would run dry before the next run. When the device
// reports that it has fallen behind (its sound server stood still while the channel wrote on),
// what it holds is dropped and the ring starts again, so that the channel plays at its normal
// delay; closing drops what is queued and waits, bounded, until the device has let go of it.
//
// Threads: everything runs on the channel's own thread; the destructor's close runs after that
// thread has stopped. Only one channel at a time opens a device (SoundcardLock).
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/AudioOutput.h"
#include "core/MsgThread.h"

namespace kestrel {

// "<text>, Error code <code>" for a waveform-audio result code.
std::string WaveErrorText(int code);

// Held by a channel thread for the whole of an open, the close before it included.
std::mutex& SoundcardLock();

class CSoundcardOutput {
  public:
    static constexpr int kBufferCount = 200;
    static constexpr int kBufferBytes = 4096;
    static constexpr int kSamplesPerBuffer = 2048;
    // The least and the most the ring queues while paused before playback starts: a whole ring
    // would leave no room for the runs that follow.
    static constexpr int kStartBuffers = 21;
    static constexpr int kMaxStartBuffers = kBufferCount / 2;
    static constexpr int kSampleRate = 48000;
    // How much more than the ring has queued the device may hold before its sound is dropped.
    static constexpr int kCatchUpMarginMs = 1000;
    static constexpr int kCloseRounds = 100;  // of kCloseWaitMs, for the drain and for the close
    static constexpr int kCloseWaitMs = 10;

    // log: whose Log carries the lines (the channel thread).
    CSoundcardOutput(const CMsgThread& log, std::unique_ptr<IAudioOutput> device);
    ~CSoundcardOutput() = default;
    CSoundcardOutput(const CSoundcardOutput&) = delete;
    CSoundcardOutput& operator=(const CSoundcardOutput&) = delete;

    // The channel's index and title for the log lines of the next open or close.
    void SetChannel(int index, std::string title);

    // How much sound must be queued before playback starts, so that it lasts until the next run
    // of the channel's chain: more than a run writes, by as much as a run may come late. Rounded
    // up to whole buffers, and kept from kStartBuffers to kMaxStartBuffers. Takes effect at the
    // next start, after an open or after the device ran dry.
    void SetStartDepth(int samples);
    int StartBuffers() const { return m_nStartBuffers; }

    // Whether a failed open is logged: an open tried again and again logs only its success.
    enum class FailureLog { kLogged, kQuiet };

    // Call with SoundcardLock held.
    void Open(const std::string& name, unsigned id, FailureLog failureLog = FailureLog::kLogged);
    void Write(const std::int16_t* samples, int count);
    void Close(bool reset);
    // Whether name and id, chosen as an open chooses, name the device that is open now.
    bool IsOpenOn(const std::string& name, unsigned id);
    // Closes a device that has gone away (unplugged, or its sound server gone), saying so.
    // Returns whether it did.
    bool CloseIfLost();

    // Any thread.
    bool IsOpen() const { return m_bOpen.load(std::memory_order_acquire); }
    bool IsPaused() const { return m_bPaused; }
    int RingCounter() const { return m_nRingCounter; }
    int StagedSamples() const { return m_nStaged; }
    std::uint64_t DroppedBuffers() const { return m_nDropped; }
    // Any thread: how often playback ran dry and paused, and how many buffers were queued ahead
    // of playback when the last one was written (the audio delay the ring adds).
    std::uint64_t Underruns() const { return m_nUnderruns.load(std::memory_order_relaxed); }
    int QueuedAtLastWrite() const { return m_nLastQueued.load(std::memory_order_relaxed); }
    // How many ring buffers the device has not played yet.
    int CountQueued();

  private:
    // What the device has played of what was written, and how many ring buffers end beyond it.
    std::uint64_t PlayedBytes();
    int QueuedAfter(std::uint64_t played) const;
    void QueueBuffer();
    void MarkPaused();
    // What the device would hold at when, had it played in real time since the ring last
    // started it.
    std::uint64_t ExpectedQueued(std::chrono::steady_clock::time_point when) const;
    void CatchUpIfBehind();
    void PauseDevice();
    void LogDeviceError(const char* source, int result);

    const CMsgThread& m_log;
    std::unique_ptr<IAudioOutput> m_pDevice;
    std::atomic<bool> m_bOpen{false};
    unsigned m_nDeviceId = 0;
    std::string m_strDeviceName;
    int m_nChannelIndex = 0;
    std::string m_strTitle;

    std::array<std::int16_t, kSamplesPerBuffer> m_staging{};
    int m_nStaged = 0;
    int m_nRingCounter = 0;
    bool m_bPaused = true;
    int m_nStartBuffers = kStartBuffers;
    int m_nSincePause = 0;                // buffers queued since the device was paused
    std::uint64_t m_nUnderflowsSeen = 0;  // the device's count of running dry, at the last write

    // A ring buffer is queued while its end lies beyond what the device has played.
    std::array<std::uint64_t, kBufferCount> m_bufferEnd{};
    std::uint64_t m_nWrittenBytes = 0;
    std::uint64_t m_nPlayedAtWrite = 0;  // what the device had played when last asked
    std::uint64_t m_nPlayedMark = 0;     // ... when the ring last paused it
    std::chrono::steady_clock::time_point m_restartTime{};  // when the ring last started it

    std::uint64_t m_nDropped = 0;
    std::atomic<std::uint64_t> m_nUnderruns{0};
    std::atomic<int> m_nLastQueued{0};
    std::uint64_t m_nDroppedLogged = 0;
    std::chrono::steady_clock::time_point m_lastDropLog{};
};

}  // namespace kestrel
