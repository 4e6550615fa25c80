/*
 * Turns lines of spectrum values into rows of palette colours and keeps past lines for repainting.
 * AddLine reduces the bins to column maxima, derives a colour scale from the line's own mean and
 * maximum, stores the indices in the history and paints the row. Because the history holds palette
 * indices rather than colours, ReplayLine can paint old lines with the current palette and at
 * another width. The column bounds are cached between lines and are valid for one bin count only.
 * The background gradient and the passband geometry are separate helpers.
 */
#include "display/WaterfallModel.h"

#include <algorithm>
#include <cmath>

namespace kestrel {
namespace {

// Each channel is mixed on its own and truncated: 0 and 200 at weightB 0.25 give 50. The weight
// must lie within 0 .. 1 so that no channel spills into its neighbour. The result is opaque
// whatever alpha the inputs had.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, float weightB) {
    const float weightA = 1.0F - weightB;
    std::uint32_t colour = 0xFF000000U;
    for (const int shift : {16, 8, 0}) {
        const auto ca = static_cast<float>((a >> shift) & 0xFFU);
        const auto cb = static_cast<float>((b >> shift) & 0xFFU);
        colour |= static_cast<std::uint32_t>(ca * weightA + cb * weightB) << shift;
    }
    return colour;
}

}  // namespace

ColourScale MakeColourScale(const LineStats& stats) {
    const auto floor = static_cast<float>(stats.mean);
    // The factor just under 256 gives the indices nearly equal shares of the range: with mean 10
    // and maximum 20 the scale is 25.5999, so 15 becomes 127 and 20 becomes 255.
    return {floor, stats.max > floor ? 255.999F / (stats.max - floor) : 0.0F};
}

std::uint8_t ColourIndex(float value, const ColourScale& scale) {
    // With the maximum a hair above the mean the scale overflows: the product may be infinite,
    // or not a number at the mean itself, which takes entry 0. Written as selections so that
    // the loop over a line vectorises.
    const float index = (value - scale.floor) * scale.scale;
    const float positive = index > 0.0F ? index : 0.0F;
    return static_cast<std::uint8_t>(positive < 255.0F ? positive : 255.0F);
}

// The caller sizes indices to at least the length of values; nothing is checked here.
void ColourIndices(std::span<const float> values, const ColourScale& scale,
                   std::span<std::uint8_t> indices) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        indices[i] = ColourIndex(values[i], scale);
    }
}

// The lines form a ring with the oldest at m_nOldest. A reused line comes back with its old
// contents, so the caller must overwrite all of it, and must do so before the next Append, which
// may move the storage.
std::vector<std::uint8_t>& CWaterfallHistory::Append(std::size_t maxLines) {
    maxLines = std::clamp<std::size_t>(maxLines, 1, kMaxHistoryLines);
    if (m_lines.size() >= maxLines) {
        std::vector<std::uint8_t>& reused = m_lines[m_nOldest];
        // Taking the ring's real size rather than maxLines keeps the order right when the pane has
        // become lower than the history is long.
        m_nOldest = (m_nOldest + 1) % m_lines.size();
        return reused;
    }
    if (m_nOldest == 0) {
        return m_lines.emplace_back();
    }
    // The newest end sits just before the oldest line.
    auto& line = *m_lines.emplace(m_lines.begin() + static_cast<std::ptrdiff_t>(m_nOldest));
    ++m_nOldest;
    return line;
}

void CWaterfallHistory::Clear() {
    m_lines.clear();
    m_nOldest = 0;
}

// Counts the reserved capacity of the index data, without the vector objects themselves.
std::size_t CWaterfallHistory::Bytes() const {
    std::size_t bytes = 0;
    for (const auto& line : m_lines) {
        bytes += line.capacity();
    }
    return bytes;
}

void CWaterfallModel::ClearHistory() {
    m_history.Clear();
}

bool CWaterfallModel::AddLine(std::span<const float> values, std::size_t maxLines,
                              std::span<std::uint32_t> row) {
    if (values.empty()) {
        return false;
    }
    const auto bins = static_cast<std::uint32_t>(values.size());
    // Stored lines and column maps all refer to the old bin count. The history starts again, and
    // the emptied bounds make the code below rebuild them.
    if (bins != m_nBins) {
        m_nBins = bins;
        ClearHistory();
        m_rowBounds.clear();
        m_storeBounds.clear();
        m_twoColumns.Reset();
    }
    const auto width = static_cast<std::uint32_t>(row.size());
    // Columns of the row: one per pixel while pixels cover bins, else one per bin (blended).
    // With one bin per column the values are the columns: one scan gives the line's figures.
    const std::uint32_t columns = std::min(std::max(width, 1U), bins);
    const bool binColumns = columns == bins;
    // Two bounds describe a single column over all bins, which is enough when the scan is wanted
    // only for its statistics.
    const std::uint32_t boundsSize = binColumns ? 2 : columns + 1;
    // The size alone identifies the map, since a change of bin count has already emptied it.
    if (m_rowBounds.size() != boundsSize) {
        FloorColumnBounds(bins, boundsSize - 1, m_rowBounds);
        m_rowMaxima.resize(boundsSize - 1);
        // The two-column pass was configured from the old row bounds and has to be set up again.
        m_twoColumns.Reset();
    }
    // A line too long to store whole is kept as the maxima of its stored columns.
    const bool reduced = bins > kMaxStoredColumns;
    if (reduced && m_storeBounds.empty()) {
        FloorColumnBounds(bins, kMaxStoredColumns, m_storeBounds);
        m_storeMaxima.resize(kMaxStoredColumns);
    }
    LineStats stats;
    if (reduced && !binColumns) {
        // The row's and the stored line's columns from one pass over the bins.
        if (!m_twoColumns.Configured()) {
            m_twoColumns.Configure(m_rowBounds, m_storeBounds);
        }
        stats = m_twoColumns.Run(values, m_rowMaxima, m_storeMaxima);
    } else {
        stats = ColumnMaxima(values, m_rowBounds, m_rowMaxima);
        if (reduced) {
            ColumnMaxima(values, m_storeBounds, m_storeMaxima);
        }
    }
    const std::span<const float> columnValues =
        binColumns ? values : std::span<const float>(m_rowMaxima);
    const ColourScale scale = MakeColourScale(stats);
    m_indices.resize(columns);
    ColourIndices(columnValues, scale, m_indices);
    // The stored line uses the same scale as the row, so a replay keeps the line's colours. It is
    // stored before the width check, so a pane too narrow to draw still collects history.
    StoreLine(reduced ? std::span<const float>(m_storeMaxima) : values, scale, maxLines);
    if (width < kMinDrawWidth) {
        return false;
    }
    // Here there is exactly one column per pixel, so the indices can be read by pixel position.
    if (width <= bins) {
        const PaletteTable& palette = *m_pPalette;
        for (std::uint32_t p = 0; p < width; ++p) {
            row[p] = palette[m_indices[p]];
        }
    } else {
        RowFromIndices(m_indices, row);
    }
    return true;
}

void CWaterfallModel::StoreLine(std::span<const float> columns, const ColourScale& scale,
                                std::size_t maxLines) {
    std::vector<std::uint8_t>& line = m_history.Append(maxLines);
    // The sizes also match for a reduced line on a row of 4096 pixels. Both maps then split the
    // same bins into the same columns, so the copy is still right.
    if (m_indices.size() == columns.size()) {
        line.assign(m_indices.begin(), m_indices.end());  // the row's indices are the bins'
        return;
    }
    line.resize(columns.size());
    ColourIndices(columns, scale, line);
}

bool CWaterfallModel::ReplayLine(std::size_t age, std::span<std::uint32_t> row) {
    if (age >= m_history.Size() || row.size() < kMinDrawWidth) {
        return false;
    }
    RowFromIndices(m_history.Line(age), row);
    return true;
}

void CWaterfallModel::RowFromIndices(std::span<const std::uint8_t> indices,
                                     std::span<std::uint32_t> row) {
    const PaletteTable& palette = *m_pPalette;
    const auto count = static_cast<std::uint32_t>(indices.size());
    const auto width = static_cast<std::uint32_t>(row.size());
    if (count == 0) {
        return;
    }
    if (width <= count) {
        // A larger value never gets a smaller index, so the maximum of the indices stands for the
        // maximum of the values.
        FloorColumnBounds(count, width, m_indexBounds);
        for (std::uint32_t p = 0; p < width; ++p) {
            const auto first = indices.begin() + m_indexBounds[p];
            const auto last = indices.begin() + m_indexBounds[p + 1];
            row[p] = palette[*std::max_element(first, last)];
        }
        return;
    }
    // Stretched: the colours of neighbouring bins are blended, not their values.
    for (std::uint32_t p = 0; p < width; ++p) {
        // With 4 indices on 8 pixels, pixel 3 gives t = 1.5: an equal mix of entries 1 and 2.
        // Pixel 7 gives 3.5, where i1 is held at 3, so the last entry blends with itself.
        const double t = static_cast<double>(p) * count / width;
        const auto i0 = static_cast<std::uint32_t>(t);
        const std::uint32_t i1 = std::min(i0 + 1, count - 1);
        row[p] = Blend(palette[indices[i0]], palette[indices[i1]], static_cast<float>(t - i0));
    }
}

std::uint32_t BackgroundColour(const PaletteTable& palette, int y, int height) {
    constexpr double kGamma = 2.2;
    // Half a pixel is added to sample the middle of the row: a picture one pixel high gets the
    // halfway mix, not the top colour.
    const double t = height > 0 ? (y + 0.5) / height : 0.0;
    const std::uint32_t top = palette[9];
    const std::uint32_t bottom = palette[0];
    std::uint32_t colour = 0xFF000000U;
    for (const int shift : {16, 8, 0}) {
        const double a = std::pow(((top >> shift) & 0xFFU) / 255.0, kGamma);
        const double b = std::pow(((bottom >> shift) & 0xFFU) / 255.0, kGamma);
        // The channels are raised to the power 2.2 before mixing and brought back after it, so the
        // midpoint differs from the average of the two stored values.
        const double mixed = std::pow(a + (b - a) * t, 1.0 / kGamma);
        colour |= static_cast<std::uint32_t>(std::lround(mixed * 255.0)) << shift;
    }
    return colour;
}

// At width 800 a band of 100 pixels around 400 gives 350, 400, 450; around 780 its right edge
// stops at 799.
std::optional<PassbandBand> PassbandAt(std::int64_t hz, const PaneFrequencies& frequencies,
                                       int width) {
    const std::optional<int> centre = FrequencyToX(hz, frequencies.window, width);
    const std::optional<int> band = frequencies.BandwidthPixels(width);
    if (!centre || !band || width < 1) {
        return std::nullopt;
    }
    const int half = *band / 2;
    const int left = std::clamp(*centre - half, 0, width - 1);
    const int right = std::clamp(*centre + half, 0, width - 1);
    // The clamp turns a left edge beyond the picture into 0, so this one test covers both touching
    // and crossing the edge.
    if (left == 0) {
        return std::nullopt;
    }
    return PassbandBand{left, *centre, right};
}

}  // namespace kestrel
