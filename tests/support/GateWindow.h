#pragma once
// A main window that keeps the thread posting it a spectrum frame waiting until it is opened:
// Data Main held up in the middle of its work, as a slow machine holds it. Spectrum frames are
// counted by size and freed; every other message (log lines among them) is recorded as it comes.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "core/RegisteredMessages.h"
#include "engine/FftFrameRecord.h"
#include "tests/support/RecordingWindow.h"

namespace kestrel::testing {

class CGateWindow : public IMessageWindow {
  public:
    bool PostMessage(WindowMessage message) override {
        if (message.id != RegMsgZUZ::nMsgFFTData) {
            return m_others.PostMessage(std::move(message));
        }
        std::unique_lock<std::mutex> lock(m_lock);
        ++m_nHeld;
        m_cv.notify_all();
        m_cv.wait(lock, [this] { return m_bOpen; });
        if (const auto* frame = dynamic_cast<const FftFrameRecord*>(message.payload.get())) {
            ++m_frames[frame->n];
        }
        return true;
    }

    // Waits until a thread has been held at the gate; false after the time is up.
    bool WaitHeld(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_cv.wait_for(lock, timeout, [this] { return m_nHeld > 0; });
    }
    void Open() {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_bOpen = true;
        }
        m_cv.notify_all();
    }

    // Frames that passed the gate, by their size.
    std::map<unsigned, int> Frames() const {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_frames;
    }
    CRecordingWindow& Others() { return m_others; }

  private:
    mutable std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_bOpen = false;
    int m_nHeld = 0;
    std::map<unsigned, int> m_frames;
    CRecordingWindow m_others;
};

}  // namespace kestrel::testing
