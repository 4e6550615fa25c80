/*
 * Maps picker points to cell numbers and cells to grid sizes; highlight and caption both go
 * through GridOfCell, so an invalid hot cell counts as none.
 */
#include "display/LayoutPickerCells.h"

#include "core/Format.h"

namespace kestrel {

std::optional<PickerGrid> GridOfCell(int cell) {
    if (cell < 0 || cell >= kPickerCellCount) {
        return std::nullopt;
    }
    return PickerGrid{cell / kPickerColumns + 1, cell % kPickerColumns + 1};
}

std::optional<int> CellAtPoint(int x, int y) {
    const int cellsY = y - kPickerCaptionHeight;
    // Tested before dividing, since -5 / 40 truncates to 0 and would hit the first column. Point
    // (85, 70) gives column 2, row 1, cell 7.
    if (x < 0 || cellsY < 0) {
        return std::nullopt;
    }
    const int column = x / kPickerCellSize;
    const int row = cellsY / kPickerCellSize;
    if (column >= kPickerColumns || row >= kPickerRows) {
        return std::nullopt;
    }
    return row * kPickerColumns + column;
}

bool IsCellHighlighted(int cell, std::optional<int> hotCell) {
    const std::optional<PickerGrid> hot = hotCell ? GridOfCell(*hotCell) : std::nullopt;
    const std::optional<PickerGrid> grid = GridOfCell(cell);
    // Hot cell 7 is 2 rows by 3 columns, so cells 0, 1, 2, 5, 6 and 7 light up.
    return hot && grid && grid->columns <= hot->columns && grid->rows <= hot->rows;
}

std::string PickerCaption(std::optional<int> hotCell) {
    const std::optional<PickerGrid> hot = hotCell ? GridOfCell(*hotCell) : std::nullopt;
    if (!hot) {
        return "Channel Layout";
    }
    const int count = hot->rows * hot->columns;
    return StrFormat("%ix%i = %i Channel%s", hot->rows, hot->columns, count, count == 1 ? "" : "s");
}

}  // namespace kestrel
