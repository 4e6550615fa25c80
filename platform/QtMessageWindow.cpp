/*
 * Gives each message name a Qt event type and posts messages as events of that type. PostMessage
 * finds the type under the registry's lock, then checks the receiver and posts under the window's
 * own lock, so the two are not held together. Detach takes that second lock, so no post reaches
 * the receiver once it returns.
 */
#include "platform/QtMessageWindow.h"

#include <QCoreApplication>
#include <map>
#include <string>

#include "core/Logfile.h"
#include "core/RegisteredMessages.h"

namespace kestrel {
namespace {

struct EventTypes {
    std::mutex lock;
    std::map<std::string, QEvent::Type, std::less<>> types;
};

EventTypes& GetEventTypes() {
    static EventTypes types;
    return types;
}

}  // namespace

// Entries are never removed, so a name keeps its type as long as the process runs.
QEvent::Type EventTypeForName(std::string_view name) {
    EventTypes& registry = GetEventTypes();
    const std::lock_guard<std::mutex> guard(registry.lock);
    if (const auto it = registry.types.find(name); it != registry.types.end()) {
        return it->second;
    }
    const int number = QEvent::registerEventType();
    if (number < 0) {
        GetLogfile().Write("Messages", "No Qt event type left for %.*s",
                           static_cast<int>(name.size()), name.data());
        // Nothing is stored on failure, so the next call for this name tries again.
        return QEvent::None;
    }
    const auto type = static_cast<QEvent::Type>(number);
    registry.types.emplace(std::string(name), type);
    return type;
}

QEvent::Type EventTypeForMessage(unsigned messageId) {
    const std::string name = RegisteredMessageName(messageId);
    return name.empty() ? QEvent::None : EventTypeForName(name);
}

bool CQtMessageWindow::PostMessage(WindowMessage message) {
    const QEvent::Type type = EventTypeForMessage(message.id);
    const std::lock_guard<std::mutex> guard(m_lock);
    if (type == QEvent::None || m_receiver.isNull()) {
        return false;  // the message and its payload end here
    }
    QCoreApplication::postEvent(m_receiver.data(),
                                new CWindowMessageEvent(type, std::move(message)));
    return true;
}

void CQtMessageWindow::Detach() {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_receiver.clear();
}

}  // namespace kestrel
