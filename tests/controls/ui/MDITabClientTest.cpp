#include "controls/ui/MDITabClient.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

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

}  // namespace
}  // namespace kestrel
