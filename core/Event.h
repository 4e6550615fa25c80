#pragma once
// A wake-up event: a flag under a mutex with a condition variable, auto- or manual-reset.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kestrel {

inline constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

class CEvent {
  public:
    enum class Reset { kAuto, kManual };

    CEvent(Reset reset, bool initiallySet)
        : m_bManual(reset == Reset::kManual), m_bSet(initiallySet) {}

    void Set() {
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_bSet = true;
        }
        m_cv.notify_all();
    }

    void Clear() {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_bSet = false;
    }

    bool IsSet() const {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_bSet;
    }

    // Waits up to ms (kInfinite: without limit). Returns whether the event was set; an
    // auto-reset event is cleared by the wait that saw it.
    bool Wait(std::uint32_t ms) {
        std::unique_lock<std::mutex> lock(m_lock);
        if (ms == kInfinite) {
            m_cv.wait(lock, [this] { return m_bSet; });
        } else if (!m_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_bSet; })) {
            return false;
        }
        if (!m_bManual) {
            m_bSet = false;
        }
        return true;
    }

  private:
    mutable std::mutex m_lock;
    std::condition_variable m_cv;
    const bool m_bManual;
    bool m_bSet;
};

}  // namespace kestrel
