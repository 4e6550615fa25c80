#include "engine/SoundcardOutput.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ratio>
#include <thread>

#include "core/Format.h"

namespace kestrel {
namespace {

constexpr const char* kOutputSource = "Output Soundcard";
constexpr const char* kWriteSource = "Write Soundcard";

constexpr std::array<const char*, 22> kWaveErrorTexts = {
    "OK",
    "Unspecified error",
    "ID out of range",
    "Driver failed enable",
    "Device already allocated",
    "Handle is invalid",
    "No device driver present",
    "Memory allocation error",
    "Isn't supported",
    "Error value out of range",
    "Invalid flag passed",
    "Invalid parameter passed",
    "Handle being used simultaneously on another thread (eg callback)",
    "Alias not found",
    "Bad registry database",
    "Key not found",
    "Registry read error",
    "Registry write error",
    "Delete error",
    "Value not found",
    "Driver does not call DriverCallback",
    "More data to be returned",
};

}  // namespace

std::string WaveErrorText(int code) {
    const char* text = code >= 0 && code < static_cast<int>(kWaveErrorTexts.size())
                           ? kWaveErrorTexts[static_cast<std::size_t>(code)]
                           : "Unknown error";
    return StrFormat("%s, Error code %d", text, code);
}

std::mutex& SoundcardLock() {
    static std::mutex lock;
    return lock;
}

CSoundcardOutput::CSoundcardOutput(const CMsgThread& log, std::unique_ptr<IAudioOutput> device)
    : m_log(log), m_pDevice(std::move(device)) {}

void CSoundcardOutput::SetChannel(int index, std::string title) {
    m_nChannelIndex = index;
    m_strTitle = std::move(title);
}

void CSoundcardOutput::SetStartDepth(int samples) {
    const int buffers = (std::max(samples, 0) + kSamplesPerBuffer - 1) / kSamplesPerBuffer;
    m_nStartBuffers = std::clamp(buffers, kStartBuffers, kMaxStartBuffers);
}

void CSoundcardOutput::LogDeviceError(const char* source, int result) {
    m_log.Log(source, "%s", WaveErrorText(result).c_str());
    if (const std::string detail = m_pDevice->LastErrorDetail(); !detail.empty()) {
        m_log.Log(source, "%s", detail.c_str());
    }
    m_log.Log("", "%s", "");
}

void CSoundcardOutput::Open(const std::string& name, unsigned id, FailureLog failureLog) {
    if (m_bOpen) {
        Close(true);
    }
    m_nDeviceId = id;
    m_strDeviceName = name;
    m_bPaused = true;
    m_nSincePause = 0;
    m_nStaged = 0;
    m_staging.fill(0);
    const AudioFormat format{kSampleRate, 1, 16};
    const int blockAlign = format.BytesPerFrame();

    // The device is asked first and the lines follow, in the order an open tells them, so that a
    // quiet open that fails leaves no line.
    const int opened = m_pDevice->Open(name, id, format);
    if (opened != kAudioOk && failureLog == FailureLog::kQuiet) {
        return;
    }
    m_log.Log(kOutputSource, "Channel .......................: %d, %s", m_nChannelIndex,
              m_strTitle.c_str());
    m_log.Log("", "Opening .......................: %s, (ID = %d)", name.c_str(),
              static_cast<int>(id));
    m_log.Log("", "WAVEFORMATEX.cbSize ...........: %d", 18);
    m_log.Log("", "WAVEFORMATEX.wFormatTag .......: %d", 1);
    m_log.Log("", "WAVEFORMATEX.nChannels ........: %d", format.channels);
    m_log.Log("", "WAVEFORMATEX.nSamplesPerSec ...: %d", format.sampleRate);
    m_log.Log("", "WAVEFORMATEX.nAvgBytesPerSec ..: %d", format.BytesPerSecond());
    m_log.Log("", "WAVEFORMATEX.nBlockAlign ......: %d", blockAlign);
    m_log.Log("", "WAVEFORMATEX.wBitsPerSample ...: %d", format.bitsPerSample);

    if (opened != kAudioOk) {
        m_log.Log("", "Error opening %s (ID = %d) at %dHz -", name.c_str(), static_cast<int>(id),
                  kSampleRate);
        LogDeviceError("", opened);
        return;
    }
    m_bOpen = true;
    m_log.Log("", "Open");
    PauseDevice();
    m_log.Log("", "Adding buffers");
    m_log.Log("", "Buffers to add ................: %d", kBufferCount);
    m_log.Log("", "Buffer size ...................: %d bytes", kBufferBytes);
    m_bufferEnd.fill(0);
    m_nWrittenBytes = 0;
    m_nPlayedAtWrite = 0;
    m_nPlayedMark = 0;
    m_nUnderflowsSeen = m_pDevice->Underflows();
    m_nRingCounter = 0;
    m_log.Log("", "Ready");
    // Say which of the server's devices the listed name found.
    m_log.Log("", "Device ........................: %s", m_pDevice->DeviceText().c_str());
    m_log.Log("", "%s", "");
}

std::uint64_t CSoundcardOutput::PlayedBytes() {
    return m_nWrittenBytes - std::min(m_pDevice->QueuedBytes(), m_nWrittenBytes);
}

int CSoundcardOutput::QueuedAfter(std::uint64_t played) const {
    return static_cast<int>(std::count_if(m_bufferEnd.begin(), m_bufferEnd.end(),
                                          [played](std::uint64_t end) { return end > played; }));
}

int CSoundcardOutput::CountQueued() {
    return m_bOpen ? QueuedAfter(PlayedBytes()) : 0;
}

void CSoundcardOutput::Write(const std::int16_t* samples, int count) {
    while (count > 0 && m_bOpen) {
        const int take = std::min(kSamplesPerBuffer - m_nStaged, count);
        std::memcpy(m_staging.data() + m_nStaged, samples, sizeof(std::int16_t) * take);
        m_nStaged += take;
        samples += take;
        count -= take;
        if (m_nStaged == kSamplesPerBuffer) {
            m_nStaged = 0;
            QueueBuffer();
        }
    }
}

void CSoundcardOutput::PauseDevice() {
    if (const int result = m_pDevice->Pause(); result != kAudioOk) {
        m_log.Log("", "Error pausing %s (ID = %d) -", m_strDeviceName.c_str(),
                  static_cast<int>(m_nDeviceId));
        LogDeviceError("", result);
    }
}

void CSoundcardOutput::MarkPaused() {
    m_bPaused = true;
    m_nSincePause = 0;
    m_nPlayedMark = m_nPlayedAtWrite;
}

std::uint64_t CSoundcardOutput::ExpectedQueued(std::chrono::steady_clock::time_point when) const {
    const std::uint64_t queued = m_nWrittenBytes - std::min(m_nPlayedMark, m_nWrittenBytes);
    if (m_bPaused || when <= m_restartTime) {
        return queued;
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(when - m_restartTime).count();
    const auto played =
        static_cast<std::uint64_t>(elapsed) * kSampleRate * sizeof(std::int16_t) / std::micro::den;
    return queued - std::min(played, queued);
}

void CSoundcardOutput::CatchUpIfBehind() {
    // What the ring counts as queued follows the device's reports, carried forward in time, so
    // it goes on counting sound as played while the device stands still. Only a fresh report
    // shows what the device really holds; the device is behind by what it holds beyond what
    // it would hold had it played in real time since the ring last started it. That leaves
    // the channel's own bursts alone: at a low stream rate one run of its chain writes more
    // than a second at once.
    AudioBacklog backlog;
    if (!m_pDevice->TakeBacklogReport(backlog)) {
        return;
    }
    constexpr std::uint64_t kBytesPerMs = kSampleRate * sizeof(std::int16_t) / 1000;
    if (backlog.queuedBytes <= ExpectedQueued(backlog.when) + kCatchUpMarginMs * kBytesPerMs) {
        return;
    }
    const std::uint64_t droppedMs = backlog.queuedBytes / kBytesPerMs;
    const std::uint64_t behindMs = droppedMs + backlog.outputUsec / 1000;
    m_log.Log(kWriteSource, "Channel %d, %llu ms behind, %llu ms of queued sound dropped",
              m_nChannelIndex, static_cast<unsigned long long>(behindMs),
              static_cast<unsigned long long>(droppedMs));
    // The device can only drop all it holds: it is paused first, so that it plays again only
    // once the ring has queued its start depth anew, as after an open.
    m_nPlayedAtWrite = m_nWrittenBytes;  // nothing written is queued any more
    MarkPaused();
    PauseDevice();
    if (const int result = m_pDevice->Reset(); result != kAudioOk) {
        m_log.Log("", "Error resetting %s (ID = %d) -", m_strDeviceName.c_str(),
                  static_cast<int>(m_nDeviceId));
        LogDeviceError("", result);
    }
}

void CSoundcardOutput::QueueBuffer() {
    CatchUpIfBehind();
    const int index = m_nRingCounter % kBufferCount;
    // What was played at the last write is a floor for what is played now, so the device is
    // asked only when that does not already show the buffer to reuse as played.
    if (m_bufferEnd[static_cast<std::size_t>(index)] > m_nPlayedAtWrite) {
        m_nPlayedAtWrite = std::max(m_nPlayedAtWrite, PlayedBytes());
    }
    if (m_bufferEnd[static_cast<std::size_t>(index)] > m_nPlayedAtWrite) {
        // The channel is a whole ring ahead of playback: drop the new buffer rather than
        // overwrite one that is still being played.
        ++m_nDropped;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastDropLog >= std::chrono::seconds(1)) {
            m_lastDropLog = now;
            m_log.Log(kWriteSource, "Channel %d, ring buffer %d still queued, %llu buffers dropped",
                      m_nChannelIndex, index,
                      static_cast<unsigned long long>(m_nDropped - m_nDroppedLogged));
            m_nDroppedLogged = m_nDropped;
        }
        return;
    }
    // Whether playback ran dry is the device's word, not an estimate from what it has taken:
    // a device may take seconds of sound at once and then nothing for as long.
    const std::uint64_t underflows = m_pDevice->Underflows();
    const bool ranDry = underflows != m_nUnderflowsSeen;
    m_nUnderflowsSeen = underflows;
    if (ranDry && !m_bPaused) {
        m_nUnderruns.fetch_add(1, std::memory_order_relaxed);
        MarkPaused();
        PauseDevice();
    }
    m_nRingCounter = index + 1;
    std::uint64_t queuedBefore = 0;
    const int result =
        m_pDevice->WriteReportingQueued(m_staging.data(), kBufferBytes, queuedBefore);
    m_nPlayedAtWrite =
        std::max(m_nPlayedAtWrite, m_nWrittenBytes - std::min(queuedBefore, m_nWrittenBytes));
    m_nLastQueued.store(QueuedAfter(m_nPlayedAtWrite), std::memory_order_relaxed);
    if (result != kAudioOk) {
        m_log.Log(kWriteSource, "Error writing buffer %d - %s", index,
                  WaveErrorText(result).c_str());
        if (const std::string detail = m_pDevice->LastErrorDetail(); !detail.empty()) {
            m_log.Log(kWriteSource, "%s", detail.c_str());
        }
        m_log.Log("", "%s", "");
        Close(true);
        return;
    }
    m_nWrittenBytes += kBufferBytes;
    m_bufferEnd[static_cast<std::size_t>(index)] = m_nWrittenBytes;
    if (m_bPaused && ++m_nSincePause >= m_nStartBuffers) {
        m_bPaused = false;
        m_restartTime = std::chrono::steady_clock::now();
        if (const int result = m_pDevice->Restart(); result != kAudioOk) {
            m_log.Log(kWriteSource, "Error restarting %s (ID = %d) -", m_strDeviceName.c_str(),
                      static_cast<int>(m_nDeviceId));
            LogDeviceError(kWriteSource, result);
        }
    }
}

bool CSoundcardOutput::IsOpenOn(const std::string& name, unsigned id) {
    return m_bOpen && m_pDevice->IsOpenOn(name, id);
}

bool CSoundcardOutput::CloseIfLost() {
    if (!m_bOpen) {
        return false;
    }
    const int result = m_pDevice->CheckOpen();
    if (result == kAudioOk) {
        return false;
    }
    m_log.Log(kOutputSource, "Channel %d, %s", m_nChannelIndex, m_strTitle.c_str());
    m_log.Log("", "Lost %s (ID = %d) -", m_strDeviceName.c_str(), static_cast<int>(m_nDeviceId));
    LogDeviceError("", result);
    // Nothing queued will play on a device that has gone: there is nothing to reset.
    Close(false);
    return true;
}

void CSoundcardOutput::Close(bool reset) {
    if (!m_bOpen) {
        return;
    }
    m_log.Log(kOutputSource, "Channel %d, %s", m_nChannelIndex, m_strTitle.c_str());
    m_log.Log("", "Closing %s, (ID = %d), Reset %s", m_strDeviceName.c_str(),
              static_cast<int>(m_nDeviceId), reset ? "Yes" : "No");
    if (reset) {
        if (const int result = m_pDevice->Reset(); result != kAudioOk) {
            m_log.Log("", "Error resetting %s (ID = %d) -", m_strDeviceName.c_str(),
                      static_cast<int>(m_nDeviceId));
            LogDeviceError("", result);
        }
    }
    int waitedMs = 0;
    for (int round = 0; round < kCloseRounds; ++round) {
        const int queued = CountQueued();
        m_log.Log(kOutputSource, "Queue size %d", queued);
        if (queued == 0) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kCloseWaitMs));
        waitedMs += kCloseWaitMs;
    }
    for (int attempt = 0; attempt < kCloseRounds; ++attempt) {
        const int result = m_pDevice->Close();
        if (result == kAudioStillPlaying) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kCloseWaitMs));
            waitedMs += kCloseWaitMs;
            continue;
        }
        if (result != kAudioOk) {
            m_log.Log(kOutputSource, "Error %s", WaveErrorText(result).c_str());
        }
        break;
    }
    m_bOpen = false;
    m_log.Log(kOutputSource, "Closed after %d ms", waitedMs);
    m_log.Log("", "%s", "");
}

}  // namespace kestrel
