#include <gtest/gtest.h>

#include <QFontInfo>

#include "controls/ui/CourierFont.h"

namespace kestrel {
namespace {

TEST(CourierFont, IsATenPointFixedPitchCourier) {
    for (const bool bold : {false, true}) {
        const QFont font = CreateCourierFont(10, bold);
        EXPECT_EQ(font.family(), QStringLiteral("Courier"));
        EXPECT_EQ(font.pointSize(), 10);
        EXPECT_EQ(font.weight(), bold ? QFont::Bold : QFont::Normal);
        EXPECT_FALSE(font.italic());
        EXPECT_FALSE(font.underline());
        EXPECT_FALSE(font.strikeOut());
        // Whatever face the font system matched, it is a fixed-pitch one.
        EXPECT_TRUE(QFontInfo(font).fixedPitch()) << QFontInfo(font).family().toStdString();
    }
}

}  // namespace
}  // namespace kestrel
