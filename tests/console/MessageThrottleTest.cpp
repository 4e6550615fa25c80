#include "console/MessageThrottle.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrel {
namespace {

using Clock = CMessageThrottle::Clock;
using std::chrono::milliseconds;

WindowMessage Report(std::int64_t value) {
    WindowMessage message;
    message.id = 7;
    message.lParam = value;
    return message;
}

// Reports offered at the given times (ms), then the throttle asked at each later time: which
// values went out, and when.
TEST(MessageThrottle, OneReportPerIntervalAndTheNewestHeldGoesOutAtItsEnd) {
    CMessageThrottle throttle(milliseconds(100));
    const Clock::time_point start{};
    std::vector<std::pair<int, std::int64_t>> sent;  // (ms, value)
    const auto at = [&](int ms) { return start + milliseconds(ms); };
    const auto offer = [&](int ms, std::int64_t value) {
        if (auto now = throttle.Offer(Report(value), at(ms))) {
            sent.emplace_back(ms, now->lParam);
        }
    };
    const auto tick = [&](int ms) {
        if (auto due = throttle.TakeDue(at(ms))) {
            sent.emplace_back(ms, due->lParam);
        }
    };

    offer(1000, 1);  // free: out at once
    offer(1010, 2);  // held
    offer(1050, 3);  // replaces 2
    EXPECT_EQ(throttle.DueAt(), at(1100));
    tick(1099);
    tick(1100);  // 3 goes out as the interval ends
    tick(1150);
    offer(1150, 4);  // the next interval runs from 1100: held
    offer(1250, 5);  // past its end: 5 replaces 4 and goes out now
    offer(1500, 6);  // a quiet interval: out at once
    EXPECT_FALSE(throttle.DueAt().has_value());

    const std::vector<std::pair<int, std::int64_t>> expected = {
        {1000, 1}, {1100, 3}, {1250, 5}, {1500, 6}};
    EXPECT_EQ(sent, expected);

    offer(1510, 7);
    ASSERT_TRUE(throttle.DueAt().has_value());
    const auto held = throttle.TakeHeld();  // the sender stops: the held one still goes
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->lParam, 7);
    EXPECT_FALSE(throttle.TakeHeld().has_value());
}

TEST(MessageThrottle, AFloodGivesAboutOneReportPerIntervalEndingWithTheNewest) {
    CMessageThrottle throttle(milliseconds(100));
    std::vector<std::int64_t> sent;
    const Clock::time_point start{};
    for (int i = 0; i < 10000; ++i) {  // 10 000 reports over one second
        const auto now = start + std::chrono::microseconds(i * 100);
        if (auto due = throttle.TakeDue(now)) {
            sent.push_back(due->lParam);
        }
        if (auto out = throttle.Offer(Report(i), now)) {
            sent.push_back(out->lParam);
        }
    }
    if (auto due = throttle.TakeDue(start + milliseconds(1100))) {
        sent.push_back(due->lParam);
    }
    EXPECT_GE(sent.size(), 10U);
    EXPECT_LE(sent.size(), 11U);
    EXPECT_EQ(sent.back(), 9999);
}

}  // namespace
}  // namespace kestrel
