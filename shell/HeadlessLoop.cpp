/*
 * Runs one thread's work around a single poll: each pass sleeps until the wake descriptor, a
 * watched socket or the nearest timer needs it, then calls the socket, message and timer handlers
 * in that order. Other threads reach it through the locked queue and the atomic quit flag, each
 * followed by a write to the eventfd. The watch and timer maps have no lock and belong to the
 * loop's thread. Handlers may change those maps during delivery, so a pass walks copies of the
 * ids.
 */
#include "shell/HeadlessLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace kestrel {

// Non-blocking mode is what lets DrainWakeFd read until nothing is left without hanging the loop.
CHeadlessLoop::CHeadlessLoop() : m_nWakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (m_nWakeFd < 0) {
        throw std::runtime_error("eventfd failed");
    }
}

CHeadlessLoop::~CHeadlessLoop() {
    close(m_nWakeFd);
}

void CHeadlessLoop::SetHandlers(MessageHandler onMessage, SocketHandler onSocket,
                                TimerHandler onTimer) {
    m_onMessage = std::move(onMessage);
    m_onSocket = std::move(onSocket);
    m_onTimer = std::move(onTimer);
}

bool CHeadlessLoop::PostMessage(WindowMessage message) {
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        if (m_bQuit.load(std::memory_order_acquire)) {
            return false;
        }
        m_messages.push_back(std::move(message));
    }
    // The wake must follow the push: the other way round, the loop could drain the counter, find
    // the queue empty and go back to sleep with the message waiting.
    const std::uint64_t one = 1;
    (void)write(m_nWakeFd, &one, sizeof one);
    return true;
}

bool CHeadlessLoop::Watch(int fd, std::uint64_t id, bool watchWrite) {
    // An id already watched gets the new descriptor and write flag in place of the old ones.
    m_watched[id] = {fd, watchWrite};
    return true;
}

void CHeadlessLoop::WatchWrite(std::uint64_t id, bool watchWrite) {
    if (auto found = m_watched.find(id); found != m_watched.end()) {
        found->second.second = watchWrite;
    }
}

void CHeadlessLoop::Unwatch(std::uint64_t id) {
    m_watched.erase(id);
}

void CHeadlessLoop::StartTimer(unsigned id, unsigned ms) {
    // A period of 0 becomes 1 ms, since a timer without a period would be due again on every pass.
    const std::chrono::milliseconds period(std::max(1U, ms));
    m_timers[id] = Timer{period, std::chrono::steady_clock::now() + period};
}

void CHeadlessLoop::StopTimer(unsigned id) {
    m_timers.erase(id);
}

void CHeadlessLoop::Quit() {
    // Takes no lock, because a signal may interrupt the very thread that holds m_lock.
    m_bQuit.store(true, std::memory_order_release);
    const std::uint64_t one = 1;
    (void)write(m_nWakeFd, &one, sizeof one);  // async-signal-safe
}

bool CHeadlessLoop::RunFor(std::chrono::milliseconds limit) {
    return RunUntil([] { return false; }, limit);
}

bool CHeadlessLoop::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // Quit is tested first, then done(), then the time, so a condition that already holds returns
    // true even with a limit of 0. After Quit the result is true whether or not done() ever held.
    while (!m_bQuit.load(std::memory_order_acquire)) {
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        RunOnce(end);
    }
    DeliverMessages();  // what was posted before Quit is still handled and freed
    return true;
}

void CHeadlessLoop::RunOnce(std::chrono::steady_clock::time_point end) {
    auto wakeAt = end;
    for (const auto& [id, timer] : m_timers) {
        wakeAt = std::min(wakeAt, timer.due);
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
        wakeAt - std::chrono::steady_clock::now());
    // Slot 0 is the wake descriptor; its id 0 only keeps the two vectors in step and is never
    // looked up.
    std::vector<pollfd> entries{{m_nWakeFd, POLLIN, 0}};
    std::vector<std::uint64_t> ids{0};
    for (const auto& [id, watch] : m_watched) {
        entries.push_back(
            {watch.first, static_cast<short>(POLLIN | (watch.second ? POLLOUT : 0)), 0});
        ids.push_back(id);
    }
    // The cast above drops fractions, so 1 ms is added: with 4.6 ms left, poll waits 5 instead of
    // returning early and spinning. An overdue timer gives 0, and waits above 1000 ms are simply
    // continued by the next pass.
    const int timeout = static_cast<int>(std::clamp<std::int64_t>(wait.count() + 1, 0, 1000));
    if (poll(entries.data(), entries.size(), timeout) > 0) {
        if (entries[0].revents != 0) {
            DrainWakeFd();
        }
        for (std::size_t i = 1; i < entries.size(); ++i) {
            const short got = entries[i].revents;
            // A handler may have unwatched this socket (or all of them) meanwhile.
            if (got == 0 || m_watched.count(ids[i]) == 0 || !m_onSocket) {
                continue;
            }
            // poll reports hang-ups and errors unasked; a hang-up is passed on as readable and an
            // error as both.
            m_onSocket(ids[i], (got & (POLLIN | POLLHUP | POLLERR)) != 0,
                       (got & (POLLOUT | POLLERR)) != 0);
        }
    }
    DeliverMessages();
    DeliverTimers();
}

void CHeadlessLoop::DeliverMessages() {
    std::deque<WindowMessage> batch;
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        // Swapping frees the lock before the handlers run, so a handler may post; its message
        // waits for the next pass.
        batch.swap(m_messages);
    }
    for (WindowMessage& message : batch) {
        if (m_onMessage) {
            m_onMessage(message);
        }
    }
}

void CHeadlessLoop::DeliverTimers() {
    const auto now = std::chrono::steady_clock::now();
    std::vector<unsigned> due;
    for (auto& [id, timer] : m_timers) {
        if (timer.due <= now) {
            due.push_back(id);
            // Counted from now, not from the missed time: a 100 ms timer served 250 ms late fires
            // once, then 100 ms later.
            timer.due = now + timer.period;
        }
    }
    for (unsigned id : due) {
        // An earlier handler in this batch may have stopped this timer.
        if (m_onTimer && m_timers.count(id) != 0) {
            m_onTimer(id);
        }
    }
}

void CHeadlessLoop::DrainWakeFd() const {
    std::uint64_t count = 0;
    // One read takes the whole count and resets it, so many posts cost one wake; the next read
    // fails and ends the loop.
    while (read(m_nWakeFd, &count, sizeof count) > 0) {
    }
}

}  // namespace kestrel
