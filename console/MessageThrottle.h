#pragma once
// Holds back a kind of report that may come in floods, so that the main window gets it at most
// once per interval: the first report of an interval goes out at once, later ones replace each
// other, and the newest goes out when the interval ends. The sender's thread asks when that is.
#include <chrono>
#include <optional>

#include "core/WindowMessage.h"

namespace kestrel {

class CMessageThrottle {
  public:
    using Clock = std::chrono::steady_clock;

    explicit CMessageThrottle(Clock::duration interval) : m_interval(interval) {}

    // The message to post now: this one when its interval is free, else nothing (it is held,
    // in place of any held before).
    std::optional<WindowMessage> Offer(WindowMessage message, Clock::time_point now);
    // The held message once its interval has ended; nothing otherwise.
    std::optional<WindowMessage> TakeDue(Clock::time_point now);
    // The held message, whenever (when the sender stops).
    std::optional<WindowMessage> TakeHeld();
    // When the held message is due; nothing when none is held.
    std::optional<Clock::time_point> DueAt() const;

  private:
    Clock::duration m_interval;
    std::optional<Clock::time_point> m_lastSent;
    std::optional<WindowMessage> m_held;
};

}  // namespace kestrel
