/*
 * Hands calls to the receiver's thread through Qt's event queue, with one mutex ordering each post
 * against detaching.
 */
#include "platform/QtCallQueue.h"

#include <utility>

namespace kestrel {

bool CQtCallQueue::Post(std::function<void()> call) {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_pReceiver == nullptr) {
        return false;
    }
    return QMetaObject::invokeMethod(m_pReceiver, std::move(call), Qt::QueuedConnection);
}

void CQtCallQueue::Detach() {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_pReceiver = nullptr;
}

}  // namespace kestrel
