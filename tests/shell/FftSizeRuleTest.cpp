#include "shell/FftSizeRule.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(FftSizeRule, SizeOverlapAndResolutionFollowTheRate) {
    struct Case {
        std::uint32_t rate;
        int speed;
        bool enhanced;
        std::int32_t size;
        std::int32_t overlap;
        double resBw;
    };
    const Case cases[] = {
        {2000000, 0, false, 2097152, 97152, 1.0},  // Slow
        {2000000, 1, false, 262144, 62144, 10.0},  // Medium
        {2000000, 1, true, 1048576, 848576, 3.0},  // Medium, Enhanced
        {2000000, 2, false, 131072, 64406, 30.0},  // Fast
        {2000000, 2, true, 262144, 195478, 8.0},   // Fast, Enhanced
        {192000, 1, false, 32768, 13568, 10.0},
        {192000, 2, false, 8192, 1792, 30.0},
        {655360, 1, false, 65536, 0, 10.0},  // R / D exactly a power of two
        {25599, 0, false, 32768, 7169, 1.0},
        {2000, 1, false, 256, 56, 10.0},           // R / D below 256
        {1, 0, false, 256, 255, 1.0},              // the slowest rate that still gives a line
        {2000000, 5, false, 262144, 62144, 10.0},  // an unknown speed counts as Medium
    };
    for (const Case& c : cases) {
        const auto setup = FftSetupForSampleRate(c.rate, c.speed, c.enhanced);
        ASSERT_TRUE(setup.has_value()) << c.rate;
        EXPECT_EQ(setup->size, c.size) << c.rate << " speed " << c.speed;
        EXPECT_EQ(setup->overlap, c.overlap) << c.rate << " speed " << c.speed;
        EXPECT_EQ(setup->resolutionBw, c.resBw) << c.rate;
    }
}

TEST(FftSizeRule, RatesBelowOneLineASecondGiveNothing) {
    EXPECT_FALSE(FftSetupForSampleRate(0, 0, false).has_value());
    EXPECT_FALSE(FftSetupForSampleRate(29, 2, false).has_value());
    EXPECT_TRUE(FftSetupForSampleRate(30, 2, false).has_value());
}

TEST(FftSizeRule, LargeRatesAreCappedKeepingTheFrameStep) {
    // 8 MS/s at Slow would ask for 2^23 points: capped at 2^22, the step of one second no longer
    // fits, so frames follow each other without overlap.
    auto slow = FftSetupForSampleRate(8000000, 0, false);
    ASSERT_TRUE(slow.has_value());
    EXPECT_EQ(slow->size, kLargestFftSize);
    EXPECT_EQ(slow->overlap, 0);
    // 20 MS/s, Medium, Enhanced: 2^23 wanted, capped; step 2,000,000 fits: overlap 2^22 - 2e6.
    auto fast = FftSetupForSampleRate(20000000, 1, true);
    ASSERT_TRUE(fast.has_value());
    EXPECT_EQ(fast->size, kLargestFftSize);
    EXPECT_EQ(fast->overlap, kLargestFftSize - 2000000);
}

}  // namespace
}  // namespace kestrel
