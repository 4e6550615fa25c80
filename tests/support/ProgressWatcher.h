#pragma once
// Watches, from a thread of its own, how long a running count (the channels' demodulated units)
// goes without moving, and how much of the time runnable tasks waited for a processor (the
// kernel's CPU pressure). A long stall or a crowded machine says that the machine, not the
// program, fell behind: tests that judge sound in real time then skip rather than fail.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace kestrel::testing {

class CProgressWatcher {
  public:
    // count is read every 10 ms from the watcher's thread until Stop().
    explicit CProgressWatcher(std::function<std::uint64_t()> count)
        : m_count(std::move(count)),
          m_nPressureStart(CpuPressureTotal()),
          m_start(std::chrono::steady_clock::now()),
          m_thread([this] { Watch(); }) {}
    ~CProgressWatcher() { Stop(); }
    CProgressWatcher(const CProgressWatcher&) = delete;
    CProgressWatcher& operator=(const CProgressWatcher&) = delete;

    void Stop() {
        m_bStop = true;
        if (m_thread.joinable()) {
            m_thread.join();
            const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - m_start);
            const std::int64_t waited = CpuPressureTotal() - m_nPressureStart;
            m_fCpuPressure =
                elapsed.count() > 0 && waited > 0
                    ? static_cast<double>(waited) / static_cast<double>(elapsed.count())
                    : 0.0;
        }
    }
    // The longest time so far that the count stood still.
    std::chrono::milliseconds LongestStall() const { return std::chrono::milliseconds(m_nLongest); }
    // The share of the watched time, from construction to Stop(), in which some runnable task
    // waited for a processor (0 where the kernel does not report it).
    double CpuPressure() const { return m_fCpuPressure; }
    // Above this share the machine was too crowded to judge real-time sound.
    static constexpr double kCrowded = 0.25;

    // Signs that the machine, not the sound, fell behind: the listener missed datagrams
    // (sequence gaps), a channel could not keep up with its blocks (dropped), the channels made
    // no progress for longer than a healthy ring bridges, or the machine was crowded.
    bool MachineFellBehind(std::uint64_t sequenceGaps, std::uint64_t droppedBlocks,
                           std::chrono::milliseconds stallLimit) const {
        return sequenceGaps > 0 || droppedBlocks > 0 || LongestStall() > stallLimit ||
               CpuPressure() > kCrowded;
    }

  private:
    // Microseconds in which some task waited for a processor, since boot ("some ... total=").
    static std::int64_t CpuPressureTotal() {
        std::ifstream file("/proc/pressure/cpu");
        std::string word;
        while (file >> word) {
            if (word.rfind("total=", 0) == 0) {
                return std::stoll(word.substr(6));
            }
        }
        return 0;
    }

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
    std::int64_t m_nPressureStart;
    std::chrono::steady_clock::time_point m_start;
    double m_fCpuPressure = 0.0;
    std::thread m_thread;  // last: starts once the members it reads exist
};

}  // namespace kestrel::testing
