#pragma once
// The console socket's readiness on the Qt event loop: a QSocketNotifier for reading and one for
// writing per watched socket, each reporting to a handler on the UI thread (the main frame passes
// it on to CConsoleConnection::OnSocketReady). The handler may stop watching from inside a
// report; notifiers are then disabled at once and deleted by the event loop.
#include <cstdint>
#include <functional>
#include <map>

#include "console/ConsoleConnection.h"

class QSocketNotifier;

namespace kestrel {

class CQtSocketEvents : public ISocketEventSource {
  public:
    using Handler = std::function<void(std::uint64_t id, bool readable, bool writable)>;

    explicit CQtSocketEvents(Handler handler);
    ~CQtSocketEvents() override;
    CQtSocketEvents(const CQtSocketEvents&) = delete;
    CQtSocketEvents& operator=(const CQtSocketEvents&) = delete;

    bool Watch(int fd, std::uint64_t id, bool watchWrite) override;
    void WatchWrite(std::uint64_t id, bool watchWrite) override;
    void Unwatch(std::uint64_t id) override;

  private:
    struct Notifiers {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    Handler m_handler;
    std::map<std::uint64_t, Notifiers> m_watched;
};

}  // namespace kestrel
