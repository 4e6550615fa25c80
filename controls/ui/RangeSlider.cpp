/*
 * Draws a slider with two thumbs and a bar between them, and passes mouse input to m_model, which
 * keeps the range, the geometry and the drag state. Model steps that may report go through
 * ModelWithReceiver, which first ties the model's callback to rangeChanged. A drag runs from Press
 * through Move to Release, with m_pauseTimer noticing when the mouse rests. Release, hiding and
 * disabling all finish it through EndDrag.
 */
#include "controls/ui/RangeSlider.h"

#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyleOptionFocusRect>

namespace kestrel {

namespace {

using Rect = CRangeSliderModel::Rect;

// The stock brushes the track and the arrows are painted with.
const QColor kStockGrey(128, 128, 128);
const QColor kStockLightGrey(192, 192, 192);

QRect ToQRect(const Rect& rect) {
    // The model's right and bottom lie just outside the rectangle: left 10 and right 18 make a
    // width of 8.
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// A rectangle filled and outlined within its bounds, as the slider's parts are drawn.
void DrawBox(QPainter& painter, const QRect& rect, const QColor& fill, const QColor& outline) {
    painter.fillRect(rect, fill);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws the right and bottom lines at x + width and y + height, so both are
    // reduced by one to stay inside the fill.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

// A raised edge inside a thumb: light at the left and top, shadow at the right and bottom.
void DrawRaisedEdge(QPainter& painter, const QRect& thumb, const QPalette& palette) {
    // On a thumb covering columns 0 to 9 the outline takes 0 and 9, and this edge is drawn on
    // columns 1 and 7.
    const QRect edge = thumb.adjusted(1, 1, -2, -2);
    painter.setPen(palette.color(QPalette::Light));
    painter.drawLine(edge.bottomLeft(), edge.topLeft());
    painter.drawLine(edge.topLeft(), edge.topRight());
    painter.setPen(palette.color(QPalette::Dark));
    painter.drawLine(edge.topRight(), edge.bottomRight());
    painter.drawLine(edge.bottomRight(), edge.bottomLeft());
}

void DrawArrow(QPainter& painter, const QPolygon& arrow, const QColor& fill) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPolygon(arrow);
}

}  // namespace

CRangeSlider::CRangeSlider(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::ClickFocus);
    // Qt no longer clears the background, so paintEvent must fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pauseTimer.setSingleShot(true);
    m_pauseTimer.setInterval(kDefaultDelayMs);
    connect(&m_pauseTimer, &QTimer::timeout, this, [this] { ModelWithReceiver().PauseElapsed(); });
    m_model.SetSize(width(), height());
}

void CRangeSlider::SetRange(int left, int right, int min, int max) {
    ModelWithReceiver().SetRange(left, right, min, max);
    update();
}

void CRangeSlider::GetRange(int& left, int& right) const {
    left = m_model.Left();
    right = m_model.Right();
}

void CRangeSlider::Normalize() {
    ModelWithReceiver().Normalize();
}

void CRangeSlider::SetBarColour(const QColor& colour) {
    m_barColour = colour;
    update();
}

// Asked before each step of the model that may report, never from connectNotify or
// disconnectNotify: Qt may call those holding a lock that isSignalConnected takes too.
CRangeSliderModel& CRangeSlider::ModelWithReceiver() {
    // The callback is left empty while nobody is connected, so the model can tell whether a
    // receiver exists. Connections come and go, hence the test on each call.
    if (isSignalConnected(QMetaMethod::fromSignal(&CRangeSlider::rangeChanged))) {
        m_model.SetNotify([this](int part) { Q_EMIT rangeChanged(part); });
    } else {
        m_model.SetNotify({});
    }
    return m_model;
}

void CRangeSlider::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_model.SetSize(width(), height());
}

void CRangeSlider::paintEvent(QPaintEvent* /*event*/) {
    // Set again here so that the thumb positions read below fit the size being painted.
    m_model.SetSize(width(), height());
    const bool enabled = isEnabled();
    const QPalette& pal = palette();
    const QColor outline = enabled ? pal.color(QPalette::Active, QPalette::ButtonText)
                                   : pal.color(QPalette::Disabled, QPalette::ButtonText);
    QPainter painter(this);
    painter.fillRect(rect(), pal.color(QPalette::Window));
    DrawBox(painter, rect(), enabled ? kStockGrey : kStockLightGrey, outline);

    const int w = m_model.ArrowWidth();
    const int h = height();
    const bool tracking = m_model.IsTracking();
    const int part = m_model.TrackPart();
    const QColor arrowColour = enabled ? QColor(Qt::black) : kStockGrey;

    const QRect left = ToQRect(m_model.LeftThumb());
    const QRect right = ToQRect(m_model.RightThumb());
    const int xl = left.x();
    const int xr = right.x();
    for (const QRect& thumb : {left, right}) {
        DrawBox(painter, thumb, pal.color(QPalette::Button), outline);
    }
    const bool leftDragged = tracking && part == CRangeSliderModel::kLeftThumb;
    const bool rightDragged = tracking && part == CRangeSliderModel::kRightThumb;
    // The thumb being dragged loses its raised edge and, further down, gets its arrow in the bar
    // colour.
    if (!leftDragged) {
        DrawRaisedEdge(painter, left, pal);
    }
    if (!rightDragged) {
        DrawRaisedEdge(painter, right, pal);
    }
    // The left arrow points left within the middle third of the thumb. With w 12 and h 30 its tip
    // is at x 4, y 15 and its base at x 8 from y 10 to 20; the right arrow mirrors it.
    DrawArrow(painter,
              QPolygon({QPoint(xl + 2 * w / 3, h / 3), QPoint(xl + 2 * w / 3, 2 * h / 3),
                        QPoint(xl + w / 3, h / 2)}),
              leftDragged ? m_barColour : arrowColour);
    DrawArrow(painter,
              QPolygon({QPoint(xr + w / 3, h / 3), QPoint(xr + w / 3, 2 * h / 3),
                        QPoint(xr + 2 * w / 3, h / 2)}),
              rightDragged ? m_barColour : arrowColour);

    // Leaves a one-pixel gap after the left thumb. With xl 0, w 12 and xr 40 the bar covers
    // columns 13 to 39; with touching thumbs, xr 12, it would run from 13 to 11, is invalid and is
    // not drawn.
    const QRect bar(QPoint(xl + w + 1, 1), QPoint(xr - 1, h - 2));
    if (bar.isValid()) {
        painter.fillRect(bar, enabled ? m_barColour : pal.color(QPalette::Button));
        if (tracking && part == CRangeSliderModel::kBar) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = bar.adjusted(3, 3, -3, -3);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
}

void CRangeSlider::mousePressEvent(QMouseEvent* event) {
    if (!isEnabled()) {
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        ModelWithReceiver().Press(at.x(), at.y());
    }
    update();
    QWidget::mousePressEvent(event);
}

void CRangeSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!isEnabled()) {
        return;
    }
    if (ModelWithReceiver().Move(event->position().toPoint().x())) {
        // Starting a running timer begins its interval again, so PauseElapsed is called only once
        // the mouse has rested for the whole delay.
        m_pauseTimer.start();
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void CRangeSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!isEnabled()) {
        return;
    }
    if (event->button() == Qt::LeftButton) {
        EndDrag();
    }
    QWidget::mouseReleaseEvent(event);
}

void CRangeSlider::EndDrag() {
    // Several events can end the same drag; those that come after the first find no tracking and
    // do nothing.
    if (!m_model.IsTracking()) {
        return;
    }
    // Stopped before Release, so no pause is reported after the drag is over.
    m_pauseTimer.stop();
    ModelWithReceiver().Release();
    update();
}

void CRangeSlider::hideEvent(QHideEvent* event) {
    // A menu that closes mid-drag takes the mouse with it: the drag ends as a release would.
    EndDrag();
    QWidget::hideEvent(event);
}

void CRangeSlider::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled()) {
            // Must happen here: once the widget is disabled, mouseReleaseEvent returns early and
            // would leave the model tracking.
            EndDrag();
        }
        update();
    }
    QWidget::changeEvent(event);
}

void CRangeSlider::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void CRangeSlider::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

}  // namespace kestrel
