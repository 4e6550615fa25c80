/*
 * Pins down the header strip's texts, icon positions and font size by comparing pure functions
 * with tables of expected results.
 */
#include "display/HeaderText.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(HeaderTextTest, CentreText) {
    struct Case {
        std::uint32_t frequency;
        std::uint32_t hover;
        const char* mode;
        const char* text;
    };
    // A hover frequency takes the mode's place after the separator. With frequency 0 the separator
    // still precedes a mode, but not a hover frequency.
    const Case cases[] = {
        {14074000, 0, "USB", "14.074.000  ::  USB"},
        {14074000, 14076500, "USB", "14.074.000  ::  14.076.500"},
        {0, 0, "", ""},
        {0, 14076500, "", "14.076.500"},
        {0, 0, "AM", "  ::  AM"},
        {3000000000U, 0, "", "3.000.000.000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HeaderCentreText(c.frequency, c.hover, c.mode), c.text) << c.text;
    }
}

TEST(HeaderTextTest, WidthText) {
    struct Case {
        std::uint32_t width;
        const char* text;
    };
    // The largest unit that divides the width evenly wins: 2048000 is no whole MHz but is 2048
    // kHz, while 2400 stays in Hz.
    const Case cases[] = {{2000000, "2MHz"},    {2400, "2.400Hz"},        {6000, "6kHz"},
                          {2048000, "2048kHz"}, {2048500, "2.048.500Hz"}, {0, ""},
                          {192000, "192kHz"}};
    for (const Case& c : cases) {
        EXPECT_EQ(HeaderWidthText(c.width), c.text) << c.width;
    }
}

TEST(HeaderTextTest, IconsSitSixPixelsApart) {
    const auto rects = HeaderIconRects(24);
    // Icons are 20 wide, so starts lie 20 + 6 = 26 apart. The right edge is exclusive: icon 1
    // spans 30 to 49.
    const int xs[] = {4, 30, 56, 82};
    for (int i = 0; i < kHeaderIconCount; ++i) {
        EXPECT_EQ(rects[i], (IconRect{xs[i], 1, 20})) << i;
    }
    EXPECT_TRUE(rects[1].Contains(30, 1));
    EXPECT_FALSE(rects[1].Contains(50, 1));
    EXPECT_EQ(HeaderFontPixels(24, 23), 83);  // 24 / 23 * 80
    EXPECT_EQ(HeaderFontPixels(0, 23), 0);
}

}  // namespace
}  // namespace kestrel
