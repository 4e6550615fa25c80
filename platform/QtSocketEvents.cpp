/*
 * Keeps two notifiers per watched socket, found by the caller's id, and turns their signals into
 * handler calls. Watch makes the pair, WatchWrite switches the write side, and Unwatch retires
 * both.
 */
#include "platform/QtSocketEvents.h"

#include <QSocketNotifier>

namespace kestrel {
namespace {

// Disabling and disconnecting stop further reports at once; only the deletion waits for the event
// loop.
void Retire(QSocketNotifier* notifier) {
    if (notifier != nullptr) {
        notifier->setEnabled(false);
        QObject::disconnect(notifier, nullptr, nullptr, nullptr);
        notifier->deleteLater();  // it may be the one reporting right now
    }
}

}  // namespace

CQtSocketEvents::CQtSocketEvents(Handler handler) : m_handler(std::move(handler)) {}

// Deletes the notifiers directly, so this object must not be destroyed from inside a report.
CQtSocketEvents::~CQtSocketEvents() {
    for (auto& [id, notifiers] : m_watched) {
        delete notifiers.read;
        delete notifiers.write;
    }
}

bool CQtSocketEvents::Watch(int fd, std::uint64_t id, bool watchWrite) {
    // An id watched again drops its old pair first, even when the new one then fails.
    Unwatch(id);
    Notifiers notifiers;
    notifiers.read = new QSocketNotifier(fd, QSocketNotifier::Read);
    notifiers.write = new QSocketNotifier(fd, QSocketNotifier::Write);
    if (!notifiers.read->isValid() || !notifiers.write->isValid()) {
        delete notifiers.read;
        delete notifiers.write;
        return false;
    }
    QObject::connect(notifiers.read, &QSocketNotifier::activated,
                     [this, id] { m_handler(id, true, false); });
    QObject::connect(notifiers.write, &QSocketNotifier::activated,
                     [this, id] { m_handler(id, false, true); });
    // A new notifier starts enabled, and a socket with room to send would report without end.
    notifiers.write->setEnabled(watchWrite);
    m_watched[id] = notifiers;
    return true;
}

void CQtSocketEvents::WatchWrite(std::uint64_t id, bool watchWrite) {
    const auto found = m_watched.find(id);
    if (found != m_watched.end()) {
        found->second.write->setEnabled(watchWrite);
    }
}

void CQtSocketEvents::Unwatch(std::uint64_t id) {
    const auto found = m_watched.find(id);
    if (found == m_watched.end()) {
        return;
    }
    Retire(found->second.read);
    Retire(found->second.write);
    m_watched.erase(found);
}

}  // namespace kestrel
