/*
 * Draws a tree of parsed markup elements. SetMarkupText parses and keeps the tree; sizeHint
 * measures it from the leaves up; paintEvent renders it from the root down, measuring each element
 * again to place it in the space its parent leaves. Both start from the widget's font, so the hint
 * fits what is drawn. With no tree there is only the background.
 */
#include "controls/ui/MarkupStatic.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <utility>

namespace kestrel {

namespace {

QColor ToQColor(const MarkupColor& color) {
    return {color.r, color.g, color.b, color.a};
}

QBrush ToQBrush(const MarkupBrush& brush) {
    if (!brush.IsGradient()) {
        return {ToQColor(brush.color)};
    }
    // Points relative to the filled box, as the markup gives them.
    QLinearGradient gradient(brush.start.x, brush.start.y, brush.end.x, brush.end.y);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    for (const MarkupGradientStop& stop : brush.stops) {
        // Qt ignores offsets outside 0 to 1, so they are pulled to the nearest end: 1.2 counts as
        // 1.
        gradient.setColorAt(std::clamp(stop.offset, 0.0, 1.0), ToQColor(stop.color));
    }
    return {gradient};
}

QRectF Shrink(const QRectF& rect, const MarkupThickness& by) {
    return rect.adjusted(by.left, by.top, -by.right, -by.bottom);
}

QSizeF Grow(const QSizeF& size, const MarkupThickness& by) {
    return {size.width() + by.left + by.right, size.height() + by.top + by.bottom};
}

QFont ElementFont(const MarkupElement& element, const QFont& base) {
    QFont font = base;
    // Set either way, so a bold base font turns regular for an element that is not bold.
    font.setBold(element.bold);
    return font;
}

// The size the element asks for, its margin included.
QSizeF Measure(const MarkupElement& element, const QFont& base) {
    QSizeF inner;
    if (element.kind == MarkupElement::Kind::kTextBlock) {
        const QFontMetricsF metrics(ElementFont(element, base));
        inner = {metrics.horizontalAdvance(QString::fromStdString(element.text)), metrics.height()};
    } else {
        for (const MarkupElement& child : element.children) {
            // Children share one space and lie over each other, so the largest width and the
            // largest height count: 40 by 10 and 20 by 30 need 40 by 30, and padding 5 with border
            // 1 on each side makes that 52 by 42.
            inner = inner.expandedTo(Measure(child, base));
        }
        inner = Grow(Grow(inner, element.padding), element.borderThickness);
    }
    return Grow(inner, element.margin);
}

// Where a span of the desired length sits in the space from start over length: at its low end
// (left, top), its high end (right, bottom), centred, or stretched over all of it.
std::pair<double, double> Place(double start, double length, double desired,
                                MarkupAlignment alignment) {
    // Cut to the space there is. For 40 in a space of 100 starting at 10, the low end gives 10,
    // the high end 70 and the centre 40; stretching gives 10 with the full 100.
    const double span = std::min(desired, length);
    switch (alignment) {
        case MarkupAlignment::kLeft:
        case MarkupAlignment::kTop:
            return {start, span};
        case MarkupAlignment::kRight:
        case MarkupAlignment::kBottom:
            return {start + length - span, span};
        case MarkupAlignment::kCenter:
            return {start + (length - span) / 2, span};
        default:
            return {start, length};
    }
}

// Where an element of the desired size sits in the space it is given.
QRectF Arrange(const MarkupElement& element, const QRectF& space, const QSizeF& desired) {
    const auto [left, width] =
        Place(space.left(), space.width(), desired.width(), element.horizontal);
    const auto [top, height] =
        Place(space.top(), space.height(), desired.height(), element.vertical);
    return {left, top, width, height};
}

void Render(QPainter& painter, const MarkupElement& element, const QRectF& space,
            const QFont& base) {
    // The measured size includes the margin, so the element is placed with it and the margin is
    // taken off afterwards.
    const QRectF box = Shrink(Arrange(element, space, Measure(element, base)), element.margin);
    if (box.isEmpty()) {
        return;
    }
    if (element.background) {
        painter.fillRect(box, ToQBrush(*element.background));
    }
    if (element.kind == MarkupElement::Kind::kTextBlock) {
        painter.setFont(ElementFont(element, base));
        painter.setPen(element.foreground ? QPen(ToQBrush(*element.foreground), 1)
                                          : QPen(Qt::black));
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         QString::fromStdString(element.text));
        return;
    }
    const MarkupThickness& edge = element.borderThickness;
    if (element.borderBrush) {
        const QBrush brush = ToQBrush(*element.borderBrush);
        // Four bands inside the box; a side of thickness 0 fills nothing.
        painter.fillRect(QRectF(box.left(), box.top(), box.width(), edge.top), brush);
        painter.fillRect(QRectF(box.left(), box.bottom() - edge.bottom, box.width(), edge.bottom),
                         brush);
        painter.fillRect(QRectF(box.left(), box.top(), edge.left, box.height()), brush);
        painter.fillRect(QRectF(box.right() - edge.right, box.top(), edge.right, box.height()),
                         brush);
    }
    // The border's thickness is kept free even without a brush, as Measure counted it.
    const QRectF content = Shrink(Shrink(box, edge), element.padding);
    for (const MarkupElement& child : element.children) {
        // Later children paint over earlier ones. They get the base font, so bold does not pass
        // down.
        Render(painter, child, content, base);
    }
}

}  // namespace

CMarkupStatic::CMarkupStatic(QWidget* parent) : QWidget(parent) {}

void CMarkupStatic::SetMarkupText(const QString& markup) {
    m_element = ParseMarkup(markup.toStdString());
    updateGeometry();
    update();
}

QSize CMarkupStatic::sizeHint() const {
    if (!m_element) {
        // A default QSize is invalid, which tells a layout that there is no preferred size.
        return {};
    }
    return Measure(*m_element, font()).toSize();
}

void CMarkupStatic::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    if (m_element) {
        Render(painter, *m_element, QRectF(rect()), font());
    }
}

}  // namespace kestrel
