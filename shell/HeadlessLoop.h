#pragma once
// The user-interface thread's loop without a window system: registered messages posted from any
// thread, socket readiness and timers, all delivered one at a time on the thread that runs the
// loop. The headless program runs the console link and the main frame's message handling on it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

#include "console/ConsoleConnection.h"
#include "core/WindowMessage.h"

namespace kestrel {

class CHeadlessLoop final : public IMessageWindow, public ISocketEventSource {
  public:
    using MessageHandler = std::function<void(WindowMessage&)>;
    using SocketHandler = std::function<void(std::uint64_t id, bool readable, bool writable)>;
    using TimerHandler = std::function<void(unsigned id)>;

    CHeadlessLoop();
    ~CHeadlessLoop() override;
    CHeadlessLoop(const CHeadlessLoop&) = delete;
    CHeadlessLoop& operator=(const CHeadlessLoop&) = delete;

    void SetHandlers(MessageHandler onMessage, SocketHandler onSocket, TimerHandler onTimer);

    // Any thread. Messages posted after Quit are refused (and freed).
    bool PostMessage(WindowMessage message) override;

    // Loop thread only.
    bool Watch(int fd, std::uint64_t id, bool watchWrite) override;
    void WatchWrite(std::uint64_t id, bool watchWrite) override;
    void Unwatch(std::uint64_t id) override;
    void StartTimer(unsigned id, unsigned ms);
    void StopTimer(unsigned id);

    // Runs until Quit is called or the time is up; returns whether Quit ended it.
    bool RunFor(std::chrono::milliseconds limit);
    // Runs until done() holds (checked after every event) or the time is up.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

    // Any thread, also a signal handler: ends the running loop.
    void Quit();

  private:
    struct Timer {
        std::chrono::milliseconds period{0};
        std::chrono::steady_clock::time_point due;
    };
    void RunOnce(std::chrono::steady_clock::time_point end);
    void DeliverMessages();
    void DeliverTimers();
    void DrainWakeFd() const;

    int m_nWakeFd = -1;  // eventfd: posted messages and Quit wake the poll
    std::atomic<bool> m_bQuit{false};
    std::mutex m_lock;
    std::deque<WindowMessage> m_messages;
    std::map<std::uint64_t, std::pair<int, bool>> m_watched;  // id -> (fd, watch writability)
    std::map<unsigned, Timer> m_timers;
    MessageHandler m_onMessage;
    SocketHandler m_onSocket;
    TimerHandler m_onTimer;
};

}  // namespace kestrel
