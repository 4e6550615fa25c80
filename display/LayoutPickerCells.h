#pragma once
// The layout picker's 15 cells, five to a row and three rows deep under a caption line: cell n
// stands for a grid of n / 5 + 1 rows and n % 5 + 1 columns. Hovering a cell highlights the
// cells from the top-left corner to it and the caption names the resulting grid.
#include <optional>
#include <string>

namespace kestrel {

inline constexpr int kPickerWidth = 200;
inline constexpr int kPickerHeight = 143;
inline constexpr int kPickerCellSize = 40;
inline constexpr int kPickerColumns = 5;
inline constexpr int kPickerRows = 3;
inline constexpr int kPickerCellCount = kPickerColumns * kPickerRows;
// The caption line above the cells takes what the cells leave of the height.
inline constexpr int kPickerCaptionHeight = kPickerHeight - kPickerRows * kPickerCellSize;

struct PickerGrid {
    int rows = 0;
    int columns = 0;
    bool operator==(const PickerGrid&) const = default;
};

// The grid a cell stands for; none for a number outside 0 .. 14.
std::optional<PickerGrid> GridOfCell(int cell);

// The cell under a point of the picker; none over the caption or outside the cells.
std::optional<int> CellAtPoint(int x, int y);

// Whether a cell is highlighted while the mouse is over the hot cell (none: no highlight).
bool IsCellHighlighted(int cell, std::optional<int> hotCell);

// "RxC = N Channels" for the hovered cell ("Channel" for one), else "Channel Layout".
std::string PickerCaption(std::optional<int> hotCell);

}  // namespace kestrel
