// The range slider's values, thumbs and drags, without a window.
#include <gtest/gtest.h>

#include <vector>

#include "controls/RangeSliderModel.h"

namespace kestrel {
namespace {

using Rect = CRangeSliderModel::Rect;

// Starts each test with values 200 and 2800 in a range of 0 to 4000 on a 250 by 18 slider, and
// records the part number of each report: 0 for the left thumb, 1 for the right, 2 for the bar.
class RangeSliderModelTest : public ::testing::Test {
  protected:
    RangeSliderModelTest() {
        m_slider.SetNotify([this](int part) { m_reports.push_back(part); });
        m_slider.SetSize(250, 18);
        m_slider.SetRange(200, 2800, 0, 4000);
        // Drops anything reported during setup, so a test counts only its own reports.
        m_reports.clear();
    }

    CRangeSliderModel m_slider;
    std::vector<int> m_reports;
};

// The two 15-px arrows leave 250 - 30 = 220 px for the values. 200 of 4000 falls at 11 px and 2800
// at 154 px; the right thumb is drawn one arrow width further on, at 169. The bar keeps a 1-px gap
// to each thumb.
TEST_F(RangeSliderModelTest, ThumbsAt250x18) {
    EXPECT_EQ(m_slider.ArrowWidth(), 15);
    EXPECT_EQ(m_slider.UsableWidth(), 220);
    EXPECT_EQ(m_slider.LeftThumb(), (Rect{11, 0, 26, 18}));
    EXPECT_EQ(m_slider.RightThumb(), (Rect{169, 0, 184, 18}));
    EXPECT_EQ(m_slider.Bar(), (Rect{27, 0, 168, 18}));
}

TEST_F(RangeSliderModelTest, SetRangeOrdersAndClampsReportingEachClamp) {
    // A right value below the left one is raised to it, and this reordering is not reported,
    // unlike a clamp to the limits.
    m_slider.SetRange(500, 300, 0, 4000);
    EXPECT_EQ(m_slider.Left(), 500);
    EXPECT_EQ(m_slider.Right(), 500);
    EXPECT_TRUE(m_reports.empty());

    m_slider.SetRange(-100, 4500, 0, 4000);
    EXPECT_EQ(m_slider.Left(), 0);
    EXPECT_EQ(m_slider.Right(), 4000);
    EXPECT_EQ(m_reports, (std::vector<int>{0, 1}));

    m_reports.clear();
    m_slider.SetRange(5000, 6000, 0, 4000);  // both above: right clamped, then left follows it
    EXPECT_EQ(m_slider.Left(), 4000);
    EXPECT_EQ(m_slider.Right(), 4000);
    EXPECT_EQ(m_reports, (std::vector<int>{1, 0}));
}

// Clamping happens only with a receiver set, so the order of SetNotify and SetRange matters to the
// values that are stored.
TEST_F(RangeSliderModelTest, WithoutAReceiverNothingIsClamped) {
    CRangeSliderModel slider;
    slider.SetRange(-100, 4500, 0, 4000);
    EXPECT_EQ(slider.Left(), -100);
    EXPECT_EQ(slider.Right(), 4500);
}

// With 220 px for 4000 units, 11 px are worth 200. A thumb stops at the other thumb or at the end
// of the range, and a dragged bar stops with its width of 2600 intact.
TEST_F(RangeSliderModelTest, DragsMoveTheirPartAndStayInRange) {
    struct Case {
        const char* what;
        int pressX;
        std::vector<int> moves;
        int left, right, part;
    };
    const Case cases[] = {
        // The left thumb's centre is 18; moving it by 11 px moves the value by 200.
        {"left thumb right", 18, {29}, 400, 2800, 0},
        {"left thumb past the right", 18, {240}, 2800, 2800, 0},
        {"left thumb past the start", 18, {-50}, 0, 2800, 0},
        {"right thumb left", 176, {165}, 200, 2600, 1},
        {"right thumb left of the left thumb", 176, {0}, 200, 200, 1},
        {"right thumb past the end", 176, {400}, 200, 4000, 1},
        {"right thumb back where it was", 176, {165, 176}, 200, 2800, 1},
        {"right thumb already at the end", 176, {400, 500}, 200, 4000, 0},
        {"bar against the left end keeps its width", 100, {-300}, 0, 2600, 2},
        {"bar against the right end keeps its width", 100, {900}, 1400, 4000, 2},
    };
    for (const Case& c : cases) {
        // Puts the thumbs back under the press points 18 and 176, which the previous row's drag
        // has moved them away from.
        m_slider.SetRange(200, 2800, 0, 4000);
        m_reports.clear();
        ASSERT_TRUE(m_slider.Press(c.pressX, 9)) << c.what;
        for (const int x : c.moves) {
            EXPECT_TRUE(m_slider.Move(x)) << c.what;
        }
        m_slider.Release();
        EXPECT_EQ(m_slider.Left(), c.left) << c.what;
        EXPECT_EQ(m_slider.Right(), c.right) << c.what;
        // No pause elapses in these drags, so the one report comes at the release, however many
        // moves there were.
        EXPECT_EQ(m_reports, (std::vector<int>{c.part})) << c.what;
        EXPECT_FALSE(m_slider.IsTracking()) << c.what;
    }
}

// The lock does not refuse the press: the drag runs and is reported as part 2, but both values
// stay.
TEST_F(RangeSliderModelTest, LockedBarReportsWithoutMoving) {
    m_slider.SetLockRange(true);
    ASSERT_TRUE(m_slider.Press(100, 9));
    m_slider.Move(300);
    m_slider.Release();
    EXPECT_EQ(m_slider.Left(), 200);
    EXPECT_EQ(m_slider.Right(), 2800);
    EXPECT_EQ(m_reports, (std::vector<int>{2}));
}

// Moves alone report nothing; they are gathered until the pause elapses or the button is released.
// Here that gives one report for the move to 20 and one for the two moves after it.
TEST_F(RangeSliderModelTest, ReportsAtEachPauseAndAtRelease) {
    ASSERT_TRUE(m_slider.Press(18, 9));
    m_slider.Move(20);
    m_slider.PauseElapsed();
    m_slider.Move(25);
    m_slider.Move(30);
    m_slider.Release();
    EXPECT_EQ(m_reports, (std::vector<int>{0, 0}));
    m_slider.Release();  // no drag: nothing
    EXPECT_EQ(m_reports.size(), 2U);
    // A click on a thumb without a move reports the part of the previous drag.
    ASSERT_TRUE(m_slider.Press(176, 9));
    m_slider.Release();
    EXPECT_EQ(m_reports, (std::vector<int>{0, 0, 0}));
}

TEST_F(RangeSliderModelTest, PressesOutsideThePartsStartNothing) {
    EXPECT_FALSE(m_slider.Press(5, 9));    // left of the left thumb
    EXPECT_FALSE(m_slider.Press(26, 9));   // the 1-px gap after the left thumb
    EXPECT_FALSE(m_slider.Press(200, 9));  // right of the right thumb
    EXPECT_FALSE(m_slider.Move(100));
    EXPECT_TRUE(m_reports.empty());
}

// Covers a range with equal limits, one with its limits reversed, and widths that leave no room
// between the arrows: 30 - 2 * 15 = 0. The thumbs then sit side by side from 0, and neither
// presses nor moves have an effect.
TEST_F(RangeSliderModelTest, EmptyRangeOrNarrowControlSitsAtTheLeft) {
    struct Case {
        int width, min, max;
    };
    const Case cases[] = {{250, 100, 100}, {250, 100, 50}, {30, 0, 4000}, {0, 0, 4000}};
    for (const Case& c : cases) {
        CRangeSliderModel slider;
        std::vector<int> reports;
        slider.SetSize(c.width, 18);
        slider.SetRange(c.min, c.min, c.min, c.max);
        // Set after the range on purpose: with limits 100 and 50 a receiver present earlier would
        // bring clamping into play.
        slider.SetNotify([&reports](int part) { reports.push_back(part); });
        EXPECT_FALSE(slider.IsUsable());
        EXPECT_EQ(slider.LeftThumb().left, 0);
        EXPECT_EQ(slider.RightThumb().left, slider.ArrowWidth());
        EXPECT_FALSE(slider.Press(5, 9));
        EXPECT_FALSE(slider.Move(100));
        slider.Release();
        EXPECT_TRUE(reports.empty());
    }
}

TEST_F(RangeSliderModelTest, ASliderShrunkToNothingDuringADragIgnoresTheMoves) {
    for (const int width : {30, 20, 0}) {  // no usable width, then less than none
        CRangeSliderModel slider;
        std::vector<int> reports;
        slider.SetNotify([&reports](int part) { reports.push_back(part); });
        slider.SetSize(250, 18);
        slider.SetRange(200, 2800, 0, 4000);
        reports.clear();
        ASSERT_TRUE(slider.Press(176, 9)) << width;  // the right thumb
        slider.SetSize(width, 18);
        EXPECT_FALSE(slider.Move(100)) << width;
        EXPECT_EQ(slider.Left(), 200) << width;
        EXPECT_EQ(slider.Right(), 2800) << width;
        // The refused move does not end the drag, so it can go on once there is room again.
        EXPECT_TRUE(slider.IsTracking()) << width;
        // Back to its size, the same drag moves the thumb again and reports at the release.
        slider.SetSize(250, 18);
        EXPECT_TRUE(slider.Move(100)) << width;
        EXPECT_LT(slider.Right(), 2800) << width;
        slider.Release();
        EXPECT_EQ(reports, (std::vector<int>{1})) << width;
    }
}

// The span of 4,000,000,000 does not fit a signed 32-bit int, so the differences need a wider
// type.
TEST_F(RangeSliderModelTest, WideRangesDoNotOverflow) {
    m_slider.SetRange(-2000000000, 2000000000, -2000000000, 2000000000);
    EXPECT_EQ(m_slider.LeftThumb().left, 0);
    EXPECT_EQ(m_slider.RightThumb().left, 220 + 15);
    // The right thumb starts at 235, which puts its centre at 242. Dragging it 66 of 220 px to the
    // left takes off 1,200,000,000 and leaves about 800,000,000, inside the bounds checked below.
    ASSERT_TRUE(m_slider.Press(176 + 66, 9));
    m_slider.Move(176);
    m_slider.Release();
    EXPECT_GT(m_slider.Right(), 0);
    EXPECT_LT(m_slider.Right(), 2000000000);
}

}  // namespace
}  // namespace kestrel
