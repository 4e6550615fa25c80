/*
 * Keeps a running average of spectrum frames and turns it into trace points, and plans the dB grid
 * drawn behind them. AddFrame updates the average and tells the caller whether to draw; BuildTrace
 * then reduces the average to column maxima and scales them to pixels. The two share the average
 * and a cached column map, which holds for one bin count and one width. The grid functions are
 * independent of the model and use the same 160 dB range.
 */
#include "display/SpectrumModel.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/Format.h"
#include "display/BinColumns.h"

namespace kestrel {
namespace {

constexpr int kRangeDb = 160;
constexpr int kGridLines = kRangeDb / 10;

}  // namespace

// The epoch of a steady clock is arbitrary, so these values serve only for differences. Changes of
// the system time do not disturb the draw interval.
std::int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

CSpectrumModel::CSpectrumModel(MonotonicClock clock) : m_clock(std::move(clock)) {}

bool CSpectrumModel::AddFrame(std::span<const float> values, int width) {
    if (values.empty()) {
        return false;
    }
    const auto factor = static_cast<float>(m_dAverage);
    if (values.size() != m_average.size()) {
        // A new bin count restarts the average; the first frame shows unaveraged.
        m_average.resize(values.size());
        // The average is held multiplied by m_dAverage, and BuildTrace divides it out again.
        // Scaling the first frame the same way makes it show at its own level.
        std::transform(values.begin(), values.end(), m_average.begin(),
                       [factor](float v) { return v * factor; });
        m_lastDrawnMs.reset();
        // The column map depends on the bin count as well as the width, so an unchanged width must
        // not keep the old one.
        m_nColumnWidth = -1;
    } else {
        AccumulateAverage(m_average, values, 1.0F - 1.0F / factor);
    }
    if (width <= 0) {
        return false;
    }
    const std::int64_t now = m_clock();
    // The frame has already entered the average here, so a frame that is not drawn still shapes
    // the next trace. After a draw at 1000 ms, a frame at 1199 is held back and one at 1200 is
    // drawn.
    if (m_lastDrawnMs && now - *m_lastDrawnMs < kDrawIntervalMs) {
        return false;
    }
    m_lastDrawnMs = now;
    return true;
}

// An empty average differs in size from the next frame that has values, which sends AddFrame
// through its restart branch.
void CSpectrumModel::RestartAverage() {
    m_average.clear();  // keeps its room: the next frame refills it without allocating
    m_lastDrawnMs.reset();
}

// Ten bins on a width of 4 give the bounds 0, 5, 10: two pairs of five bins. Pair q covers the
// bins from m_bounds[q] up to but not including m_bounds[q + 1].
void CSpectrumModel::RebuildColumns(int width) {
    // Bin i goes to column floor(i W / N) rounded down to even: pair q takes the bins with
    // 2q <= i W / N < 2q + 2, from ceil(2q N / W).
    const auto bins = static_cast<std::uint64_t>(m_average.size());
    const auto w = static_cast<std::uint64_t>(width);
    const std::uint64_t pairs = (w + 1) / 2;
    m_bounds.resize(pairs + 1);
    for (std::uint64_t q = 0; q <= pairs; ++q) {
        const std::uint64_t first = (2 * q * bins + w - 1) / w;
        // With an odd width the last pair reaches past the picture: ten bins on width 5 would end
        // at 12, so the bound is held at 10.
        m_bounds[q] = static_cast<std::uint32_t>(std::min(first, bins));
    }
    m_maxima.resize(pairs);
    m_points.reserve(pairs);
    m_nColumnWidth = width;
}

// The returned reference is to the model's own buffer, the one LastTrace shows, and the next call
// overwrites it.
const std::vector<TracePoint>& CSpectrumModel::BuildTrace(int width, int height) {
    m_points.clear();
    if (width <= 0 || m_average.empty()) {
        return m_points;
    }
    if (width != m_nColumnWidth) {
        RebuildColumns(width);
    }
    ColumnMaxima(m_average, m_bounds, m_maxima);
    const double toDb = 1.0 / (m_dAverage * kUnitsPerDb);
    const double h = height;
    for (std::size_t q = 0; q < m_maxima.size(); ++q) {
        const std::uint32_t count = m_bounds[q + 1] - m_bounds[q];
        // When the picture is wide compared with the bin count, some pairs hold no bin. They give
        // no point, so x may advance by more than 2 between points.
        if (count == 0) {
            continue;
        }
        double level = m_maxima[q] * toDb;
        // Columns of fewer than four bins are held at the floor of the scale, while wider ones may
        // fall below it and leave the picture.
        if (count < 4) {
            level = std::max(level, 0.0);
        }
        // Clamped before conversion: levels far below the floor, or far above full scale,
        // still fall just off the picture.
        const double y = std::clamp(h - h * 0.00625 * level, -1.0, h + 1.0);
        m_points.push_back({static_cast<int>(2 * q), static_cast<int>(y)});
    }
    return m_points;
}

// A height of 400 gives a = 15, so the 10-dB font is 15 pixels and the 5-dB font min(14, 13) = 13.
// The outer limits keep tiny panes from yielding negative sizes.
GridFonts PlanGridFonts(int height, int titleHeight) {
    const float a = static_cast<float>(height) * 6.0F / kRangeDb;
    GridFonts fonts;
    fonts.tenDbPixels = std::max(0, static_cast<int>(std::ceil(a)));
    fonts.fiveDbPixels = std::max(
        0, std::min(static_cast<int>(std::ceil(0.9F * a)), static_cast<int>(std::ceil(a)) - 2));
    fonts.titlePixels = std::max(0, static_cast<int>(std::ceil(0.08 * titleHeight)));
    return fonts;
}

std::vector<GridLine> PlanGrid(int width, int height, int labelHeight) {
    std::vector<GridLine> lines;
    if (height <= 40 || width <= 100) {
        return lines;
    }
    const float pixelsPer10Db = static_cast<float>(height) / kGridLines;
    // The ratio says how many label heights fit into 10 dB. At height 320 and label height 10 it
    // is 2.0: the 5-dB lines appear, but dashed and without labels. An unmeasured label height of
    // 0 leaves only the 10-dB lines.
    const float ratio = labelHeight > 0 ? pixelsPer10Db / static_cast<float>(labelHeight) : 0.0F;
    const bool all5 = ratio >= 2.5F;
    const bool lines5 = ratio >= 1.5F;
    // The loop runs from 5 to 155, so no line falls on the top or bottom edge.
    for (int d = 5; d <= 10 * kGridLines - 5; d += 5) {
        GridLine line;
        line.dB = d;
        line.y = static_cast<int>(std::floor(d * height / (kGridLines * 10.0)));
        line.tenDb = d % 10 == 0;
        line.dashed = !line.tenDb && !all5;
        line.line = line.tenDb || lines5;
        line.labels = line.tenDb || all5;
        lines.push_back(line);
    }
    return lines;
}

std::string GridLabelText(int dB) {
    return StrFormat("-%d dBm", dB);
}

}  // namespace kestrel
