#pragma once
// The base of the four display panes: a plain child widget that knows which frequency window it
// shows and where its markers lie, turns a left click into a frequency, and paints every pixel
// from a picture it keeps up to date itself (never erased, the event's region copied 1:1).
#include <QImage>
#include <QWidget>
#include <cstdint>

#include "display/ClickTracker.h"
#include "display/PaneFrequencies.h"

class QPainter;

namespace kestrel {

class CDisplayPane : public QWidget {
    Q_OBJECT

  public:
    explicit CDisplayPane(QWidget* parent = nullptr);

    // Written by the containers; each pane's own operations draw what they change.
    void SetWindow(std::int64_t lowHz, std::int64_t spanHz) {
        m_frequencies.window = {lowHz, spanHz};
    }
    void SetDecodeHz(std::int64_t hz) { m_frequencies.decodeHz = hz; }
    void SetHoverHz(std::int64_t hz) { m_frequencies.hoverHz = hz; }
    void SetBandwidthHz(std::int64_t hz) { m_frequencies.bandwidthHz = hz; }
    // The scale's kHz labels; a click then reports the offset from the left edge.
    void SetKHzLabels(bool on) { m_frequencies.kHzLabels = on; }
    // Mouse input over a transparent pane goes to the widget below it.
    void SetMouseTransparent(bool on) { setAttribute(Qt::WA_TransparentForMouseEvents, on); }

    const PaneFrequencies& Frequencies() const { return m_frequencies; }
    // What the pane paints from (null before its first non-empty size).
    virtual QImage Picture() const { return m_image; }

  Q_SIGNALS:
    // A left click inside the pane: the frequency under the pointer (the offset from the left
    // edge with kHz labels).
    void DecodeFrequencyClicked(qint64 hz);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

    // A picture of the widget's size, or of 2 pixels in a dimension that is empty.
    QImage MakePicture(bool emptyAsTwo) const;

    QImage m_image;
    PaneFrequencies m_frequencies;

  private:
    CClickTracker m_clicks;
};

// Half-transparent light grey to dark grey over the top half of rect: the glass sheen of the
// scale and the header.
void DrawGlassOverlay(QPainter& painter, const QRect& rect);
// The width and height of a text, each rounded up.
QSize MeasureText(const QString& text, const QFont& font);
// The system's sans-serif font at a size in pixels.
QFont SansFont(int pixels, bool bold = false);

}  // namespace kestrel
