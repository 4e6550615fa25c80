#pragma once
// The strip under a spectrum and waterfall that marks the frequency axis: ticks of three lengths
// and labels, white on dark glass. Blank until its container gives it a window; drawn on resize
// (25 ms after the last one) and when the container changes the window, never per frame.
#include <QFont>
#include <QTimer>

#include "display/ui/DisplayPane.h"

namespace kestrel {

class CFreqScalePane : public CDisplayPane {
    Q_OBJECT

  public:
    static constexpr int kRedrawDelayMs = 25;

    explicit CFreqScalePane(QWidget* parent = nullptr);

    // Until a window is given only the background is drawn.
    void SetRangeSet(bool on) { m_bRangeSet = on; }
    bool RangeSet() const { return m_bRangeSet; }
    // Background and scale again, at once.
    void Redraw();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void DrawBackground();
    void DrawScale();

    bool m_bRangeSet = false;
    QFont m_font;
    int m_nFontPixels = 0;  // 0: the strip is too low for text
    QTimer m_timer;
};

}  // namespace kestrel
