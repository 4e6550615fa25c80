/*
 * Forgets a press when the pointer leaves the pane or first comes back.
 */
#include "display/ClickTracker.h"

namespace kestrel {

void CClickTracker::OnMove(bool inside) {
    if (!inside) {
        OnLeave();
        return;
    }
    // Further moves inside keep the press.
    if (!m_bTracking) {
        m_bButtonDown = false;
        m_bTracking = true;
    }
}

void CClickTracker::OnLeave() {
    m_bButtonDown = false;
    m_bTracking = false;
}

}  // namespace kestrel
