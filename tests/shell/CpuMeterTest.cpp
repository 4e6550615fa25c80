#include "shell/CpuMeter.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

constexpr std::uint64_t kMs = 1000000;  // ns per ms

// A meter whose window already holds the given sample everywhere, so that a reading shows the
// sample itself: 20 equal samples of it.
CpuReading Steady(int processors, std::uint64_t busyMs, std::uint64_t elapsedMs) {
    CCpuMeter meter(processors, 0);
    CpuReading reading;
    for (std::uint64_t i = 1; i <= CCpuMeter::kWindow; ++i) {
        reading = meter.Sample(i * busyMs * kMs, i * elapsedMs);
    }
    return reading;
}

TEST(CpuMeter, SamplesAreTenthsOfAPercentOfTheWholeMachine) {
    struct Case {
        int processors;
        std::uint64_t busyMs;
        std::uint64_t elapsedMs;
        int percent;
        int bar;
    };
    const Case cases[] = {
        {1, 25, 250, 10, 100},     // 25 ms of 250 on one processor: sample 100
        {4, 25, 250, 3, 25},       // the same on four: 25 (2.5 % rounds to 3)
        {1, 0, 250, 0, 0},         // idle
        {1, 300, 250, 100, 1000},  // more than the wall time (threads): capped
        {2, 250, 250, 50, 500},
    };
    for (const Case& c : cases) {
        const CpuReading reading = Steady(c.processors, c.busyMs, c.elapsedMs);
        EXPECT_EQ(reading.percent, c.percent) << c.processors << " " << c.busyMs;
        EXPECT_EQ(reading.barPosition, c.bar) << c.processors << " " << c.busyMs;
    }
}

TEST(CpuMeter, MeanRoundsToPercentAndTheBarStopsAtItsEnd) {
    // 995 tenths give 100 % (99.5 + 0.5); 1200 still gives 100 with the bar at 1000.
    const CpuReading almostFull = Steady(1, 995, 1000);
    EXPECT_EQ(almostFull.percent, 100);
    EXPECT_EQ(almostFull.barPosition, 995);
    const CpuReading over = Steady(1, 1200, 1000);
    EXPECT_EQ(over.percent, 100);
    EXPECT_EQ(over.barPosition, CCpuMeter::kBarMaximum);
}

TEST(CpuMeter, TheFirstSampleIsDampedByTheZerosInTheWindow) {
    CCpuMeter meter(1, 1000);
    // 250 ms of processor time over 250 ms: sample 1000, a twentieth of it in the mean.
    const CpuReading reading = meter.Sample(250 * kMs, 1250);
    EXPECT_EQ(reading.barPosition, 50);
    EXPECT_EQ(reading.percent, 5);
}

TEST(CpuMeter, AClockThatStepsBackCountsAsOneMillisecond) {
    CCpuMeter meter(1, 1000);
    meter.Sample(0, 1250);
    // Back by a second with 1 ms of work: one millisecond elapsed, not a huge unsigned wrap.
    const CpuReading back = meter.Sample(1 * kMs, 250);
    EXPECT_EQ(back.barPosition, 50);  // sample 1000, a twentieth
    // The next sample measures from the latest time seen, not from the step back.
    const CpuReading next = meter.Sample(1 * kMs, 1500);
    EXPECT_EQ(next.barPosition, 50);
}

TEST(CpuMeter, LongRunsKeepSixtyFourBitSums) {
    // 50 days of processor time and uptime: more milliseconds than 32 bits hold.
    const std::uint64_t days50 = 50ULL * 24 * 3600 * 1000;
    CCpuMeter meter(1, days50);
    CpuReading reading;
    // The first sample (all time since the process began) leaves the window after 20 more.
    for (std::uint64_t i = 0; i <= CCpuMeter::kWindow; ++i) {
        reading = meter.Sample((days50 + i * 125) * kMs, days50 + (i + 1) * 250);
    }
    EXPECT_EQ(reading.barPosition, 500);
    EXPECT_EQ(reading.percent, 50);
}

TEST(CpuMeter, NoProcessorsReadsZero) {
    CCpuMeter meter(0, 0);
    const CpuReading reading = meter.Sample(1000 * kMs, 250);
    EXPECT_EQ(reading.percent, 0);
    EXPECT_EQ(reading.barPosition, 0);
}

TEST(CpuMeter, ClocksRead) {
    EXPECT_GT(ProcessorCount(), 0);
    const std::uint64_t before = MonotonicMs();
    EXPECT_GE(MonotonicMs(), before);
    EXPECT_GT(ProcessCpuTimeNs(), 0U);
}

}  // namespace
}  // namespace kestrel
