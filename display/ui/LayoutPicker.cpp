/*
 * Paints the picker's cells and turns mouse positions into cell numbers. Moving over the widget
 * and leaving it both go through SetHotCell, which repaints only on a change, while a left release
 * over a cell emits cellChosen. CellRect must agree with CellAtPoint, or the highlighted cell
 * would not be the one under the mouse.
 */
#include "display/ui/LayoutPicker.h"

#include <QMouseEvent>
#include <QPainter>

#include "display/LayoutPickerCells.h"

namespace kestrel {

namespace {

const QColor kHotFrame(0x00, 0x00, 0xc0);
const QColor kHotFill(0xc0, 0xc0, 0xc0);

// Cells are numbered row by row. Cell 7 is in column 7 % 5 = 2 and row 7 / 5 = 1, so with 40 px
// cells it starts at x 80, 40 px below the caption.
QRect CellRect(int cell) {
    return {(cell % kPickerColumns) * kPickerCellSize,
            kPickerCaptionHeight + (cell / kPickerColumns) * kPickerCellSize, kPickerCellSize,
            kPickerCellSize};
}

}  // namespace

CLayoutPicker::CLayoutPicker(QWidget* parent) : QWidget(parent) {
    setFixedSize(kPickerWidth, kPickerHeight);
    // Without tracking, Qt sends move events only while a button is held, and hovering would
    // highlight nothing.
    setMouseTracking(true);
}

QSize CLayoutPicker::sizeHint() const {
    return {kPickerWidth, kPickerHeight};
}

QString CLayoutPicker::Caption() const {
    return QString::fromStdString(PickerCaption(m_hotCell));
}

void CLayoutPicker::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(0, 0, kPickerWidth, kPickerCaptionHeight), Qt::AlignCenter, Caption());
    painter.setBrush(Qt::NoBrush);
    for (int cell = 0; cell < kPickerCellCount; ++cell) {
        // Each cell gives up its last column and row, which keeps the cells apart.
        const QRect inner = CellRect(cell).adjusted(0, 0, -1, -1);
        if (IsCellHighlighted(cell, m_hotCell)) {
            painter.setPen(kHotFrame);
            // A one-pixel pen outlines one pixel beyond the rectangle's width and height, hence
            // the extra -1.
            painter.drawRect(inner.adjusted(0, 0, -1, -1));
            painter.fillRect(inner.adjusted(1, 1, -1, -1), kHotFill);
        } else {
            const QRect frame = inner.adjusted(1, 1, -1, -1);
            painter.setPen(Qt::black);
            painter.drawRect(frame.adjusted(0, 0, -1, -1));
            painter.fillRect(frame.adjusted(1, 1, -1, -1), palette().color(QPalette::Base));
        }
    }
}

void CLayoutPicker::SetHotCell(std::optional<int> cell) {
    if (cell != m_hotCell) {
        m_hotCell = cell;
        update();
    }
}

void CLayoutPicker::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    SetHotCell(CellAtPoint(at.x(), at.y()));
    QWidget::mouseMoveEvent(event);
}

void CLayoutPicker::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Taken from the release point itself; a release outside the cells chooses nothing.
    const std::optional<int> cell = CellAtPoint(at.x(), at.y());
    if (event->button() == Qt::LeftButton && cell) {
        Q_EMIT cellChosen(*cell);
    }
    QWidget::mouseReleaseEvent(event);
}

void CLayoutPicker::leaveEvent(QEvent* event) {
    SetHotCell(std::nullopt);
    QWidget::leaveEvent(event);
}

}  // namespace kestrel
