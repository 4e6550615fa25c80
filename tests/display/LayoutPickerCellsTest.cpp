// The layout picker's cells, highlight and caption.
#include <gtest/gtest.h>

#include "display/LayoutPickerCells.h"

namespace kestrel {
namespace {

TEST(LayoutPickerCellsTest, CellsStandForGrids) {
    // Cells count row by row, five to a row: cell 7 is row 1, column 2, counted from 0, hence a
    // grid of 2 by 3.
    const int cases[][3] = {{0, 1, 1}, {4, 1, 5}, {5, 2, 1}, {7, 2, 3}, {9, 2, 5}, {14, 3, 5}};
    for (const auto& [cell, rows, columns] : cases) {
        EXPECT_EQ(GridOfCell(cell), (PickerGrid{rows, columns})) << cell;
    }
    EXPECT_EQ(GridOfCell(-1), std::nullopt);
    EXPECT_EQ(GridOfCell(15), std::nullopt);
}

TEST(LayoutPickerCellsTest, PointsMapToCellsBelowTheCaption) {
    EXPECT_EQ(kPickerCaptionHeight, 23);
    struct Case {
        int x, y;
        std::optional<int> cell;
    };
    // Cells are 40 pixels square and start below the caption. Point (100, 100) is column 100 / 40
    // = 2 and row (100 - 23) / 40 = 1, so cell 5 + 2 = 7. The ends at 200 and 143 are exclusive.
    // Negative x needs its own check, since -1 / 40 is 0 in integer division.
    const Case cases[] = {
        {0, 23, 0},
        {39, 62, 0},
        {40, 23, 1},
        {199, 23, 4},
        {0, 63, 5},
        {199, 142, 14},
        {100, 100, 7},
        {0, 22, std::nullopt},
        {200, 50, std::nullopt},
        {50, 143, std::nullopt},
        {-1, 50, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CellAtPoint(c.x, c.y), c.cell) << c.x << "," << c.y;
    }
}

TEST(LayoutPickerCellsTest, HoverHighlightsFromTheCornerAndNamesTheGrid) {
    std::vector<int> lit;
    for (int cell = 0; cell < kPickerCellCount; ++cell) {
        if (IsCellHighlighted(cell, 12)) {
            lit.push_back(cell);
        }
    }
    // Cell 12 is row 2, column 2, so the lit cells form a rectangle, not a run: 3, 4, 8 and 9 have
    // lower numbers but lie in columns further right.
    EXPECT_EQ(lit, (std::vector<int>{0, 1, 2, 5, 6, 7, 10, 11, 12}));
    EXPECT_EQ(PickerCaption(12), "3x3 = 9 Channels");
    EXPECT_EQ(PickerCaption(7), "2x3 = 6 Channels");
    EXPECT_EQ(PickerCaption(0), "1x1 = 1 Channel");
    EXPECT_EQ(PickerCaption(14), "3x5 = 15 Channels");
    EXPECT_EQ(PickerCaption(std::nullopt), "Channel Layout");
    for (int cell = 0; cell < kPickerCellCount; ++cell) {
        EXPECT_FALSE(IsCellHighlighted(cell, std::nullopt));
    }
}

}  // namespace
}  // namespace kestrel
