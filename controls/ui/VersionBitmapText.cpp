/*
 * Loads the background pictures from the compiled-in resources and paints the logo with version
 * lines below it. With text, the font is chosen first, then the lines are collected and measured,
 * because the logo's position depends on the total text height.
 */
#include "controls/ui/VersionBitmapText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

#include "controls/ui/TransparentBitmap.h"
#include "core/VersionInfo.h"

// A static library's resources are registered by hand (outside any namespace).
static void LoadBackgroundResources() {
    // The static's initialiser runs once, so each loader can call this first at little cost; the
    // resource paths resolve only after it.
    static const bool loaded = [] {
        Q_INIT_RESOURCE(background);
        return true;
    }();
    (void)loaded;
}

namespace kestrel {

QPixmap CVersionBitmapText::LoadLogo() {
    LoadBackgroundResources();
    return QPixmap(QStringLiteral(":/background/tile.png"));
}

QImage CVersionBitmapText::LoadLogoPicture() {
    // Decoded once: the background paints it at every repaint. QImage shares its pixels.
    static const QImage logo = [] {
        LoadBackgroundResources();
        return QImage(QStringLiteral(":/background/logo.png"));
    }();
    return logo;
}

void CVersionBitmapText::CreateTextFont(const QWidget* window) {
    const int dpi = window != nullptr ? window->logicalDpiY() : 96;
    // Points to pixels at 72 points per inch, where adding 36 rounds to nearest: at 96 dpi (1056 +
    // 36) / 72 gives 15.
    m_nFontHeight = (11 * dpi + 36) / 72;
    m_font = QFont(QStringLiteral("Sans Serif"));
    m_font.setStyleHint(QFont::SansSerif);
    m_font.setWeight(QFont::Normal);
    // The height is the whole cell, ascent and descent; a pixel size is only the characters'
    // height, so take the largest one whose lines fit the cell.
    int pixels = m_nFontHeight;
    // The first size tried equals the cell height and shrinks by one while the font's line is
    // still too tall. The loop also ends when the count reaches 1, so it cannot run on with a font
    // that never fits.
    do {
        m_font.setPixelSize(pixels);
    } while (QFontMetrics(m_font).height() > m_nFontHeight && --pixels > 1);
}

void CVersionBitmapText::CollectLines(bool all) {
    const CVersionInfo version;
    // The single space is a line of its own: it is measured and drawn like the others and so
    // leaves an empty row under the logo.
    m_arrLines << QStringLiteral(" ") << QString::fromStdString(version.GetVersionText());
    const std::string special = version.Query("SpecialBuild");
    if (!special.empty()) {
        m_arrLines << QString::fromStdString(special);
    }
    if (all) {
        m_arrLines << QStringLiteral(" ")
                   << QString::fromStdString(version.Query("LegalCopyright"));
    }
}

void CVersionBitmapText::DrawLogoAndText(const QWidget* window, QPainter& painter, int w, int h,
                                         bool withText, bool all) {
    const QImage logo = LoadLogoPicture();
    if (withText) {
        CreateTextFont(window);
        CollectLines(all);
        const QFontMetrics metrics(m_font);
        for (const QString& line : m_arrLines) {
            m_nTextHeight += metrics.height();
            m_nTextWidth = std::max(m_nTextWidth, metrics.horizontalAdvance(line));
        }
    }
    const int x = (w - logo.width()) / 2;
    // Without text the height total is still 0 and the logo is centred alone. With h 400, a logo
    // 100 high and two lines of 15, y is 135 and the text starts at 235. A null logo has size 0,
    // which centres the text alone.
    const int y = (h - m_nTextHeight - logo.height()) / 2;
    DrawTransparentBitmap(painter, logo, x, y, Qt::white);
    if (withText) {
        painter.save();
        painter.setFont(m_font);
        painter.setPen(Qt::black);
        const QFontMetrics metrics(m_font);
        int lineTop = y + logo.height();
        for (const QString& line : m_arrLines) {
            const int width = metrics.horizontalAdvance(line);
            painter.drawText(QRect(w / 2 - width / 2, lineTop, width + 1, metrics.height()),
                             Qt::AlignHCenter | Qt::AlignTop, line);
            lineTop += metrics.height();
        }
        painter.restore();
    }
}

}  // namespace kestrel
