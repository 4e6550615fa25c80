#pragma once
// Watches, from a thread of its own, how long a running count (the channels' demodulated units)
// goes without moving. A long stall says that the machine, not the program, fell behind: tests
// that judge sound in real time then skip rather than fail.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace kestrel::testing {

class CProgressWatcher {
  public:
    // count is read every 10 ms from the watcher's thread until Stop().
    explicit CProgressWatcher(std::function<std::uint64_t()> count)
        : m_count(std::move(count)), m_thread([this] { Watch(); }) {}
    ~CProgressWatcher() { Stop(); }
    CProgressWatcher(const CProgressWatcher&) = delete;
    CProgressWatcher& operator=(const CProgressWatcher&) = delete;

    void Stop() {
        m_bStop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    // The longest time so far that the count stood still.
    std::chrono::milliseconds LongestStall() const { return std::chrono::milliseconds(m_nLongest); }

  private:
    void Watch() {
        std::uint64_t last = 0;
        auto since = std::chrono::steady_clock::now();
        while (!m_bStop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const std::uint64_t now = m_count();
            const auto time = std::chrono::steady_clock::now();
            if (now != last) {
                last = now;
                since = time;
            }
            const auto stall =
                std::chrono::duration_cast<std::chrono::milliseconds>(time - since).count();
            m_nLongest = std::max<std::int64_t>(m_nLongest, stall);
        }
    }

    std::function<std::uint64_t()> m_count;
    std::atomic<bool> m_bStop{false};
    std::atomic<std::int64_t> m_nLongest{0};  // ms
    std::thread m_thread;                     // last: starts once the members it reads exist
};

}  // namespace kestrel::testing
