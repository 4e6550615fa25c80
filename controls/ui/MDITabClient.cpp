/*
 * Shows an MDI area as tabs with its own tab sizes, arrows and background. The area creates and
 * owns one proxy style and gives it to the tab strip and the strip's tool buttons in AdoptTabBar,
 * which runs at construction and again when a child is polished. The style then answers Qt's
 * questions about size and drawing, while the event filter just requests repaints. The background
 * is separate and starts at paintEvent.
 */
#include "controls/ui/MDITabClient.h"

#include <QChildEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyleOption>
#include <QTabBar>
#include <QToolButton>

#include "controls/ui/VersionBitmapText.h"

namespace kestrel {
namespace {
const QColor kGlyph(100, 100, 100);
const QColor kGlyphHot(128, 0, 0);
// The navigation buttons' face, light in every look so that both glyph colours stand out.
const QColor kNavigationFace(240, 240, 240);

// The navigation buttons are direct children of the tab bar, which tells them from other tool
// buttons; a style may also be called with no widget at all.
bool IsNavigationButton(const QWidget* widget) {
    return widget != nullptr && qobject_cast<const QTabBar*>(widget->parentWidget()) != nullptr;
}
}  // namespace

QSize CMDITabStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                     const QSize& size, const QWidget* widget) const {
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_TabBarTab) {
        // The margins come first, so the limit covers them: a 120 by 24 tab grows to 132 by 30,
        // and a limit of 100 then makes it 100 by 30.
        result += QSize(kMarginLeft + kMarginRight, kMarginTop + kMarginBottom);
        if (m_nFixedTabWidth > 0) {
            result.setWidth(std::min(result.width(), m_nFixedTabWidth));
        }
    }
    return result;
}

void CMDITabStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
    const bool arrow = element == PE_IndicatorArrowLeft || element == PE_IndicatorArrowRight ||
                       element == PE_IndicatorArrowUp || element == PE_IndicatorArrowDown;
    if (!arrow || option == nullptr || !IsNavigationButton(widget)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The strip's navigation arrows, solid in the program's colours (the styles would fade
    // them).
    const QColor colour = (option->state & State_MouseOver) != 0 ? kGlyphHot : kGlyph;
    const QRect& r = option->rect;
    // A quarter of the shorter side, at least 2 so that a tiny button still shows something: 16 by
    // 16 gives 4, a triangle 4 deep and 8 across.
    const int half = std::max(2, std::min(r.width(), r.height()) / 4);
    const QPoint c = r.center();
    QPolygon triangle;
    switch (element) {
        case PE_IndicatorArrowLeft:
            triangle << QPoint(c.x() - half / 2, c.y()) << QPoint(c.x() + half / 2, c.y() - half)
                     << QPoint(c.x() + half / 2, c.y() + half);
            break;
        case PE_IndicatorArrowRight:
            triangle << QPoint(c.x() + half / 2, c.y()) << QPoint(c.x() - half / 2, c.y() - half)
                     << QPoint(c.x() - half / 2, c.y() + half);
            break;
        case PE_IndicatorArrowUp:
            triangle << QPoint(c.x(), c.y() - half / 2) << QPoint(c.x() - half, c.y() + half / 2)
                     << QPoint(c.x() + half, c.y() + half / 2);
            break;
        default:
            triangle << QPoint(c.x(), c.y() + half / 2) << QPoint(c.x() - half, c.y() - half / 2)
                     << QPoint(c.x() + half, c.y() - half / 2);
            break;
    }
    // The painter belongs to the caller, which gets its pen, brush and hints back.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(colour, 1));
    painter->setBrush(colour);
    painter->drawPolygon(triangle);
    painter->restore();
}

void CMDITabStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                      QPainter* painter, const QWidget* widget) const {
    if (control != CC_ToolButton || option == nullptr || !IsNavigationButton(widget)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    if (button == nullptr) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The option is const, so the colours go into a copy. The fill comes first because the base
    // style draws over it.
    QStyleOptionToolButton face(*button);
    face.palette.setColor(QPalette::Button, kNavigationFace);
    face.palette.setColor(QPalette::Window, kNavigationFace);
    painter->fillRect(face.rect, kNavigationFace);
    QProxyStyle::drawComplexControl(control, &face, painter, widget);
}

CMDITabClient::CMDITabClient(QWidget* parent) : QMdiArea(parent), m_pTabStyle(new CMDITabStyle) {
    // setStyle does not take ownership, so having the area as parent is what gets the style
    // deleted.
    m_pTabStyle->setParent(this);
    setViewMode(QMdiArea::TabbedView);
    setTabsClosable(false);
    setTabsMovable(false);
    setDocumentMode(true);
    // Tabbed view must already be on, as that is what creates the strip.
    AdoptTabBar();
}

void CMDITabClient::SetFixedTabWidth(int width) {
    m_nFixedTabWidth = width;
    m_pTabStyle->SetFixedTabWidth(width);
    if (auto* bar = findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        bar->setElideMode(Qt::ElideRight);
        bar->updateGeometry();
        bar->update();
    }
}

void CMDITabClient::AdoptTabBar() {
    // The area makes its tab strip when tabbed view is switched on, and again after a change.
    if (auto* bar = findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        // This runs for each polished child, so the strip is set up only while it lacks the style,
        // and a button only until it is marked.
        if (bar->style() != m_pTabStyle) {
            bar->setStyle(m_pTabStyle);
            bar->setElideMode(Qt::ElideRight);
            bar->setExpanding(false);  // tabs as wide as their captions, not the strip's share
            bar->setContextMenuPolicy(Qt::PreventContextMenu);
        }
        // The strip's navigation buttons do not follow its style by themselves.
        for (auto* button :
             bar->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!button->property("kestrelNavigation").toBool()) {
                // eventFilter knows the buttons by this mark.
                button->setProperty("kestrelNavigation", true);
                button->setStyle(m_pTabStyle);
                button->installEventFilter(this);
            }
        }
    }
}

bool CMDITabClient::eventFilter(QObject* watched, QEvent* event) {
    // The glyph turns dark red under the mouse and grey again when it leaves.
    // (The area also filters the whole application's events: only the buttons count here.)
    if ((event->type() == QEvent::Enter || event->type() == QEvent::Leave) &&
        watched->property("kestrelNavigation").toBool()) {
        // The cast holds because the mark is put on tool buttons. The repaint lets drawPrimitive
        // see the new mouse-over state.
        static_cast<QWidget*>(watched)->update();
    }
    return QMdiArea::eventFilter(watched, event);
}

void CMDITabClient::childEvent(QChildEvent* event) {
    QMdiArea::childEvent(event);
    // ChildAdded would be too early: it can arrive while the child is still being constructed,
    // when findChild does not yet see it as a QTabBar.
    if (event->type() == QEvent::ChildPolished) {
        AdoptTabBar();
    }
}

void CMDITabClient::paintEvent(QPaintEvent* event) {
    // A scroll area paints on its viewport, not on itself. The base paintEvent is not called, so
    // this is the whole background.
    QPainter painter(viewport());
    DrawBackground(painter, event->rect());
}

void CMDITabClient::resizeEvent(QResizeEvent* event) {
    QMdiArea::resizeEvent(event);
    viewport()->update();  // the centred logo follows the new size
}

void CMDITabClient::DrawBackground(QPainter& painter, const QRect& rect) {
    painter.fillRect(rect, palette().color(QPalette::Base));
    const int w = viewport()->width();
    const int h = viewport()->height();
    const QPixmap tile = CVersionBitmapText::LoadLogo();
    // A null pixmap has width and height 0, with which the loops would not advance. Tiles start at
    // the viewport's corner whatever part is exposed, so the pattern stays in line: a 128 by 128
    // tile in 300 by 200 is drawn in 3 columns of 2.
    if (!tile.isNull()) {
        for (int x = 0; x < w; x += tile.width()) {
            for (int y = 0; y < h; y += tile.height()) {
                painter.drawPixmap(x, y, tile);
            }
        }
    }
    CVersionBitmapText text;
    text.DrawLogoAndText(this, painter, w, h, true, true);
}

}  // namespace kestrel
