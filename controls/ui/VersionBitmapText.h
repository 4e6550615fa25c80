#pragma once
// The program's logo with its version lines under it, centred in an area; and the tile that
// the MDI area's background is made of. One object serves one drawing: the measured totals only
// grow.
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QPainter;
class QWidget;

namespace kestrel {

class CVersionBitmapText {
  public:
    // The background tile; a null pixmap when it did not load.
    static QPixmap LoadLogo();
    // The logo; its white dots are left out when it is drawn. A null image when it did not load.
    static QImage LoadLogoPicture();

    // Appends " ", the version text, the special build (only when named) and, with all, " " and
    // the legal-rights line.
    void CollectLines(bool all);

    // Draws into the painter's area of width w and height h from its origin: the logo centred
    // horizontally, logo and text together centred vertically, each line centred on w / 2.
    void DrawLogoAndText(const QWidget* window, QPainter& painter, int w, int h, bool withText,
                         bool all);

    const QStringList& Lines() const { return m_arrLines; }
    // The text font of the last drawing with text, and its cell height in pixels.
    const QFont& TextFont() const { return m_font; }
    int FontHeight() const { return m_nFontHeight; }

  private:
    // A cell height of 11 points in the window's pixels, at normal weight.
    void CreateTextFont(const QWidget* window);

    int m_nFontHeight = 0;
    int m_nTextHeight = 0;
    int m_nTextWidth = 0;
    QStringList m_arrLines;
    QFont m_font;
};

}  // namespace kestrel
