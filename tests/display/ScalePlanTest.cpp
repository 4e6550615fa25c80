/*
 * Tests how a frequency scale is planned: the steps between ticks and labels, the ticks
 * themselves, and the label texts and sizes. Window, pixel width and label width go into the plan;
 * the steps are chosen first, and the tick list follows from them. The expectations cover narrow
 * panes, spans near the 32-bit limit and windows with nothing to draw.
 */
#include "display/ScalePlan.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrel {
namespace {

TEST(ScalePlanTest, StepsFollowTheLabelWidthAndThePixelDensity) {
    struct Case {
        std::int64_t span;
        int width;
        int labelWidth;
        std::int64_t labelStep;
        std::int64_t tickStep;
    };
    // Here d is the span of four pixels: 4000 / 300 * 4 = 53.3. The tick step is at least d, which
    // gives 100. The label step keeps span / step within maxLabels: 1000 gives 4 labels, while 500
    // would give 8, more than 5.
    const Case cases[] = {
        {4000, 300, 30, 1000, 100},            // maxLabels 5, d = 53.3
        {2000000, 1000, 30, 200000, 10000},    // maxLabels 16, d = 8000
        {192000, 1920, 30, 10000, 500},        // maxLabels 32, d = 400
        {10000000, 1000, 30, 1000000, 50000},  // 500 kHz would give 20 > 16 labels
        {40000000, 1000, 30, 5000000, 500000},
        {100, 480, 30, 20, 1},  // d below 1: every hertz
    };
    for (const Case& c : cases) {
        const ScalePlan plan = PlanScale({0, c.span}, c.width, c.labelWidth);
        EXPECT_EQ(plan.labelStep, c.labelStep) << c.span;
        EXPECT_EQ(plan.tickStep, c.tickStep) << c.span;
    }
}

TEST(ScalePlanTest, TicksHaveThreeLengthsAndTheEdgesAreNeverLabelled) {
    // 4000 Hz on 300 pixels from 14 000 000: ticks every 100 Hz, labels every 1000 Hz.
    const ScalePlan plan = PlanScale({14000000, 4000}, 300, 30);
    // Both edges carry a tick: 4000 / 100 + 1 = 41. The edges are multiples of the label step too,
    // yet stay unlabelled.
    ASSERT_EQ(plan.ticks.size(), 41U);
    EXPECT_EQ(plan.ticks.front().hz, 14000000);
    EXPECT_EQ(plan.ticks.back().hz, 14004000);
    EXPECT_FALSE(plan.ticks.front().labelled);
    EXPECT_FALSE(plan.ticks.back().labelled);
    struct Expected {
        std::size_t index;
        int x;
        int length;
        bool labelled;
    };
    // Ticks lie 7.5 pixels apart, truncated, so tick 1 is at 7. Length does not depend on the
    // label: in these cases odd ticks get 2, every fourth gets 4 and the even ones between get 3.
    // Tick 10 is therefore labelled but shorter than tick 4.
    const Expected expected[] = {
        {1, 7, 2, false},  {2, 15, 3, false},  {4, 30, 4, false},
        {10, 75, 3, true}, {20, 150, 4, true}, {30, 225, 3, true},
    };
    for (const Expected& e : expected) {
        const ScaleTick& tick = plan.ticks[e.index];
        EXPECT_EQ(tick.x, e.x) << e.index;
        EXPECT_EQ(tick.length, e.length) << e.index;
        EXPECT_EQ(tick.labelled, e.labelled) << e.index;
    }
}

TEST(ScalePlanTest, TicksStartAtTheFirstMultipleAboveTheLowEdge) {
    // A 100 Hz pane 480 pixels wide at 14 MHz: ticks of 1 Hz from the low edge, not from 0.
    const ScalePlan narrow = PlanScale({14000050, 100}, 480, 30);
    EXPECT_EQ(narrow.ticks.size(), 101U);
    EXPECT_EQ(narrow.ticks.front().x, 0);
    // A window of 4.29 GHz: never more ticks than pixels.
    const ScalePlan wide = PlanScale({0, 4290000000LL}, 1000, 30);
    EXPECT_LE(wide.ticks.size(), 1001U);
    // The lower bound matters because all_of is true for an empty list, so a plan without ticks
    // would pass the check below.
    EXPECT_GT(wide.ticks.size(), 10U);
    EXPECT_TRUE(std::all_of(wide.ticks.begin(), wide.ticks.end(),
                            [](const ScaleTick& t) { return t.x >= 0 && t.x <= 1000; }));
}

TEST(ScalePlanTest, AWindowWithoutSpanOrWidthHasNoTicks) {
    // Span and width are tested one at a time, since either being 0 must be enough to give an
    // empty plan.
    EXPECT_TRUE(PlanScale({14000000, 0}, 300, 30).ticks.empty());
    EXPECT_TRUE(PlanScale({14000000, 4000}, 0, 30).ticks.empty());
}

TEST(ScalePlanTest, AThreeGigahertzCentreIsLabelledMidScale) {
    const FrequencyWindow window{3000000000LL - 96000, 192000};
    const ScalePlan plan = PlanScale(window, 1000, 30);
    const auto mid = std::find_if(plan.ticks.begin(), plan.ticks.end(),
                                  [](const ScaleTick& t) { return t.hz == 3000000000LL; });
    // Has to stop the test here: if no tick sits exactly on the centre, mid is the end iterator
    // and must not be dereferenced.
    ASSERT_NE(mid, plan.ticks.end());
    EXPECT_TRUE(mid->labelled);
    EXPECT_EQ(mid->x, 500);
    EXPECT_EQ(ScaleLabelText(mid->hz, plan.labelStep, true), "3.000.000");
}

TEST(ScalePlanTest, LabelTexts) {
    struct Case {
        std::int64_t hz;
        std::int64_t step;
        bool kHz;
        const char* text;
    };
    // In kHz style, steps below 1000 add a hundreds digit and drop the rest, so 14074550 ends in
    // ".5". The other style writes whole thousands with a k and otherwise groups digits with a
    // comma.
    const Case cases[] = {
        {14074000, 1000, true, "14.074"}, {14074500, 500, true, "14.074.5"},
        {14074550, 50, true, "14.074.5"}, {1500, 500, false, "1,500"},
        {2000, 1000, false, "2k"},        {500, 100, true, "0.5"},
        {-2000, 1000, true, "-2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScaleLabelText(c.hz, c.step, c.kHz), c.text) << c.hz;
    }
}

TEST(ScalePlanTest, FontAndLabelSizes) {
    EXPECT_EQ(ScaleFontPixels(24, 19), 100);  // (24 - 5) / 19 * 100
    // The result is truncated: (24 - 5) / 23 * 100 = 82.6 becomes 82.
    EXPECT_EQ(ScaleFontPixels(24, 23), 82);
    EXPECT_EQ(ScaleFontPixels(5, 19), 0);  // no room for text
    EXPECT_EQ(ScaleFontPixels(24, 0), 0);
    // Each label is allotted twice its width: 300 / (2 * 30) = 5. A label width of 0 still gives a
    // finite count.
    EXPECT_EQ(MaxScaleLabels(300, 30), 5);
    EXPECT_EQ(MaxScaleLabels(300, 0), 150);
}

}  // namespace
}  // namespace kestrel
