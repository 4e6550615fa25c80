#pragma once
// A horizontal slider with two thumbs that selects a sub-range [left, right] of [min, max]. The
// user drags either thumb or the bar between them; rangeChanged reports the part that changed
// (0 left, 1 right, 2 the bar) after each pause in the drag and at its end. Without a receiver
// of rangeChanged, nothing is clamped and nothing is reported.
#include <QColor>
#include <QTimer>
#include <QWidget>

#include "controls/RangeSliderModel.h"

namespace kestrel {

class CRangeSlider : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kDefaultDelayMs = 100;

    explicit CRangeSlider(QWidget* parent = nullptr);

    // min and max become the range, left the left value and the larger of left and right the
    // right value; values outside the range are clamped and reported.
    void SetRange(int left, int right, int min, int max);
    void GetRange(int& left, int& right) const;
    int Min() const { return m_model.Min(); }
    int Max() const { return m_model.Max(); }
    void Normalize();

    void SetBarColour(const QColor& colour);
    // When set, dragging the bar moves nothing (it still reports the bar).
    void SetLockRange(bool lock) { m_model.SetLockRange(lock); }
    // The pause after the last move of a drag before it is reported.
    void SetDelay(int ms) { m_pauseTimer.setInterval(ms); }

    const CRangeSliderModel& Model() const { return m_model; }

    QSize sizeHint() const override { return {250, 18}; }

  Q_SIGNALS:
    void rangeChanged(int part);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    // The model, told first whether anything receives rangeChanged now.
    CRangeSliderModel& ModelWithReceiver();
    // Ends a drag as the release of the button does; the drag is reported.
    void EndDrag();

    CRangeSliderModel m_model;
    QColor m_barColour{0x80, 0x80, 0x80};
    QTimer m_pauseTimer;
};

}  // namespace kestrel
