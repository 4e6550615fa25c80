#pragma once
// A command posted to a window, as a menu or a button would send it: the receiver runs it
// when the event loop delivers the event.
#include <QEvent>

class QObject;

namespace kestrel {

class CCommandEvent : public QEvent {
  public:
    explicit CCommandEvent(unsigned id) : QEvent(Type()), m_id(id) {}
    static QEvent::Type Type();
    unsigned Id() const { return m_id; }

  private:
    unsigned m_id;
};

void PostCommand(QObject* receiver, unsigned id);

}  // namespace kestrel
