#pragma once
// Registered window messages on Qt: each message name gets one Qt event type
// (QEvent::registerEventType), the same for every caller in the process, and a message is posted
// to a QObject as an event that owns it. Whoever handles the event takes the message out; an
// event that is never delivered (its receiver destroyed, its posts removed) frees the message's
// payload with itself.
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <mutex>
#include <string_view>

#include "core/WindowMessage.h"

namespace kestrel {

// The event type for a registered message name or number; QEvent::None when the number is not
// registered or Qt has no event types left.
QEvent::Type EventTypeForName(std::string_view name);
QEvent::Type EventTypeForMessage(unsigned messageId);

class CWindowMessageEvent : public QEvent {
  public:
    CWindowMessageEvent(QEvent::Type type, WindowMessage message)
        : QEvent(type), m_message(std::move(message)) {}

    WindowMessage& Message() { return m_message; }

  private:
    WindowMessage m_message;
};

// Posts to one QObject from any thread. The object's owner detaches the window before the
// object is destroyed; posts after that fail.
class CQtMessageWindow : public IMessageWindow {
  public:
    explicit CQtMessageWindow(QObject* receiver) : m_receiver(receiver) {}

    bool PostMessage(WindowMessage message) override;
    void Detach();

  private:
    std::mutex m_lock;
    QPointer<QObject> m_receiver;
};

}  // namespace kestrel
