#include "controls/ui/MDITabClient.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "controls/ui/VersionBitmapText.h"

namespace kestrel {
namespace {

// The tiled background alone, as the area paints it before the logo and the lines.
QImage Tiled(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const QPixmap tile = CVersionBitmapText::LoadLogo();
    for (int x = 0; x < size.width(); x += tile.width()) {
        for (int y = 0; y < size.height(); y += tile.height()) {
            painter.drawPixmap(x, y, tile);
        }
    }
    return image;
}

// The smallest rectangle holding every pixel that differs from the tiled background.
QRect Drawn(const QImage& shot) {
    const QImage background = Tiled(shot.size());
    QRect drawn;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixel(x, y) != background.pixel(x, y)) {
                drawn |= QRect(x, y, 1, 1);
            }
        }
    }
    return drawn;
}

TEST(MDITabClient, TheBackgroundIsTiledWithTheLogoAndLinesCentred) {
    const QPixmap tile = CVersionBitmapText::LoadLogo();
    const QImage logo = CVersionBitmapText::LoadLogoPicture();
    ASSERT_FALSE(tile.isNull());
    ASSERT_FALSE(logo.isNull());
    CMDITabClient client;
    for (const QSize size : {QSize(640, 480), QSize(900, 700), QSize(301, 999)}) {
        client.resize(size);
        client.show();
        QApplication::processEvents();
        const QImage shot =
            client.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shot.size(), size);
        // The corners show the tile.
        const QImage background = Tiled(size);
        EXPECT_EQ(shot.pixel(0, 0), background.pixel(0, 0));
        EXPECT_EQ(shot.pixel(size.width() - 1, size.height() - 1),
                  background.pixel(size.width() - 1, size.height() - 1));
        // Logo and lines sit in the middle: the drawing is centred left to right (within the
        // rounding of the halves), and the logo's top is above the middle, its text below.
        const QRect drawn = Drawn(shot);
        ASSERT_FALSE(drawn.isEmpty()) << size.width();
        EXPECT_LE(std::abs(drawn.left() - (size.width() - drawn.right() - 1)), 2)
            << size.width() << " " << drawn.left() << ".." << drawn.right();
        EXPECT_LT(drawn.top(), size.height() / 2);
        EXPECT_GT(drawn.bottom(), size.height() / 2);
        EXPECT_GE(drawn.height(), logo.height());
    }
}

TEST(MDITabClient, TheVersionLinesComeFromTheVersionBlock) {
    CVersionBitmapText text;
    text.CollectLines(true);
    const QStringList& lines = text.Lines();
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], " ");
    EXPECT_TRUE(lines[1].startsWith("Version ")) << lines[1].toStdString();
    EXPECT_EQ(lines[lines.size() - 2], " ");
}

// How many dots of a widget's picture have exactly that colour.
int Dots(QWidget& widget, QColor colour) {
    const QImage shot = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            count += shot.pixelColor(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

// More tabs than the strip has room for: its navigation arrows show grey, and dark red while
// the mouse is over one; also when a style sheet dresses the strip.
TEST(MDITabClient, TheStripsArrowsAreGreyAndDarkRedUnderTheMouse) {
    const QColor grey(100, 100, 100);
    const QColor darkRed(128, 0, 0);
    CMDITabClient client;
    client.resize(260, 200);
    for (int i = 0; i < 8; ++i) {
        auto* child = new QWidget;
        child->setWindowTitle(QStringLiteral("A channel set of its own %1").arg(i));
        client.addSubWindow(child)->show();
    }
    client.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&client));
    auto* strip = client.findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(strip, nullptr);
    for (const bool dressed : {false, true}) {
        SCOPED_TRACE(dressed ? "with a style sheet" : "plain");
        if (dressed) {
            strip->setStyleSheet(
                QStringLiteral("QTabBar { background: #4a4a4a; }"
                               "QTabBar::tab { background: #3b3b3b; color: #e6e6e6; }"
                               "QTabBar::tab:selected { background: #dcdcdc; color: #1a1a1a; }"));
            QApplication::processEvents();
        }
        std::vector<QToolButton*> arrows;
        for (auto* button :
             strip->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (button->isVisible()) {
                arrows.push_back(button);
            }
        }
        ASSERT_EQ(arrows.size(), 2U) << "the strip scrolls";
        for (QToolButton* arrow : arrows) {
            EXPECT_GT(Dots(*arrow, grey), 4);
            EXPECT_EQ(Dots(*arrow, darkRed), 0);
            QTest::mouseMove(arrow, arrow->rect().center());
            ASSERT_TRUE(QTest::qWaitFor([&] { return arrow->underMouse(); }));
            QApplication::processEvents();
            EXPECT_GT(Dots(*arrow, darkRed), 4);
            EXPECT_EQ(Dots(*arrow, grey), 0);
            QTest::mouseMove(&client, QPoint(client.width() / 2, client.height() - 5));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !arrow->underMouse(); }));
            QApplication::processEvents();
            EXPECT_GT(Dots(*arrow, grey), 4);
        }
    }
}

// The text font's cell (ascent and descent, as a line takes) is 11 points high, not its
// characters.
TEST(MDITabClient, TheVersionTextsCellIsElevenPointsHigh) {
    QWidget window;
    QImage image(400, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    CVersionBitmapText text;
    text.DrawLogoAndText(&window, painter, image.width(), image.height(), true, false);
    const int cell = (11 * window.logicalDpiY() + 36) / 72;
    EXPECT_EQ(text.FontHeight(), cell);
    QFont font = text.TextFont();
    EXPECT_LE(QFontMetrics(font).height(), cell);
    font.setPixelSize(font.pixelSize() + 1);
    EXPECT_GT(QFontMetrics(font).height(), cell) << "the largest font whose cell fits";
}

}  // namespace
}  // namespace kestrel
