#pragma once
// Whether a release of the left button is a click on the pane: the button must have gone down
// inside the pane and the pointer must not have left it in between. A pointer that leaves and
// comes back cancels the press; the first move after re-entering clears it.
namespace kestrel {

class CClickTracker {
  public:
    // A move of the pointer; inside tells whether it is over the pane. While the button is held
    // the toolkit keeps sending moves from outside, which count as leaving.
    void OnMove(bool inside);
    void OnLeave();
    void OnPress() { m_bButtonDown = true; }
    // True when the release completes a click (the pointer is over the pane).
    bool OnRelease(bool inside) const { return inside && m_bButtonDown; }

  private:
    bool m_bButtonDown = false;
    bool m_bTracking = false;
};

}  // namespace kestrel
