#pragma once
// Where the channel grid's panes go: rows and columns within their limits, and the cells of a
// grid in a client area, 4 px apart and 4 px from each edge, filled row by row.
#include <array>

#include "display/PanelLayout.h"  // PaneRect

namespace kestrel {

inline constexpr int kMaxPanes = 15;
inline constexpr int kMaxDecoderRows = 3;
inline constexpr int kMaxDecoderColumns = 5;
inline constexpr int kGridGap = 4;

// A stored row or column count brought into 1 .. 3 rows and 1 .. 5 columns.
int ClampDecoderRows(int rows);
int ClampDecoderColumns(int columns);

struct GridCells {
    int count = 0;  // cells placed: rows x columns, or 0 when a cell would be under 2 x 2 px
    std::array<PaneRect, kMaxPanes> cells{};
};

// The cells of a rows x columns grid (already clamped) in a width x height client area.
GridCells ComputeGridCells(int width, int height, int rows, int columns);

}  // namespace kestrel
