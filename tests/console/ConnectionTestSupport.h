#pragma once
// The user interface and the socket events, as the connection tests drive them: boxes and timers
// are recorded, and socket readiness is found with poll() on the test's own thread, which plays
// the part of the UI thread.
#include <poll.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "console/ConsoleConnection.h"

namespace kestrel::testing {

class CTestConnectionUi : public IConnectionUi {
  public:
    struct Box {
        std::string text;
        std::string caption;
    };
    void ShowErrorBox(const std::string& text, const std::string& caption) override {
        boxes.push_back({text, caption});
        if (onBox) {
            onBox();
        }
    }
    void StartTimer(unsigned id, unsigned ms) override {
        timers[id] = ms;
        started[id] = std::chrono::steady_clock::now();
    }
    void StopTimer(unsigned id) override { timers.erase(id); }
    // Whether a running timer's interval has passed since it was started.
    bool Due(unsigned id) const {
        const auto found = timers.find(id);
        return found != timers.end() && std::chrono::steady_clock::now() - started.at(id) >=
                                            std::chrono::milliseconds(found->second);
    }
    std::pair<std::int32_t, std::int32_t> CurrentFft() const override { return {4096, 1024}; }
    void OnConsoleLinkChanged(bool open) override { linkNotices.push_back(open); }

    std::vector<Box> boxes;
    std::map<unsigned, unsigned> timers;
    std::map<unsigned, std::chrono::steady_clock::time_point> started;
    std::vector<bool> linkNotices;
    std::function<void()> onBox;  // runs while the "box" is open
};

// Socket readiness found with poll(); the steps' timer of Connect and Close is delivered on
// each round while it runs, the connect's bound once it is due (the keep-alive timer is left to
// the tests).
class CPollEventSource : public ISocketEventSource {
  public:
    explicit CPollEventSource(const CTestConnectionUi& ui) : m_ui(ui) {}

    bool Watch(int fd, std::uint64_t id, bool watchWrite) override {
        m_watched[id] = {fd, watchWrite};
        lastId = id;
        return true;
    }
    void WatchWrite(std::uint64_t id, bool watchWrite) override {
        const auto found = m_watched.find(id);
        if (found != m_watched.end()) {
            found->second.second = watchWrite;
        }
    }
    void Unwatch(std::uint64_t id) override { m_watched.erase(id); }

    std::size_t Watched() const { return m_watched.size(); }

    // Delivers readiness to the connection until done() holds or the time is up.
    bool PumpUntil(CConsoleConnection& connection, const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            PumpOnce(connection, 5);
        }
        return true;
    }

    void PumpOnce(CConsoleConnection& connection, int waitMs) {
        PollOnce(connection, waitMs);
        if (m_ui.timers.count(CConsoleConnection::kStepTimer) != 0) {
            connection.OnTimer(CConsoleConnection::kStepTimer);
        }
        if (m_ui.Due(CConsoleConnection::kConnectTimer)) {
            connection.OnTimer(CConsoleConnection::kConnectTimer);
        }
    }

    std::uint64_t lastId = 0;

  private:
    void PollOnce(CConsoleConnection& connection, int waitMs) {
        std::vector<pollfd> entries;
        std::vector<std::uint64_t> ids;
        for (const auto& [id, watch] : m_watched) {
            const short events = static_cast<short>(POLLIN | (watch.second ? POLLOUT : 0));
            entries.push_back({watch.first, events, 0});
            ids.push_back(id);
        }
        if (entries.empty()) {
            ::poll(nullptr, 0, waitMs);
            return;
        }
        if (::poll(entries.data(), entries.size(), waitMs) <= 0) {
            return;
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const short got = entries[i].revents;
            if (got == 0 || m_watched.count(ids[i]) == 0) {
                continue;
            }
            const bool readable = (got & (POLLIN | POLLHUP | POLLERR)) != 0;
            const bool writable = (got & (POLLOUT | POLLERR)) != 0;
            connection.OnSocketReady(ids[i], readable, writable);
        }
    }

    const CTestConnectionUi& m_ui;
    std::map<std::uint64_t, std::pair<int, bool>> m_watched;
};

}  // namespace kestrel::testing
