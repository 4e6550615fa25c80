#pragma once
// The waterfall pane without its pictures: how a line of values becomes a row of palette
// colours, the bounded history of lines that lets the picture be painted again after a palette
// change or a resize, the background gradient and the passband bands.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "display/BinColumns.h"
#include "display/Palettes.h"
#include "display/PaneFrequencies.h"

namespace kestrel {

// Values at or below the line's mean take entry 0, its maximum entry 255.
struct ColourScale {
    float floor = 0.0F;
    float scale = 0.0F;  // 0 when the maximum does not exceed the mean: the whole row is entry 0
};
ColourScale MakeColourScale(const LineStats& stats);
// truncate((v - floor) * scale), clamped to 0 .. 255 before it is converted.
std::uint8_t ColourIndex(float value, const ColourScale& scale);
void ColourIndices(std::span<const float> values, const ColourScale& scale,
                   std::span<std::uint8_t> indices);

// One stored line: the colour indices of its bins (they depend on the line, not on the
// palette), a byte each; a line of more than kMaxStoredColumns bins is kept reduced by maximum
// to that many columns.
inline constexpr std::uint32_t kMaxStoredColumns = 4096;
inline constexpr std::size_t kMaxHistoryLines = 300;

class CWaterfallHistory {
  public:
    // Keeps the line, dropping the oldest when maxLines or more are stored (maxLines is the
    // smaller of the pane's height and 300; a history never shrinks with its pane).
    std::vector<std::uint8_t>& Append(std::size_t maxLines);
    void Clear();
    std::size_t Size() const { return m_lines.size(); }
    // Oldest first.
    const std::vector<std::uint8_t>& Line(std::size_t age) const {
        return m_lines[(m_nOldest + age) % m_lines.size()];
    }
    std::size_t Bytes() const;

  private:
    std::vector<std::vector<std::uint8_t>> m_lines;
    std::size_t m_nOldest = 0;
};

class CWaterfallModel {
  public:
    static constexpr int kMinDrawWidth = 10;

    void SetPalette(int index) { m_pPalette = &Palette(index); }
    const PaletteTable& CurrentPalette() const { return *m_pPalette; }

    // Stores the line (unless it is empty) and, when row is at least kMinDrawWidth pixels wide,
    // writes its pixels into row from all its bins. A new bin count empties the history first.
    // Returns whether row was written.
    bool AddLine(std::span<const float> values, std::size_t maxLines, std::span<std::uint32_t> row);
    // Writes the stored line of that age (0 the oldest) into row.
    bool ReplayLine(std::size_t age, std::span<std::uint32_t> row);
    void ClearHistory();

    const CWaterfallHistory& History() const { return m_history; }
    std::uint32_t Bins() const { return m_nBins; }

  private:
    // Keeps the colour indices of the line's stored columns (its bins, or their maxima).
    void StoreLine(std::span<const float> columns, const ColourScale& scale, std::size_t maxLines);
    void RowFromIndices(std::span<const std::uint8_t> indices, std::span<std::uint32_t> row);

    const PaletteTable* m_pPalette = &Palette(kDefaultPalette);
    std::uint32_t m_nBins = 0;
    CWaterfallHistory m_history;
    // Scratch kept between lines: column bounds and maxima for the row and for the stored line.
    std::vector<std::uint32_t> m_rowBounds;
    std::vector<float> m_rowMaxima;
    std::vector<std::uint32_t> m_storeBounds;
    std::vector<float> m_storeMaxima;
    CTwoColumnPass m_twoColumns;
    std::vector<std::uint8_t> m_indices;
    std::vector<std::uint32_t> m_indexBounds;
};

// Row y of the background: a gradient from palette entry 9 at the top to entry 0 at the bottom,
// mixed in linear light.
std::uint32_t BackgroundColour(const PaletteTable& palette, int y, int height);

// The passband around a frequency: its left edge, centre and right edge in pixels, each clamped
// to the picture. A band whose left edge reaches the left edge of the picture is not drawn at all
// (nor is any band of a window without span).
struct PassbandBand {
    int left = 0;
    int centre = 0;
    int right = 0;
    bool operator==(const PassbandBand&) const = default;
};
std::optional<PassbandBand> PassbandAt(std::int64_t hz, const PaneFrequencies& frequencies,
                                       int width);
// A quarter of the way to white: 3 v / 4 + 64 for blue, green and red; alpha kept. All three
// channels at once (3 v / 4 = v / 2 + v / 4, plus one when both low bits are set; no channel
// can carry into the next), so the loop over a band vectorises.
inline std::uint32_t LightenPixel(std::uint32_t pixel) {
    const std::uint32_t half = (pixel >> 1) & 0x007F7F7FU;
    const std::uint32_t quarter = (pixel >> 2) & 0x003F3F3FU;
    const std::uint32_t roundUp = pixel & (pixel >> 1) & 0x00010101U;
    return (pixel & 0xFF000000U) | (half + quarter + roundUp + 0x00404040U);
}

}  // namespace kestrel
