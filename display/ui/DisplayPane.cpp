/*
 * Keeps a picture per pane and copies the exposed parts of it to the screen; the derived panes
 * create and fill that picture, then call update. Mouse events feed a click tracker, and a left
 * release that it accepts is turned into a frequency from x, the width and the current window,
 * then sent as a signal.
 */
#include "display/ui/DisplayPane.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace kestrel {

CDisplayPane::CDisplayPane(QWidget* parent) : QWidget(parent) {
    // Every pixel comes from the picture: nothing is erased before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
}

// The pixels start undefined, so the caller must fill them. With emptyAsTwo a size of 300 by 0
// gives 300 by 2; without it the result is a null image.
QImage CDisplayPane::MakePicture(bool emptyAsTwo) const {
    int w = width();
    int h = height();
    if (emptyAsTwo) {
        w = w > 0 ? w : 2;
        h = h > 0 ? h : 2;
    }
    return QImage(w, h, QImage::Format_ARGB32_Premultiplied);
}

void CDisplayPane::paintEvent(QPaintEvent* event) {
    if (m_image.isNull()) {
        return;
    }
    QPainter painter(this);
    // Source and target are the same rectangle, so the picture must have the widget's size.
    for (const QRect& rect : event->region()) {
        painter.drawImage(rect, m_image, rect);
    }
}

void CDisplayPane::mouseMoveEvent(QMouseEvent* event) {
    // While the button is held the toolkit sends the moves outside to this pane and no leave.
    m_clicks.OnMove(rect().contains(event->position().toPoint()));
    // The base handler ignores the event, which lets it travel on to the parent widget.
    QWidget::mouseMoveEvent(event);
}

void CDisplayPane::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_clicks.OnPress();
    }
    QWidget::mousePressEvent(event);
}

void CDisplayPane::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // The button is tested first, so releasing another button does not reach the tracker.
    if (event->button() == Qt::LeftButton && m_clicks.OnRelease(rect().contains(at))) {
        if (const auto hz =
                FrequencyAtX(at.x(), width(), m_frequencies.window, m_frequencies.kHzLabels)) {
            emit DecodeFrequencyClicked(*hz);
        }
    }
    QWidget::mouseReleaseEvent(event);
}

void CDisplayPane::leaveEvent(QEvent* event) {
    m_clicks.OnLeave();
    QWidget::leaveEvent(event);
}

void DrawGlassOverlay(QPainter& painter, const QRect& rect) {
    // At height 24 half is 12 and 11 rows are filled; up to height 3 nothing is drawn.
    const int half = 3 * rect.height() / 6;
    if (half - 1 <= 0) {
        return;
    }
    QLinearGradient gradient(rect.topLeft(), QPointF(rect.left(), rect.top() + half));
    gradient.setColorAt(0.0, QColor::fromRgba(0x80C0C0C0U));
    gradient.setColorAt(1.0, QColor::fromRgba(0x80404040U));
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), half - 1), gradient);
}

QSize MeasureText(const QString& text, const QFont& font) {
    // A width of 12.3 becomes 13, while exactly 12 stays 12.
    const QSizeF size = QFontMetricsF(font).size(0, text);
    return {static_cast<int>(size.width() + 0.999), static_cast<int>(size.height() + 0.999)};
}

QFont SansFont(int pixels, bool bold) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Qt rejects a pixel size of zero or less, and callers may pass 0 for a strip too low for
    // text.
    font.setPixelSize(std::max(pixels, 1));
    font.setBold(bold);
    return font;
}

}  // namespace kestrel
