/*
 * Answers questions about a window rectangle against a list of monitor rectangles and keeps no
 * state. A monitor's number is its position in the list passed in, so the list sorted by
 * ListMonitors has to be used throughout for numbers and command ids to agree. Overlap and the
 * choice of a window's monitor rest on the shared area, but the check mark goes by the window's
 * centre, so the two can name different monitors.
 */
#include "shell/MonitorLayout.h"

#include <algorithm>
#include <cstdint>

#include "core/Format.h"

namespace kestrel {
namespace {

// The shared area of two rectangles; 0 when they only touch or lie apart.
std::int64_t SharedArea(const ScreenRect& a, const ScreenRect& b) {
    // Widened before subtracting, so distant edges cannot wrap. Each side is tested by itself
    // below because two negative sides would multiply to a positive area.
    const std::int64_t width =
        static_cast<std::int64_t>(std::min(a.right, b.right)) - std::max(a.left, b.left);
    const std::int64_t height =
        static_cast<std::int64_t>(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

struct Point {
    std::int64_t x;
    std::int64_t y;
};

// Truncated halves of the sums, as a window's centre has always been taken here.
Point Centre(const ScreenRect& rect) {
    // Division truncates towards zero: edges -5 and 2 give -1, not -2.
    return {(static_cast<std::int64_t>(rect.left) + rect.right) / 2,
            (static_cast<std::int64_t>(rect.top) + rect.bottom) / 2};
}

bool Contains(const ScreenRect& rect, Point point) {
    // With the far edges excluded, a centre at x = 1920 belongs to the monitor that starts there
    // and not to the one that ends there.
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

}  // namespace

std::vector<ScreenRect> ListMonitors(std::vector<ScreenRect> systemOrder) {
    std::stable_sort(systemOrder.begin(), systemOrder.end(),
                     [](const ScreenRect& a, const ScreenRect& b) { return a.left < b.left; });
    return systemOrder;
}

bool Overlaps(const ScreenRect& a, const ScreenRect& b) {
    return SharedArea(a, b) > 0;
}

bool IsRestorableSize(const ScreenRect& rect) {
    // In 64 bits, edges of -2000000000 and 2000000000 give a width of 4000000000, which is refused
    // instead of wrapping to a plausible size.
    const std::int64_t width = static_cast<std::int64_t>(rect.right) - rect.left;
    const std::int64_t height = static_cast<std::int64_t>(rect.bottom) - rect.top;
    return width > 0 && height > 0 && width <= kMaxWindowSide && height <= kMaxWindowSide;
}

int FirstMonitorMet(const ScreenRect& rect, const std::vector<ScreenRect>& monitors) {
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (Overlaps(rect, monitors[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int MonitorOfWindow(const ScreenRect& rect, const std::vector<ScreenRect>& monitors) {
    int best = -1;
    std::int64_t bestArea = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const std::int64_t area = SharedArea(rect, monitors[i]);
        // Strictly greater, so a tie goes to the earlier monitor and a mere touch never counts.
        // Sharing 300 x 400 with monitor 0 and 500 x 400 with monitor 1 compares 120000 with
        // 200000 and gives 1.
        if (area > bestArea) {
            best = static_cast<int>(i);
            bestArea = area;
        }
    }
    return best;
}

int MonitorOfCommand(unsigned id, std::size_t monitorCount) {
    // The range is tested before the subtraction, which would wrap for a smaller unsigned id. Id
    // 5022 gives index 2 and so needs at least three monitors.
    if (id < MonitorCommand::kFirst || id > MonitorCommand::kLast) {
        return -1;
    }
    const unsigned index = id - MonitorCommand::kFirst;
    return index < monitorCount ? static_cast<int>(index) : -1;
}

bool IsMonitorCommandChecked(unsigned id, bool maximised, const ScreenRect& window,
                             const std::vector<ScreenRect>& monitors) {
    const int index = MonitorOfCommand(id, monitors.size());
    // The index test must stay ahead of the lookup, as -1 would become a huge position.
    return maximised && index >= 0 &&
           Contains(monitors[static_cast<std::size_t>(index)], Centre(window));
}

std::vector<PlacementLogLine> DescribePlacement(const std::vector<ScreenRect>& monitors,
                                                int colourBits, const ScreenRect& saved,
                                                bool zoomed) {
    std::vector<PlacementLogLine> lines;
    lines.push_back({"Monitors", "Enumerating..."});
    lines.push_back({"", StrFormat("Monitor count     = %d", static_cast<int>(monitors.size()))});
    lines.push_back({"", StrFormat("Colour resolution = %d bit", colourBits)});
    lines.push_back({"", StrFormat("Defaults: Zoomed .......: %s", zoomed ? "Yes" : "No")});
    lines.push_back({"", StrFormat("          Rect.left ....: %d", saved.left)});
    lines.push_back({"", StrFormat("          Rect.right ...: %d", saved.right)});
    lines.push_back({"", StrFormat("          Rect.top  ....: %d", saved.top)});
    lines.push_back({"", StrFormat("          Rect.bottom ..: %d", saved.bottom)});
    // Monitors are logged by position from 0, while the ribbon's buttons count from 1: "Monitor 0"
    // here is the button "-1-".
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const ScreenRect& m = monitors[i];
        lines.push_back({"", StrFormat("Monitor %d, resolution %d x %d, rect = %d, %d, %d, %d",
                                       static_cast<int>(i), m.right - m.left, m.bottom - m.top,
                                       m.left, m.top, m.right, m.bottom)});
    }
    lines.push_back({"", ""});
    return lines;
}

}  // namespace kestrel
