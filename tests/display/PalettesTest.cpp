/*
 * Checks the five colour tables against their defining points. For each palette the test compares
 * the name, then the exact colour at each breakpoint, then the entries between a breakpoint and
 * the one before it. Separate tests cover the top entries of one palette that lie off its ramps,
 * and the fallback for unknown indices.
 */
#include "display/Palettes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace kestrel {
namespace {

// The colour is 0xRRGGBB without alpha; the comparison adds the opaque alpha byte. Points must be
// listed in ascending entry order, as neighbours are subtracted and divided by.
struct Breakpoint {
    int entry;
    std::uint32_t rgb;
};

std::uint32_t Channel(std::uint32_t colour, int shift) {
    return (colour >> shift) & 0xFFU;
}

TEST(PalettesTest, ExactAtEveryBreakpointAndOnTheRampBetween) {
    struct Case {
        int index;
        const char* name;
        std::vector<Breakpoint> points;
    };
    // Two neighbouring points of the same colour, such as 179 and 231, pin a flat stretch.
    const std::vector<Case> cases = {
        {0, "Black and White", {{0, 0x010101}, {38, 0x303030}, {112, 0xC0C0C0}, {255, 0xFFFFFF}}},
        {1,
         "Blue and White",
         {{0, 0x010122},
          {96, 0x6D92FC},
          {98, 0x7296FF},
          {179, 0xFFFFFF},
          {231, 0xFFFFFF},
          {254, 0xFFFF00},
          {255, 0xFFFF00}}},
        {2,
         "Mother Nature",
         {{0, 0x000100},
          {70, 0x007D00},
          {86, 0x2B952B},
          {163, 0xFFFFFF},
          {208, 0xFFFFFF},
          {254, 0xFFFF00},
          {255, 0xFFFF00}}},
        {3, "Radar Glow", {{0, 0x000000}, {85, 0xFF0000}, {170, 0xFFFF00}, {252, 0xFFFFF5}}},
        {4,
         "SpectraVue",
         {{0, 0x000000},
          {43, 0x0000FF},
          {86, 0x00FFFF},
          {87, 0x00FFFF},
          {119, 0x00FF00},
          {120, 0x00FF00},
          {153, 0xFFFF00},
          {154, 0xFFFF00},
          {216, 0xFF0000},
          {217, 0xFF0000},
          {255, 0xFF0080}}},
    };
    for (const Case& c : cases) {
        const PaletteTable& table = Palette(c.index);
        EXPECT_EQ(std::string(PaletteName(c.index)), c.name);
        for (std::size_t k = 0; k < c.points.size(); ++k) {
            const Breakpoint& at = c.points[k];
            EXPECT_EQ(table[at.entry], 0xFF000000U | at.rgb) << c.name << " " << at.entry;
            if (k == 0) {
                continue;
            }
            // Between breakpoints every channel is within one step of the straight ramp.
            const Breakpoint& from = c.points[k - 1];
            for (int entry = from.entry + 1; entry < at.entry; ++entry) {
                // The fraction of the way from one point to the next. Entry 19 between 0 and 38
                // gives 0.5, so black and white expects 1 + 47 * 0.5 = 24.5, and both 24 and 25
                // pass.
                const double t = static_cast<double>(entry - from.entry) / (at.entry - from.entry);
                for (const int shift : {16, 8, 0}) {
                    // The cast to double comes before the subtraction because the channels are
                    // unsigned: on a falling ramp the difference would wrap to a huge number.
                    const double ramp =
                        Channel(from.rgb, shift) +
                        (static_cast<double>(Channel(at.rgb, shift)) - Channel(from.rgb, shift)) *
                            t;
                    EXPECT_LE(std::abs(Channel(table[entry], shift) - ramp), 1.0)
                        << c.name << " " << entry;
                }
                EXPECT_EQ(table[entry] >> 24, 0xFFU);
            }
        }
    }
}

TEST(PalettesTest, RadarGlowsTopEntriesStandApart) {
    // Entries 253 to 255 jump to red, yellow and green instead of continuing the ramp, which is
    // why the breakpoint list for this palette ends at 252.
    const PaletteTable& glow = Palette(3);
    EXPECT_EQ(glow[253], 0xFFFF0000U);
    EXPECT_EQ(glow[254], 0xFFFFFF00U);
    EXPECT_EQ(glow[255], 0xFF00FF00U);
}

TEST(PalettesTest, AnyOtherIndexSelectsSpectraVue) {
    for (const int index : {-1, 5, 7, 1000}) {
        // Comparing addresses shows that the very same table is returned, not an equal copy.
        EXPECT_EQ(&Palette(index), &Palette(kDefaultPalette)) << index;
        EXPECT_EQ(std::string(PaletteName(index)), "SpectraVue");
    }
}

}  // namespace
}  // namespace kestrel
