#include "shell/MonitorLayout.h"

#include <gtest/gtest.h>

#include <utility>

namespace kestrel {
namespace {

constexpr ScreenRect kLeft{0, 0, 1920, 1080};
constexpr ScreenRect kRight{1920, 0, 3840, 1200};

TEST(MonitorLayout, MonitorsAreListedByLeftEdgeKeepingTheSystemOrderAmongEquals) {
    // The right monitor enumerated first: the left one becomes -1-, the right one -2-.
    EXPECT_EQ(ListMonitors({kRight, kLeft}), (std::vector<ScreenRect>{kLeft, kRight}));
    // Two stacked monitors with one left edge keep the system's order, above or below first.
    const ScreenRect below{0, 1080, 1920, 2160};
    EXPECT_EQ(ListMonitors({below, kRight, kLeft}),
              (std::vector<ScreenRect>{below, kLeft, kRight}));
    EXPECT_EQ(ListMonitors({kLeft, kRight, below}),
              (std::vector<ScreenRect>{kLeft, below, kRight}));
    const ScreenRect negative{-1280, 0, 0, 1024};
    EXPECT_EQ(ListMonitors({kLeft, negative}), (std::vector<ScreenRect>{negative, kLeft}));
    EXPECT_TRUE(ListMonitors({}).empty());
}

TEST(MonitorLayout, ASavedRectangleIsRestoredOnlyWhereItOverlapsAMonitor) {
    const std::vector<ScreenRect> monitors{kLeft, kRight};
    struct Case {
        ScreenRect saved;
        int monitor = -1;
    };
    const Case cases[] = {
        {{100, 100, 900, 700}, 0},     {{2000, 100, 2800, 700}, 1},
        {{1800, 100, 2600, 700}, 0},    // across the boundary: the first one met decides
        {{-799, -599, 1, 1}, 0},        // one pixel over the top left corner
        {{3839, 1199, 4639, 1799}, 1},  // one pixel over the bottom right corner
        {{-800, -600, 0, 0}, -1},       // touching the corner: no area in common
        {{-800, 100, 0, 700}, -1},      // touching the left edge
        {{3840, 100, 4640, 700}, -1},   // touching the right edge
        {{100, 1080, 900, 1680}, -1},   // under the left monitor, which is lower
        {{100, 1079, 900, 1680}, 0},   {{0, 0, 0, 0}, -1},  // nothing saved yet
        {{500, 500, 400, 400}, -1},                         // inside out
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FirstMonitorMet(c.saved, monitors), c.monitor)
            << c.saved.left << "," << c.saved.top << "," << c.saved.right << "," << c.saved.bottom;
    }
    EXPECT_EQ(FirstMonitorMet({100, 100, 900, 700}, {}), -1);
}

// The settings file may hold any numbers: only a size a window can take is restored.
TEST(MonitorLayout, OnlyASizeAWindowCanTakeIsRestored) {
    constexpr int kMax = static_cast<int>(kMaxWindowSide);
    const std::pair<ScreenRect, bool> cases[] = {
        {{100, 100, 900, 700}, true},
        {{0, 0, 0, 0}, false},                             // nothing saved yet
        {{500, 500, 400, 400}, false},                     // inside out
        {{0, 0, kMax, kMax}, true},                        // the largest
        {{0, 0, kMax + 1, 600}, false},                    // wider than any window
        {{-2147483647 - 1, 0, 2147483647, 600}, false},    // width beyond an int
        {{100, -2147483647 - 1, 900, 2147483647}, false},  // height beyond an int
    };
    for (const auto& [rect, restorable] : cases) {
        EXPECT_EQ(IsRestorableSize(rect), restorable)
            << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    }
}

TEST(MonitorLayout, AMonitorIsCheckedWhenTheMaximisedWindowsCentreLiesOnIt) {
    const std::vector<ScreenRect> monitors{kLeft, kRight};
    struct Case {
        unsigned id = 0;
        bool maximised = false;
        ScreenRect window;
        bool checked = false;
    };
    const Case cases[] = {
        {5020, true, kLeft, true},
        {5021, true, kLeft, false},
        {5021, true, kRight, true},
        {5020, false, kLeft, false},  // not maximised
        // The centre exactly on the boundary belongs to the right monitor.
        {5020, true, {0, 0, 3840, 1080}, false},
        {5021, true, {0, 0, 3840, 1080}, true},
        // One pixel less: the truncated centre 1919 is still on the left one.
        {5020, true, {0, 0, 3839, 1080}, true},
        {5021, true, {0, 0, 3839, 1080}, false},
        // The centre under the left monitor's bottom edge lies on neither.
        {5020, true, {0, 1000, 1920, 1200}, false},
        {5022, true, kRight, false},  // no third monitor
        {5019, true, kLeft, false},   // not a monitor command
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsMonitorCommandChecked(c.id, c.maximised, c.window, monitors), c.checked)
            << c.id << " " << c.window.left << "," << c.window.right;
    }
}

TEST(MonitorLayout, CommandsNameListedMonitorsOnly) {
    EXPECT_EQ(MonitorOfCommand(5020, 2), 0);
    EXPECT_EQ(MonitorOfCommand(5021, 2), 1);
    EXPECT_EQ(MonitorOfCommand(5022, 2), -1);  // a monitor removed since the start
    EXPECT_EQ(MonitorOfCommand(5039, 30), 19);
    EXPECT_EQ(MonitorOfCommand(5040, 30), -1);
    EXPECT_EQ(MonitorOfCommand(5019, 30), -1);
    EXPECT_EQ(MonitorOfCommand(5020, 0), -1);
}

TEST(MonitorLayout, AWindowGoesFullScreenOnTheMonitorItSharesMostWith) {
    const std::vector<ScreenRect> monitors{kLeft, kRight};
    EXPECT_EQ(MonitorOfWindow({1000, 0, 2000, 800}, monitors), 0);
    EXPECT_EQ(MonitorOfWindow({1800, 0, 2800, 800}, monitors), 1);
    EXPECT_EQ(MonitorOfWindow({-500, -500, 0, 0}, monitors), -1);
}

TEST(MonitorLayout, TheStartUpDescribesMonitorsAndTheSavedPlacement) {
    const auto lines = DescribePlacement({kLeft, kRight}, 24, {10, 20, 810, 620}, true);
    ASSERT_EQ(lines.size(), 11U);
    EXPECT_EQ(lines[0].source, "Monitors");
    EXPECT_EQ(lines[0].text, "Enumerating...");
    const char* const expected[] = {
        "Monitor count     = 2",
        "Colour resolution = 24 bit",
        "Defaults: Zoomed .......: Yes",
        "          Rect.left ....: 10",
        "          Rect.right ...: 810",
        "          Rect.top  ....: 20",
        "          Rect.bottom ..: 620",
        "Monitor 0, resolution 1920 x 1080, rect = 0, 0, 1920, 1080",
        "Monitor 1, resolution 1920 x 1200, rect = 1920, 0, 3840, 1200",
        "",
    };
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].source, "");
        EXPECT_EQ(lines[i].text, expected[i - 1]);
    }
    EXPECT_EQ(DescribePlacement({}, 32, {}, false)[3].text, "Defaults: Zoomed .......: No");
}

}  // namespace
}  // namespace kestrel
