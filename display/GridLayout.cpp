/*
 * Brings stored row and column counts into range and divides a client area into equal cells
 * numbered row by row.
 */
#include "display/GridLayout.h"

#include <algorithm>

namespace kestrel {

int ClampDecoderRows(int rows) {
    return std::clamp(rows, 1, kMaxDecoderRows);
}

int ClampDecoderColumns(int columns) {
    return std::clamp(columns, 1, kMaxDecoderColumns);
}

GridCells ComputeGridCells(int width, int height, int rows, int columns) {
    GridCells grid;
    // One gap more than there are columns. Width 800 with 3 columns gives (800 - 16) / 3 = 261;
    // the odd pixel stays at the right. Zero columns would divide by zero.
    const int cellWidth = (width - (columns * kGridGap + kGridGap)) / columns;
    const int cellHeight = (height - (rows * kGridGap + kGridGap)) / rows;
    if (cellWidth < 2 || cellHeight < 2) {
        return grid;
    }
    grid.count = rows * columns;
    for (int i = 0; i < grid.count; ++i) {
        grid.cells[static_cast<std::size_t>(i)] = {
            (i % columns) * (cellWidth + kGridGap) + kGridGap,
            (i / columns) * (cellHeight + kGridGap) + kGridGap, cellWidth, cellHeight};
    }
    return grid;
}

}  // namespace kestrel
