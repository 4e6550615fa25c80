#pragma once
// Heap data that travels with a work item or a window message. Whoever holds the owning pointer
// last frees it, so a post that is dropped (while closing, or because the receiver is gone)
// cannot leak what it carried.
#include <memory>

namespace kestrel {

class Payload {
  public:
    Payload() = default;
    Payload(const Payload&) = delete;
    Payload& operator=(const Payload&) = delete;
    virtual ~Payload() = default;
};

using PayloadPtr = std::unique_ptr<Payload>;

// Takes the payload out of its owner when it has the expected type; otherwise leaves it alone.
template <typename T>
std::unique_ptr<T> TakePayload(PayloadPtr& payload) {
    if (auto* typed = dynamic_cast<T*>(payload.get())) {
        payload.release();  // NOLINT(bugprone-unused-return-value): ownership moves to the result
        return std::unique_ptr<T>(typed);
    }
    return nullptr;
}

}  // namespace kestrel
