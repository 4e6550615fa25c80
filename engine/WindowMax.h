#pragma once
// The largest of the last values in a sliding window, kept as values arrive instead of searched
// for: a queue of the values that can still become the largest (each larger than every later
// one), oldest first, so a query reads its front and each value is queued and dropped once.
//
// The window is a ring of slots: Push overwrites the slot after the one written last (the
// oldest), and the maximum is that of the slots in use, whatever they hold.
#include <array>
#include <cstddef>
#include <cstdint>

namespace kestrel {

class CWindowMax {
  public:
    static constexpr int kCapacity = 2048;  // the most slots a window can have

    // A window of one slot holding 0.
    CWindowMax();

    // Writes value into every slot; the next Push overwrites slot 0.
    void Fill(double value);
    // Uses slots 0 .. length - 1 (1 .. kCapacity, clamped), keeping what they hold; the slot to
    // overwrite next is reduced to the new length.
    void SetLength(int length);
    int GetLength() const { return m_length; }

    // Overwrites the oldest slot with value; returns what the slot held.
    double Push(double value) {
        // The oldest slot's value leaves: drop it from the queue's front before overwriting.
        if (m_queueSize > 0 && m_queue[m_queueHead] == m_next) {
            m_queueHead = (m_queueHead + 1) & kMask;
            --m_queueSize;
        }
        const auto slot = static_cast<std::size_t>(m_next);
        const double leaving = m_slots[slot];
        m_slots[slot] = value;
        Enqueue(slot);
        if (++m_next >= m_length) {
            m_next = 0;
        }
        return leaving;
    }

    // The largest value in the window.
    double Max() const { return m_slots[m_queue[m_queueHead]]; }

  private:
    static constexpr std::size_t kMask = kCapacity - 1;

    // Queues the slot just written as the newest, first dropping the queued slots it outlasts
    // and whose values are not larger. Every queued slot still holds the value it was queued
    // with: a slot leaves the queue (at the front, as the oldest) before it is overwritten.
    void Enqueue(std::size_t slot) {
        const double value = m_slots[slot];
        while (m_queueSize > 0 &&
               m_slots[m_queue[(m_queueHead + m_queueSize - 1) & kMask]] <= value) {
            --m_queueSize;
        }
        m_queue[(m_queueHead + m_queueSize) & kMask] = static_cast<std::uint16_t>(slot);
        ++m_queueSize;
    }
    void Rebuild();

    std::array<double, kCapacity> m_slots{};
    int m_length = 1;
    int m_next = 0;                                  // the slot Push overwrites next
    std::array<std::uint16_t, kCapacity> m_queue{};  // slots, oldest first, values decreasing
    std::size_t m_queueHead = 0;
    std::size_t m_queueSize = 0;
};

}  // namespace kestrel
