#pragma once
// Where the main window may go among the monitors: the order the monitors are listed in (and
// numbered on their buttons), whether a saved window rectangle still lies on one of them, which
// monitor a window is on, and the lines the start-up logs about them. Rectangles are in screen
// coordinates with the right and bottom edges exclusive.
#include <cstdint>
#include <string>
#include <vector>

#include "core/RegistryOptions.h"

namespace kestrel {

using ScreenRect = SettingsRect;

namespace MonitorCommand {
// One "Move to Monitor" command per listed monitor: the first id for monitor 0.
inline constexpr unsigned kFirst = 5020;
inline constexpr unsigned kLast = 5039;
}  // namespace MonitorCommand

// The monitors in listing order: by left edge, those with equal left edges in the system's
// order.
std::vector<ScreenRect> ListMonitors(std::vector<ScreenRect> systemOrder);

// True when the two rectangles share an area of positive width and height (touching edges do
// not count).
bool Overlaps(const ScreenRect& a, const ScreenRect& b);

// The largest side a window can have (the toolkit's limit).
constexpr std::int64_t kMaxWindowSide = (1 << 24) - 1;

// True when a saved rectangle has a size a window can take: positive and at most kMaxWindowSide
// each way. The settings file may hold anything.
bool IsRestorableSize(const ScreenRect& rect);

// The first monitor the rectangle overlaps, or -1.
int FirstMonitorMet(const ScreenRect& rect, const std::vector<ScreenRect>& monitors);

// The monitor the rectangle shares the largest area with, or -1 when it overlaps none.
int MonitorOfWindow(const ScreenRect& rect, const std::vector<ScreenRect>& monitors);

// The monitor a "Move to Monitor" command names, or -1 when the id is no such command or the
// monitor is not listed (any more).
int MonitorOfCommand(unsigned id, std::size_t monitorCount);

// A monitor's command is checked while the window is maximised with its centre on that monitor.
bool IsMonitorCommandChecked(unsigned id, bool maximised, const ScreenRect& window,
                             const std::vector<ScreenRect>& monitors);

// What the start-up logs about the monitors and the saved placement.
struct PlacementLogLine {
    std::string source;
    std::string text;
};
std::vector<PlacementLogLine> DescribePlacement(const std::vector<ScreenRect>& monitors,
                                                int colourBits, const ScreenRect& saved,
                                                bool zoomed);

}  // namespace kestrel
