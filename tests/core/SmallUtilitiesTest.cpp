/*
 * Covers three small helpers that do not depend on each other: a sliding mean, a string list that
 * sorts and drops repeats, and an owner for a file descriptor. The first two are checked by value
 * alone. The last opens a real pipe and asks the system whether its ends are still open.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "core/MovingAverage.h"
#include "core/SortedStringArray.h"
#include "core/UniqueFd.h"

namespace kestrel {
namespace {

using Strings = std::vector<std::string>;

TEST(MovingAverage, RefillThenSlidingMean) {
    CMovingAverage average;
    average.SetSize(3);
    struct Step {
        double sample;
        double mean;
    };
    // The first sample after SetSize fills the window; later ones slide it.
    const Step steps[] = {{3, 3}, {6, 4}, {9, 6}, {0, 5}, {0, 3}, {0, 0}};
    // With size 3 the window starts as 3,3,3; adding 6 gives 12 / 3 = 4, then 9 gives 18 / 3 = 6.
    for (const Step& step : steps) {
        EXPECT_DOUBLE_EQ(average.Add(step.sample), step.mean) << step.sample;
    }
    // Reset keeps the size but makes the next sample fill the window again: 10,10,10, then (10 +
    // 10 - 2) / 3 = 6.
    average.Reset();
    EXPECT_DOUBLE_EQ(average.Add(10), 10);
    EXPECT_DOUBLE_EQ(average.Add(-2), 6);

    // Shrinking reuses the window; growing again refills all of it.
    average.SetSize(2);
    EXPECT_DOUBLE_EQ(average.Add(4), 4);
    EXPECT_DOUBLE_EQ(average.Add(8), 6);
    average.SetSize(20);
    EXPECT_DOUBLE_EQ(average.Add(1.5), 1.5);
    for (int i = 0; i < 20; ++i) {
        EXPECT_DOUBLE_EQ(average.Add(1.5), 1.5);
    }
    // Nineteen samples of 1.5 remain beside the new one: (28.5 + 21.5) / 20 = 2.5.
    EXPECT_DOUBLE_EQ(average.Add(21.5), 2.5);
}

TEST(MovingAverage, LengthsBelowOneMeanOne) {
    for (const int length : {0, -1, -100}) {
        CMovingAverage average(length);
        EXPECT_EQ(average.GetSize(), 1);
        EXPECT_DOUBLE_EQ(average.Add(7), 7);
        EXPECT_DOUBLE_EQ(average.Add(-3), -3);
        average.SetSize(length);
        EXPECT_DOUBLE_EQ(average.Add(2), 2);
    }
}

TEST(SortedStringArray, SortsAndDropsRepeats) {
    CSortedStringArray strings{"b", "A", "a", "B", "\xC3\x84", "ab"};
    // true sorts by byte value, capitals first and bytes above 0x7F last.
    strings.Sort(true);
    EXPECT_EQ(strings, (Strings{"A", "B", "a", "ab", "b", "\xC3\x84"}));
    strings = {"b", "A", "a", "B", "ab", "Ab"};
    // false ignores case, and strings that differ only in case keep their earlier order: "ab"
    // stays before "Ab".
    strings.Sort(false);
    EXPECT_EQ(strings, (Strings{"A", "a", "ab", "Ab", "b", "B"}));

    strings = {"x", "y", "x", "X", "y", "x"};
    // Works without sorting: the first of each repeated string stays in place, and case counts.
    strings.RemoveDuplicates();
    EXPECT_EQ(strings, (Strings{"x", "y", "X"}));

    strings = {"b", "A", "a", "b"};
    strings.SortUnique();
    EXPECT_EQ(strings, (Strings{"A", "a", "b"}));

    for (const Strings& few : {Strings{}, Strings{"only"}}) {
        strings = {few.begin(), few.end()};
        strings.SortUnique();
        strings.Sort(false);
        EXPECT_EQ(strings, few);
    }
}

}  // namespace
}  // namespace kestrel

namespace kestrel {
namespace {

bool IsOpenDescriptor(int fd) {
    // F_GETFD changes nothing and fails with -1 on a closed descriptor.
    return ::fcntl(fd, F_GETFD) != -1;
}

// The descriptor is closed exactly when its one owner lets go: reset, replaced, destroyed; a
// move hands it on without closing it.
TEST(UniqueFdTest, ClosesWhenItsOwnerLetsGo) {
    int pipeFds[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipeFds), 0);
    {
        CUniqueFd first(pipeFds[0]);
        CUniqueFd second(pipeFds[1]);
        CUniqueFd moved(std::move(first));
        EXPECT_FALSE(first.IsOpen());  // NOLINT(bugprone-use-after-move): moved-from is empty
        EXPECT_TRUE(IsOpenDescriptor(pipeFds[0]));
        moved.Reset();
        // Checked before anything else is opened, as the system may hand the freed number out
        // again.
        EXPECT_FALSE(IsOpenDescriptor(pipeFds[0]));
        EXPECT_FALSE(moved.IsOpen());
        EXPECT_TRUE(IsOpenDescriptor(pipeFds[1]));
    }
    EXPECT_FALSE(IsOpenDescriptor(pipeFds[1]));
}

}  // namespace
}  // namespace kestrel
