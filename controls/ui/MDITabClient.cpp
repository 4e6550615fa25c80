#include "controls/ui/MDITabClient.h"

#include <QChildEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTabBar>

#include "controls/ui/VersionBitmapText.h"

namespace kestrel {
namespace {
const QColor kGlyph(100, 100, 100);
const QColor kGlyphHot(128, 0, 0);
}  // namespace

QSize CMDITabStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                     const QSize& size, const QWidget* widget) const {
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_TabBarTab) {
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
    if (!arrow || option == nullptr) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The strip's navigation arrows in the program's colours.
    QStyleOption coloured(*option);
    const bool hot = (option->state & State_MouseOver) != 0;
    coloured.palette.setColor(QPalette::ButtonText, hot ? kGlyphHot : kGlyph);
    coloured.palette.setColor(QPalette::WindowText, hot ? kGlyphHot : kGlyph);
    QProxyStyle::drawPrimitive(element, &coloured, painter, widget);
}

CMDITabClient::CMDITabClient(QWidget* parent) : QMdiArea(parent), m_pTabStyle(new CMDITabStyle) {
    m_pTabStyle->setParent(this);
    setViewMode(QMdiArea::TabbedView);
    setTabsClosable(false);
    setTabsMovable(false);
    setDocumentMode(true);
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
        if (bar->style() != m_pTabStyle) {
            bar->setStyle(m_pTabStyle);
            bar->setElideMode(Qt::ElideRight);
            bar->setExpanding(false);  // tabs as wide as their captions, not the strip's share
            bar->setContextMenuPolicy(Qt::PreventContextMenu);
        }
    }
}

void CMDITabClient::childEvent(QChildEvent* event) {
    QMdiArea::childEvent(event);
    if (event->type() == QEvent::ChildPolished) {
        AdoptTabBar();
    }
}

void CMDITabClient::paintEvent(QPaintEvent* event) {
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
