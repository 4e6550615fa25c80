#pragma once
// The spectrum pane without its pictures: the running average of the frames, the throttle that
// lets a frame be drawn at most every 200 ms, the map of bins to the trace's columns, the trace
// itself, and the plan of the dB grid with its font sizes.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestrel {

// Display units of the spectrum: 0 at -160 dB, 255 at full scale.
inline constexpr float kUnitsPerDb = 1.59375F;

// Milliseconds of a monotonic clock; tests give their own.
using MonotonicClock = std::function<std::int64_t()>;
std::int64_t SteadyMilliseconds();

struct TracePoint {
    int x = 0;
    int y = 0;
    bool operator==(const TracePoint&) const = default;
};

class CSpectrumModel {
  public:
    static constexpr std::int64_t kDrawIntervalMs = 200;

    explicit CSpectrumModel(MonotonicClock clock = SteadyMilliseconds);

    // Averages one frame. Returns true when it is to be drawn now: the first frame of a bin
    // count, and then a frame at least 200 ms after the last drawn one. A frame of no values
    // changes nothing; a pane without width averages and never draws.
    bool AddFrame(std::span<const float> values, int width);
    // The next frame starts the average again, unaveraged, and is drawn at once (after frames
    // went by unseen, the old average says nothing about now).
    void RestartAverage();

    // The trace of the current average for a width x height picture: one point per even column
    // that holds bins, at the largest level of its bins (160 dB over the full height).
    const std::vector<TracePoint>& BuildTrace(int width, int height);
    const std::vector<TracePoint>& LastTrace() const { return m_points; }

    std::size_t Bins() const { return m_average.size(); }
    double AverageFactor() const { return m_dAverage; }

  private:
    void RebuildColumns(int width);

    MonotonicClock m_clock;
    double m_dAverage = 2.0;
    std::vector<float> m_average;
    std::optional<std::int64_t> m_lastDrawnMs;  // none: the next frame is drawn at once
    int m_nColumnWidth = -1;                    // width the column map was built for
    std::vector<std::uint32_t> m_bounds;        // column pairs: even column 2q is pair q
    std::vector<float> m_maxima;
    std::vector<TracePoint> m_points;
};

// The dB grid of a width x height spectrum between 0 dB at the top and -160 dB at the bottom.
struct GridFonts {
    int tenDbPixels = 0;   // ceil(H * 6 / 160)
    int fiveDbPixels = 0;  // min(ceil(0.9 a), ceil(a) - 2)
    int titlePixels = 0;   // ceil(0.08 * title height)
};
GridFonts PlanGridFonts(int height, int titleHeight);

struct GridLine {
    int dB = 0;  // below the top
    int y = 0;
    bool tenDb = false;   // drawn with the 10-dB font
    bool dashed = false;  // dash-dot-dot pen
    bool line = false;    // the horizontal line is drawn
    bool labels = false;  // "-%d dBm" at both ends
};
inline constexpr const char* kGridProbeText = "100dB";
// No grid on panes of 40 pixels or less high, or 100 or less wide. labelHeight is the height of
// "100dB" in the 10-dB font.
std::vector<GridLine> PlanGrid(int width, int height, int labelHeight);
std::string GridLabelText(int dB);

}  // namespace kestrel
