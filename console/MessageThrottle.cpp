/*
 * Passes one message per interval and keeps the newest of the rest: with 100 ms, offers at 0, 30
 * and 60 send the first at once and make the third due at 100.
 */
#include "console/MessageThrottle.h"

namespace kestrel {

std::optional<WindowMessage> CMessageThrottle::Offer(WindowMessage message, Clock::time_point now) {
    if (!m_held && (!m_lastSent || now - *m_lastSent >= m_interval)) {
        m_lastSent = now;
        return message;
    }
    m_held = std::move(message);
    return TakeDue(now);
}

std::optional<WindowMessage> CMessageThrottle::TakeDue(Clock::time_point now) {
    if (!m_held || (m_lastSent && now - *m_lastSent < m_interval)) {
        return std::nullopt;
    }
    m_lastSent = now;
    return TakeHeld();
}

std::optional<WindowMessage> CMessageThrottle::TakeHeld() {
    std::optional<WindowMessage> held = std::move(m_held);
    // A moved-from optional still counts as holding a value; without the reset, DueAt would go on
    // reporting a message.
    m_held.reset();
    return held;
}

std::optional<CMessageThrottle::Clock::time_point> CMessageThrottle::DueAt() const {
    if (!m_held) {
        return std::nullopt;
    }
    return m_lastSent ? *m_lastSent + m_interval : Clock::time_point{};
}

}  // namespace kestrel
