#pragma once
// A window double that records every message posted to it, for tests on any thread.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/WindowMessage.h"

namespace kestrel::testing {

class CRecordingWindow : public IMessageWindow {
  public:
    bool PostMessage(WindowMessage message) override;

    // Copies of what arrived so far (payload pointers stay owned by the window).
    std::size_t Count() const;
    std::size_t CountOf(unsigned id) const;
    // Log lines (source, text) carried by messages of this id, in order.
    std::vector<std::pair<std::string, std::string>> LogLines(unsigned id) const;
    // wParam, or lParam, of every message of this id, in order.
    std::vector<std::int64_t> WParams(unsigned id) const;
    std::vector<std::int64_t> LParams(unsigned id) const;

    // Waits up to timeout until pred holds for the recorded messages.
    bool WaitFor(const std::function<bool(const std::vector<WindowMessage>&)>& pred,
                 std::chrono::milliseconds timeout);

    // Takes the recorded messages out of the window.
    std::vector<WindowMessage> Take();

    void SetRefuse(bool refuse) { m_bRefuse = refuse; }

  private:
    std::vector<std::int64_t> Params(unsigned id, std::int64_t WindowMessage::*param) const;

    mutable std::mutex m_lock;
    std::condition_variable m_cv;
    std::vector<WindowMessage> m_messages;
    bool m_bRefuse = false;
};

}  // namespace kestrel::testing
