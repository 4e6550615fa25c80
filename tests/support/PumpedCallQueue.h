#pragma once
// The user-interface thread's call queue for tests without an event loop: calls posted from any
// thread wait until the test runs them, on its own thread, with RunPosted.
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#include "core/UiCallQueue.h"

namespace kestrel::testing {

class CPumpedCallQueue final : public IUiCallQueue {
  public:
    bool Post(std::function<void()> call) override {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_calls.push_back(std::move(call));
        return true;
    }

    // Runs the calls posted so far, in order; returns how many ran.
    int RunPosted() {
        std::deque<std::function<void()>> calls;
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            calls.swap(m_calls);
        }
        for (auto& call : calls) {
            call();
        }
        return static_cast<int>(calls.size());
    }

  private:
    std::mutex m_lock;
    std::deque<std::function<void()>> m_calls;
};

}  // namespace kestrel::testing
