/*
 * Queues a command's id as an event whose type is registered with Qt on first use; a null receiver
 * gets nothing.
 */
#include "shell/ui/CommandEvent.h"

#include <QCoreApplication>

namespace kestrel {

QEvent::Type CCommandEvent::Type() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostCommand(QObject* receiver, unsigned id) {
    if (receiver != nullptr) {
        QCoreApplication::postEvent(receiver, new CCommandEvent(id));
    }
}

}  // namespace kestrel
