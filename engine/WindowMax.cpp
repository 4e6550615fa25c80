#include "engine/WindowMax.h"

#include <algorithm>

namespace kestrel {

CWindowMax::CWindowMax() {
    Rebuild();
}

void CWindowMax::Fill(double value) {
    m_slots.fill(value);
    m_next = 0;
    Rebuild();
}

void CWindowMax::SetLength(int length) {
    m_length = std::clamp(length, 1, kCapacity);
    m_next %= m_length;
    Rebuild();
}

// Queues the slots in use from the oldest (the next to be overwritten) to the newest.
void CWindowMax::Rebuild() {
    m_queueHead = 0;
    m_queueSize = 0;
    for (int i = 0; i < m_length; ++i) {
        Enqueue(static_cast<std::size_t>((m_next + i) % m_length));
    }
}

}  // namespace kestrel
