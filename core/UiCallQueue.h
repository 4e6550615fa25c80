#pragma once
// Work that a background thread hands back to the user-interface thread: calls posted from any
// thread run later, in the order they were posted, on the user-interface thread's loop. The
// user interface implements it on its event loop; tests run the calls when they choose.
#include <functional>

namespace kestrel {

class IUiCallQueue {
  public:
    IUiCallQueue() = default;
    IUiCallQueue(const IUiCallQueue&) = delete;
    IUiCallQueue& operator=(const IUiCallQueue&) = delete;
    virtual ~IUiCallQueue() = default;

    // Thread-safe and non-blocking. Returns false when the call was not queued (the queue's
    // owner is going); the call is then dropped.
    virtual bool Post(std::function<void()> call) = 0;
};

}  // namespace kestrel
