/*
 * Checks that Setup picks the gaps by whether the button has a caption, and that sizeHint leaves
 * room for content and border; the caption must be set before Setup.
 */
#include <gtest/gtest.h>

#include <QPixmap>

#include "controls/ui/ThemedButton.h"

namespace kestrel {
namespace {

TEST(ThemedButton, SetupGapsDependOnTheCaption) {
    CThemedButton captioned;
    captioned.setText(QStringLiteral("Close"));
    const QSize before = captioned.sizeHint();
    captioned.Setup();
    EXPECT_EQ(captioned.BorderGap(), 8);
    EXPECT_EQ(captioned.ImageGap(), 4);
    // The border gap counts on both sides: 2 * 8 = 16.
    EXPECT_GE(captioned.sizeHint().width(),
              captioned.fontMetrics().horizontalAdvance(QStringLiteral("Close")) + 16);
    EXPECT_GE(captioned.sizeHint().width(), before.width());

    CThemedButton bare;
    QPixmap picture(24, 24);
    picture.fill(Qt::blue);
    // Without a caption there is nothing to keep apart from the picture, so the image gap is 0.
    bare.Setup(QIcon(picture));
    EXPECT_EQ(bare.ImageGap(), 0);
    EXPECT_EQ(bare.iconSize(), QSize(24, 24));
    EXPECT_GE(bare.sizeHint().width(), 24 + 16);
    EXPECT_GE(bare.sizeHint().height(), 24 + 16);
}

}  // namespace
}  // namespace kestrel
