/*
 * Counts the bytes of admitted frames in one atomic, without a lock: Admit adds a frame's bytes
 * and hands them to a ticket, whose release subtracts them on whatever thread drops it.
 */
#include "engine/FramesInFlight.h"

#include <algorithm>
#include <utility>

namespace kestrel {

// The source is left empty, so the bytes are subtracted once.
CFramesInFlight::Ticket::Ticket(Ticket&& other) noexcept
    : m_pBudget(std::exchange(other.m_pBudget, nullptr)),
      m_nBytes(std::exchange(other.m_nBytes, 0)) {}

CFramesInFlight::Ticket& CFramesInFlight::Ticket::operator=(Ticket&& other) noexcept {
    if (this != &other) {
        Release();
        m_pBudget = std::exchange(other.m_pBudget, nullptr);
        m_nBytes = std::exchange(other.m_nBytes, 0);
    }
    return *this;
}

void CFramesInFlight::Ticket::Release() {
    if (m_pBudget != nullptr) {
        m_pBudget->m_nBytes.fetch_sub(m_nBytes);
        m_pBudget = nullptr;
        m_nBytes = 0;
    }
}

CFramesInFlight::Admission CFramesInFlight::Admit(std::size_t bytes, Ticket& ticket,
                                                  std::chrono::steady_clock::time_point now) {
    // A 1 MiB frame gets the 64 MiB floor; a 16 MiB frame gets 8 * 16 = 128 MiB.
    const std::size_t bound = std::max(kMinBoundBytes, kBoundFrames * bytes);
    std::size_t inFlight = m_nBytes.load();
    // A failed exchange reloads inFlight, so the bound is tested again against the new count.
    do {
        if (inFlight + bytes > bound) {
            ++m_nDropped;
            if (m_bLogged && now - m_lastLog < kLogInterval) {
                return Admission::kDropped;
            }
            m_bLogged = true;
            m_lastLog = now;
            return Admission::kDroppedAndLog;
        }
    } while (!m_nBytes.compare_exchange_weak(inFlight, inFlight + bytes));
    // Gives back what the ticket already held; setting the fields alone would lose those bytes.
    ticket = Ticket();
    ticket.m_pBudget = this;
    ticket.m_nBytes = bytes;
    return Admission::kAdmitted;
}

CFramesInFlight& SpectrumFramesInFlight() {
    // Trivially destructible: records freed during the program's exit still find it.
    static CFramesInFlight budget;
    return budget;
}

}  // namespace kestrel
