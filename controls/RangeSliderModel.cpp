/*
 * Maps two values to pixels and back, and turns a drag into new values. SetRange stores the
 * numbers and clamps them; SetSize sets the widths that Position and ValueAt scale by, and until
 * it has run the usable width is 0 and Press refuses. Press picks a part and notes where the mouse
 * took hold of it, Move computes values from that, and Release ends the drag.
 */
#include "controls/RangeSliderModel.h"

#include <algorithm>
#include <cstdint>

namespace kestrel {

namespace {

// Values computed in 64 bits come back within int (only values outside the range, which nothing
// clamped, can reach beyond it).
int ToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

void CRangeSliderModel::SetRange(int left, int right, int min, int max) {
    m_nMin = min;
    m_nMax = max;
    m_nLeft = left;
    m_nRight = std::max(left, right);
    Normalize();
}

void CRangeSliderModel::Normalize() {
    if (!m_notify) {
        return;
    }
    // A left value raised to the minimum pushes the right one up if it would fall behind: 2 and 5
    // in a range of 10 to 100 become 10 and 10.
    if (m_nLeft < m_nMin) {
        m_nLeft = m_nMin;
        Report(kLeftThumb);
        if (m_nRight < m_nLeft) {
            m_nRight = m_nLeft;
            Report(kRightThumb);
        }
    }
    if (m_nRight > m_nMax) {
        m_nRight = m_nMax;
        Report(kRightThumb);
        if (m_nLeft > m_nRight) {
            m_nLeft = m_nRight;
            Report(kLeftThumb);
        }
    }
}

void CRangeSliderModel::SetSize(int width, int height) {
    m_nHeight = height;
    // A control of 200 by 20 gets thumbs of 3 * 20 / 4 + 2 = 17 pixels and 200 - 34 = 166 usable
    // ones.
    m_nArrowWidth = 3 * height / 4 + 2;
    m_nUsableWidth = width - 2 * m_nArrowWidth;
}

bool CRangeSliderModel::IsUsable() const {
    return m_nMax > m_nMin && m_nUsableWidth > 0;
}

int CRangeSliderModel::Position(int value) const {
    if (!IsUsable()) {
        return 0;
    }
    const std::int64_t span = std::int64_t{m_nMax} - m_nMin;
    // The product needs 64 bits, as an int range can span nearly 2^32. With 166 usable pixels, 50
    // in 0 to 100 gives 50 * 166 / 100 = 83.
    const std::int64_t x = (std::int64_t{value} - m_nMin) * m_nUsableWidth / span;
    // Values outside the range (no receiver clamps them) are drawn where they fall, within int.
    return static_cast<int>(std::clamp<std::int64_t>(x, -(1 << 24), 1 << 24));
}

// Divides by the usable width, so the caller checks IsUsable first, as Move does.
std::int64_t CRangeSliderModel::ValueAt(std::int64_t x) const {
    const std::int64_t span = std::int64_t{m_nMax} - m_nMin;
    return x * span / m_nUsableWidth + m_nMin;
}

CRangeSliderModel::Rect CRangeSliderModel::LeftThumb() const {
    const int xl = Position(m_nLeft);
    return {xl, 0, xl + m_nArrowWidth, m_nHeight};
}

CRangeSliderModel::Rect CRangeSliderModel::RightThumb() const {
    // One thumb width further right, so that equal values put the thumbs side by side rather than
    // on top of each other.
    const int xr = Position(m_nRight) + m_nArrowWidth;
    return {xr, 0, xr + m_nArrowWidth, m_nHeight};
}

CRangeSliderModel::Rect CRangeSliderModel::Bar() const {
    return {LeftThumb().right + 1, 0, RightThumb().left - 1, m_nHeight};
}

bool CRangeSliderModel::Press(int x, int y) {
    if (m_bTracking || !IsUsable()) {
        return false;
    }
    const Rect parts[] = {LeftThumb(), RightThumb(), Bar()};
    for (int part = kLeftThumb; part <= kBar; ++part) {
        const Rect& rect = parts[part];
        if (rect.Contains(x, y)) {
            m_bTracking = true;
            m_nTrackPart = part;
            // Distance from the part's middle, taken off again in Move so that the part does not
            // jump to the mouse: a thumb from 83 to 100 pressed at 95 gives 95 - 91 = 4.
            m_nDragOffset = x - (rect.left + rect.right) / 2;
            return true;
        }
    }
    return false;
}

bool CRangeSliderModel::Move(int mouseX) {
    // A slider resized to nothing during a drag has no position to map the mouse to: the move is
    // ignored and the drag goes on until the release.
    if (!m_bTracking || !IsUsable()) {
        return false;
    }
    const std::int64_t x = std::int64_t{mouseX} - m_nDragOffset;
    const int w = m_nArrowWidth;
    int part = m_nTrackPart;
    switch (m_nTrackPart) {
        case kLeftThumb: {
            // x stands for the thumb's middle, so half a width leads back to its left edge: 91 - 8
            // = 83, which maps to 50 again.
            std::int64_t left = ValueAt(x - w / 2);
            if (left >= m_nRight) {
                left = m_nRight;
            }
            if (left <= m_nMin) {
                left = m_nMin;
            }
            m_nLeft = ToInt(left);
            break;
        }
        case kRightThumb: {
            std::int64_t right = ValueAt(x - 3 * w / 2);
            if (right <= m_nLeft) {
                right = m_nLeft;
            }
            if (right >= m_nMax) {
                right = m_nMax;
            }
            part = right != m_nRight ? kRightThumb : kLeftThumb;
            m_nRight = ToInt(right);
            break;
        }
        default: {
            if (m_bLockRange) {
                break;
            }
            const std::int64_t width = std::int64_t{m_nRight} - m_nLeft;
            std::int64_t left = ValueAt(x - w) - width / 2;
            std::int64_t right = left + width;
            // Both ends move together, so the width survives at the limits: 70 to 110 in a range
            // of 0 to 100 becomes 60 to 100.
            if (left <= m_nMin) {
                left = m_nMin;
                right = m_nMin + width;
            }
            if (right >= m_nMax) {
                right = m_nMax;
                left = m_nMax - width;
            }
            m_nLeft = ToInt(left);
            m_nRight = ToInt(right);
            break;
        }
    }
    m_nLastPart = part;
    return true;
}

void CRangeSliderModel::PauseElapsed() {
    Report(m_nLastPart);
}

void CRangeSliderModel::Release() {
    if (!m_bTracking) {
        return;
    }
    // Cleared before the report, so the receiver sees the drag as ended and a second Release does
    // nothing.
    m_bTracking = false;
    Report(m_nLastPart);
}

void CRangeSliderModel::Report(int part) const {
    if (m_notify) {
        m_notify(part);
    }
}

}  // namespace kestrel
