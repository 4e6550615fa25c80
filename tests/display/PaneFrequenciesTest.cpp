/*
 * Exercises the conversions between frequencies and pixels and the rule that decides what counts
 * as a click. A window is a low edge plus a span in Hz, and the conversions return an empty
 * optional when span or width leaves nothing to compute. The click cases replay mouse steps on a
 * new tracker and look only at the answer to the release.
 */
#include "display/PaneFrequencies.h"

#include <gtest/gtest.h>

#include "display/ClickTracker.h"

namespace kestrel {
namespace {

TEST(PaneFrequenciesTest, FrequencyToPixelRoundsHalfAPixelTowardZero) {
    struct Case {
        std::int64_t hz;
        int x;
    };
    // 300 pixels over 14 000 000 .. 14 004 000 Hz.
    const FrequencyWindow window{14000000, 4000};
    // Positions are (hz - low edge) * 300 / 4000 plus a half, then truncated. They are not clamped
    // to the pane: 10000 Hz above the edge gives 750.
    const Case cases[] = {
        {14000000, 0},   {13999990, 0},    // -0.75 + 0.5 truncates to 0
        {13999980, -1},                    // -1.5 + 0.5
        {14002000, 150}, {14004000, 300},  // the right edge is one past the last pixel
        {14010000, 750},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrequencyToX(c.hz, window, 300), c.x) << c.hz;
    }
    EXPECT_EQ(BandwidthToWidth(100, window, 300), 8);  // 7.5 + 0.5
}

TEST(PaneFrequenciesTest, ClickGivesTheFrequencyOrTheOffsetWithKHzLabels) {
    const FrequencyWindow window{14000000, 4000};
    EXPECT_EQ(FrequencyAtX(150, 300, window, false), 14002000);
    // With the flag set the result is the distance from the window's low edge: 150 * 4000 / 300 =
    // 2000.
    EXPECT_EQ(FrequencyAtX(150, 300, window, true), 2000);
    EXPECT_EQ(FrequencyAtX(0, 300, window, false), 14000000);
}

TEST(PaneFrequenciesTest, AWindowWithoutSpanHasNoPositions) {
    // The span is a divisor when pixels are computed, so 0 has to be caught; a negative span is
    // treated the same way.
    for (const std::int64_t span : {0, -4000}) {
        const FrequencyWindow window{14000000, span};
        EXPECT_FALSE(FrequencyToX(14000000, window, 300)) << span;
        EXPECT_FALSE(BandwidthToWidth(100, window, 300));
        EXPECT_FALSE(FrequencyAtX(150, 300, window, false));
        PaneFrequencies pane;
        pane.window = window;
        EXPECT_FALSE(pane.InsideWindow(14000000));
    }
    EXPECT_FALSE(FrequencyAtX(0, 0, FrequencyWindow{}, false));  // a pane without width
}

TEST(PaneFrequenciesTest, CentresAbove31BitsStayPositive) {
    // A 3 GHz console centre: the window of its scale and a click in the middle of it.
    const FrequencyWindow window{3000000000LL - 96000, 192000};
    EXPECT_EQ(FrequencyToX(3000000000LL, window, 1000), 500);
    EXPECT_EQ(FrequencyAtX(500, 1000, window, false), 3000000000LL);
    // Far outside the window the position stays a drawable number.
    const auto far = FrequencyToX(0, FrequencyWindow{4000000000LL, 1}, 1000);
    // The exact position would be about -4 * 10^12, too large for a 32-bit int, so the test asks
    // only for a value far to the left. The assertion stops the test before an empty optional is
    // dereferenced.
    ASSERT_TRUE(far);
    EXPECT_LT(*far, -1000000);
}

TEST(ClickTrackerTest, OnlyAPressAndReleaseWithoutLeavingIsAClick) {
    struct Step {
        enum Kind { kMoveIn, kMoveOut, kLeave, kPress } kind;
    };
    struct Case {
        const char* name;
        std::vector<Step::Kind> steps;
        bool releaseInside;
        bool click;
    };
    using K = Step::Kind;
    // A press arms the click, and moving out or leaving disarms it for good: coming back inside
    // does not arm it again. The release must also happen inside.
    const Case cases[] = {
        {"press and release", {K::kMoveIn, K::kPress}, true, true},
        {"release outside", {K::kMoveIn, K::kPress}, false, false},
        {"press, drag out, back, release",
         {K::kMoveIn, K::kPress, K::kMoveOut, K::kMoveIn},
         true,
         false},
        {"press, leave, back, release",
         {K::kMoveIn, K::kPress, K::kLeave, K::kMoveIn},
         true,
         false},
        {"no press", {K::kMoveIn}, true, false},
        {"press, move inside, release", {K::kMoveIn, K::kPress, K::kMoveIn}, true, true},
    };
    for (const Case& c : cases) {
        // A new tracker per case keeps a press from carrying over into the next one.
        CClickTracker tracker;
        for (const K step : c.steps) {
            switch (step) {
                case K::kMoveIn:
                    tracker.OnMove(true);
                    break;
                case K::kMoveOut:
                    tracker.OnMove(false);
                    break;
                case K::kLeave:
                    tracker.OnLeave();
                    break;
                case K::kPress:
                    tracker.OnPress();
                    break;
            }
        }
        EXPECT_EQ(tracker.OnRelease(c.releaseInside), c.click) << c.name;
    }
}

}  // namespace
}  // namespace kestrel
