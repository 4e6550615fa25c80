#pragma once
// The two-thumb range slider without its window: the range and the selected sub-range, where the
// thumbs and the bar lie for a given size, and what a drag with the mouse does to the values and
// when it reports. The widget paints from it, feeds it the mouse and runs the pause timer.
//
// A report names the part that changed: 0 the left value, 1 the right value, 2 the whole
// sub-range. Without a receiver (no notify callback) nothing is clamped and nothing is reported.
// With an empty range (max <= min) or a control no wider than its two thumbs, the thumbs sit at
// the left and nothing drags or reports.
#include <cstdint>
#include <functional>

namespace kestrel {

class CRangeSliderModel {
  public:
    enum Part { kLeftThumb = 0, kRightThumb = 1, kBar = 2 };

    struct Rect {
        int left = 0;
        int top = 0;
        int right = 0;   // exclusive
        int bottom = 0;  // exclusive
        bool Contains(int x, int y) const {
            return x >= left && x < right && y >= top && y < bottom;
        }
        bool operator==(const Rect&) const = default;
    };

    using Notify = std::function<void(int part)>;

    // The receiver of the reports; an empty one stops clamping and reporting.
    void SetNotify(Notify notify) { m_notify = std::move(notify); }
    // When set, dragging the bar moves nothing (it still reports the bar).
    void SetLockRange(bool lock) { m_bLockRange = lock; }

    // min and max become the range, left the left value and the larger of left and right the
    // right value; then Normalize.
    void SetRange(int left, int right, int min, int max);
    int Min() const { return m_nMin; }
    int Max() const { return m_nMax; }
    int Left() const { return m_nLeft; }
    int Right() const { return m_nRight; }

    // Clamps the values into the range, reporting each value it clamps (left first, then right).
    void Normalize();

    // The client size in pixels: the thumbs are 3h/4 + 2 wide, the rest is the usable width.
    void SetSize(int width, int height);
    int ArrowWidth() const { return m_nArrowWidth; }
    int UsableWidth() const { return m_nUsableWidth; }
    // Whether the thumbs can follow the values: a non-empty range and some usable width.
    bool IsUsable() const;
    Rect LeftThumb() const;
    Rect RightThumb() const;
    // Between the thumbs, 1 px clear of each, the full height: where a press grabs the bar.
    Rect Bar() const;

    // A press at (x, y): starts dragging the part under it, if any. Returns whether it did.
    bool Press(int x, int y);
    // The mouse at x while dragging: moves the dragged part. Returns whether it did (the caller
    // then restarts its pause timer); a drag goes on without moving while the slider is not
    // usable.
    bool Move(int x);
    // The pause after the last move ended: reports the part last moved.
    void PauseElapsed();
    // The button is released, or the mouse grab is lost: the drag ends and reports.
    void Release();

    bool IsTracking() const { return m_bTracking; }
    int TrackPart() const { return m_nTrackPart; }

  private:
    void Report(int part) const;
    // The x of a value across the usable width (64-bit, truncating).
    int Position(int value) const;
    // The value under a position across the usable width (64-bit, truncating).
    std::int64_t ValueAt(std::int64_t x) const;

    int m_nMin = 0;
    int m_nMax = 1;
    int m_nLeft = 0;
    int m_nRight = 1;
    int m_nHeight = 0;
    int m_nArrowWidth = 10;
    int m_nUsableWidth = 0;
    bool m_bTracking = false;
    int m_nTrackPart = kLeftThumb;
    int m_nDragOffset = 0;
    bool m_bLockRange = false;
    int m_nLastPart = kLeftThumb;
    Notify m_notify;
};

}  // namespace kestrel
