/*
 * Judges the calling thread's dispatcher by its class; a thread without one gets false.
 */
#include "platform/GlibEventLoop.h"

#include <QAbstractEventDispatcher>

namespace kestrel {

bool QtLoopRunsGlibSources() {
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // inherits matches by class name and accepts subclasses too.
    return dispatcher != nullptr && dispatcher->inherits("QEventDispatcherGlib");
}

}  // namespace kestrel
