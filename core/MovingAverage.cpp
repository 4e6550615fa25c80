/*
 * Keeps a running sum over a ring of samples, so that an ordinary Add changes one slot instead of
 * adding up the window again.
 */
#include "core/MovingAverage.h"

#include <algorithm>

namespace kestrel {

void CMovingAverage::SetSize(int length) {
    m_nLength = std::max(length, 1);
    if (static_cast<std::size_t>(m_nLength) > m_window.size()) {
        m_window.assign(static_cast<std::size_t>(m_nLength), 0.0);
    }
    m_bRefill = true;
}

double CMovingAverage::Add(double sample) {
    if (m_bRefill) {
        m_bRefill = false;
        std::fill_n(m_window.begin(), m_nLength, sample);
        m_dSum = sample * m_nLength;
        m_nIndex = 0;
        return sample;
    }
    // This slot holds the oldest sample: with 2, 2, 2 in the window, adding 5 takes the sum from 6
    // to 9 and returns 3.
    auto& slot = m_window[static_cast<std::size_t>(m_nIndex)];
    m_dSum += sample - slot;
    slot = sample;
    m_nIndex = m_nIndex + 1 == m_nLength ? 0 : m_nIndex + 1;
    return m_dSum / m_nLength;
}

}  // namespace kestrel
