// The grid's cells, a pane's inside, and where a click over a pane tunes to.
#include <gtest/gtest.h>

#include "display/DecoderPaneLayout.h"
#include "display/GridLayout.h"

namespace kestrel {
namespace {

TEST(GridLayoutTest, OneRowOfThreeIn604x300) {
    // Gaps of 4 pixels surround the cells: (604 - 4 * 4) / 3 = 196 wide and 300 - 2 * 4 = 292
    // high. Neighbours therefore start 196 + 4 = 200 pixels apart.
    const GridCells grid = ComputeGridCells(604, 300, 1, 3);
    ASSERT_EQ(grid.count, 3);
    EXPECT_EQ(grid.cells[0], (PaneRect{4, 4, 196, 292}));
    EXPECT_EQ(grid.cells[1], (PaneRect{204, 4, 196, 292}));
    EXPECT_EQ(grid.cells[2], (PaneRect{404, 4, 196, 292}));
}

TEST(GridLayoutTest, FullGridFillsRowByRow) {
    const GridCells grid = ComputeGridCells(1920, 1080, 3, 5);
    ASSERT_EQ(grid.count, 15);
    // (1920 - 24) / 5 = 379, (1080 - 16) / 3 = 354
    EXPECT_EQ(grid.cells[6], (PaneRect{4 + 383, 4 + 358, 379, 354}));
    // The index is row * 5 + column, so 14 is row 2, column 4, and 6 above is row 1, column 1. The
    // division drops a remainder: the last cell ends at 1536 + 379 = 1915, leaving 5 pixels at the
    // right instead of 4.
    EXPECT_EQ(grid.cells[14], (PaneRect{4 + 4 * 383, 4 + 2 * 358, 379, 354}));
}

TEST(GridLayoutTest, CellsUnderTwoPixelsPlaceNoPane) {
    struct Case {
        int width, height, rows, columns, count;
    };
    // A cell needs at least 2 pixels each way, or the whole grid reports no cells. With three
    // columns, width 22 gives (22 - 16) / 3 = 2, and with one row, height 10 gives 10 - 8 = 2.
    const Case cases[] = {
        {16, 10, 1, 3, 0},  // (16 - 16) / 3 = 0
        {17, 10, 1, 3, 0},  // 1 px wide
        {22, 10, 1, 3, 3},  // exactly 2 x 2
        {22, 9, 1, 3, 0},   // 1 px high
        {0, 0, 1, 1, 0},   {-50, 300, 1, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComputeGridCells(c.width, c.height, c.rows, c.columns).count, c.count)
            << c.width << "x" << c.height;
    }
}

TEST(GridLayoutTest, StoredRowsAndColumnsAreClamped) {
    // Pairs of the stored value and the one used: rows stay within 1 to 3, columns within 1 to 5.
    const int rows[][2] = {{0, 1}, {-7, 1}, {1, 1}, {3, 3}, {4, 3}, {1000, 3}};
    for (const auto& [stored, used] : rows) {
        EXPECT_EQ(ClampDecoderRows(stored), used) << stored;
    }
    const int columns[][2] = {{0, 1}, {5, 5}, {6, 5}, {9, 5}, {2, 2}};
    for (const auto& [stored, used] : columns) {
        EXPECT_EQ(ClampDecoderColumns(stored), used) << stored;
    }
}

TEST(DecoderPaneLayoutTest, SplitsByRatioInsideTheBorder) {
    // The border takes one pixel per side and the two strips 24 each, so 300 - 2 - 48 = 250 pixels
    // are shared. Ratio 3 halves them.
    const DecoderPaneRects half = ComputeDecoderPaneRects(302, 300, 3);
    EXPECT_EQ(half.header, (PaneRect{1, 1, 300, 24}));
    EXPECT_EQ(half.scale, (PaneRect{1, 275, 300, 24}));
    EXPECT_EQ(half.sharedHeight, 250);
    EXPECT_EQ(half.spectrum, (PaneRect{1, 25, 300, 125}));
    EXPECT_EQ(half.waterfall, (PaneRect{1, 150, 300, 125}));
    EXPECT_TRUE(half.showWaterfall);

    const DecoderPaneRects scope = ComputeDecoderPaneRects(302, 300, 0);
    EXPECT_EQ(scope.spectrum, (PaneRect{1, 25, 300, 250}));
    EXPECT_FALSE(scope.showWaterfall);

    // The spectrum's share is rounded down: 3/4, 2/3, 1/3 and 1/4 of 250 for ratios 1, 2, 4 and 5.
    // Ratios outside the known ones, 9 and -1 here, act like 1. The sum check makes sure the
    // waterfall receives the rounded-off pixel.
    const int spectrumByRatio[][2] = {{1, 187}, {2, 166}, {4, 83}, {5, 62}, {9, 187}, {-1, 187}};
    for (const auto& [ratio, spectrum] : spectrumByRatio) {
        const DecoderPaneRects rects = ComputeDecoderPaneRects(302, 300, ratio);
        EXPECT_EQ(rects.spectrum.height, spectrum) << ratio;
        EXPECT_EQ(rects.spectrum.height + rects.waterfall.height, 250) << ratio;
    }
}

TEST(DecoderPaneLayoutTest, SmallPanesStopAtZeroHeight) {
    // Border and strips use up 50 pixels, so 49 would leave -1 without the stop at zero. At 52 the
    // first 2 shared pixels appear.
    for (const int height : {49, 10, 0}) {
        const DecoderPaneRects rects = ComputeDecoderPaneRects(100, height, 3);
        EXPECT_EQ(rects.sharedHeight, 0) << height;
        EXPECT_EQ(rects.spectrum.height, 0) << height;
        EXPECT_EQ(rects.waterfall.height, 0) << height;
    }
    EXPECT_EQ(ComputeDecoderPaneRects(100, 52, 3).sharedHeight, 2);
}

TEST(DecoderPaneLayoutTest, ClickMapsAcrossTheShownBand) {
    struct Case {
        int x, width;
        std::uint32_t centre, span;
        std::optional<std::uint32_t> frequency;
    };
    // The left edge is centre - span / 2, and each pixel adds span / width. For x = 299 that is
    // 7044000 + 299 * 40 = 7055960.
    const Case cases[] = {
        {150, 300, 7050000, 12000, 7050000},
        {0, 300, 7050000, 12000, 7044000},
        {299, 300, 7050000, 12000, 7055960},
        {0, 300, 0, 0, std::nullopt},        // an empty pane: 0.5 Hz is below 1 Hz
        {0, 300, 1000, 4000, std::nullopt},  // below 0 Hz
        {150, 300, 1000, 4000, 1000},
        {299, 300, 4294967295U, 20000, std::nullopt},  // beyond 32 bits
        {10, 0, 7050000, 12000, std::nullopt},         // no width
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecoderClickFrequency(c.x, c.width, c.centre, c.span), c.frequency)
            << c.x << " of " << c.width << " at " << c.centre;
    }
}

}  // namespace
}  // namespace kestrel
