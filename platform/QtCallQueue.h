#pragma once
// Calls for the user-interface thread on Qt: each call is queued to a receiver object and runs
// on its thread's event loop. The receiver's owner detaches the queue before the receiver goes;
// posts after that fail, and calls queued before it go with the receiver.
#include <QObject>
#include <mutex>

#include "core/UiCallQueue.h"

namespace kestrel {

class CQtCallQueue : public IUiCallQueue {
  public:
    explicit CQtCallQueue(QObject* receiver) : m_pReceiver(receiver) {}

    bool Post(std::function<void()> call) override;
    void Detach();

  private:
    std::mutex m_lock;
    QObject* m_pReceiver;
};

}  // namespace kestrel
