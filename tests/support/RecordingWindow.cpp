/*
 * Records posted messages in arrival order under one mutex, so that a test can count, filter or
 * await them while other threads post. The queries leave the record as it is; Take empties it, so
 * later counts and waits start afresh. An accepted post wakes WaitFor, which tests its condition
 * again.
 */
#include "tests/support/RecordingWindow.h"

namespace kestrel::testing {

bool CRecordingWindow::PostMessage(WindowMessage message) {
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        if (m_bRefuse) {
            return false;
        }
        m_messages.push_back(std::move(message));
    }
    // Notified after the guard is released, so a woken waiter need not block on the poster's lock.
    m_cv.notify_all();
    return true;
}

std::size_t CRecordingWindow::Count() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_messages.size();
}

std::size_t CRecordingWindow::CountOf(unsigned id) const {
    const std::lock_guard<std::mutex> guard(m_lock);
    std::size_t count = 0;
    for (const auto& message : m_messages) {
        count += message.id == id ? 1 : 0;
    }
    return count;
}

std::vector<std::pair<std::string, std::string>> CRecordingWindow::LogLines(unsigned id) const {
    const std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::pair<std::string, std::string>> lines;
    for (const auto& message : m_messages) {
        if (message.id != id) {
            continue;
        }
        // A message with this id but another payload, or none, is skipped, so there may be fewer
        // lines than CountOf gives.
        if (const auto* line = dynamic_cast<const LogLinePayload*>(message.payload.get())) {
            lines.emplace_back(line->source, line->text);
        }
    }
    return lines;
}

std::vector<std::int64_t> CRecordingWindow::WParams(unsigned id) const {
    return Params(id, &WindowMessage::wParam);
}

std::vector<std::int64_t> CRecordingWindow::LParams(unsigned id) const {
    return Params(id, &WindowMessage::lParam);
}

// With ids 5, 7, 5 and wParams 1, 2, 3, id 5 gives 1, 3.
std::vector<std::int64_t> CRecordingWindow::Params(unsigned id,
                                                   std::int64_t WindowMessage::*param) const {
    const std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::int64_t> values;
    for (const auto& message : m_messages) {
        if (message.id == id) {
            values.push_back(message.*param);
        }
    }
    return values;
}

bool CRecordingWindow::WaitFor(const std::function<bool(const std::vector<WindowMessage>&)>& pred,
                               std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_lock);
    // pred runs with m_lock held, so it must not call Count or the other locking methods. Messages
    // already recorded can satisfy it at once.
    return m_cv.wait_for(lock, timeout, [&] { return pred(m_messages); });
}

std::vector<WindowMessage> CRecordingWindow::Take() {
    const std::lock_guard<std::mutex> guard(m_lock);
    return std::exchange(m_messages, {});
}

}  // namespace kestrel::testing
