/*
 * Fills a CFramesInFlight budget through Admit and checks the verdict, the byte total and the
 * count of refusals. An admitted frame's bytes belong to the ticket passed in, so they stay
 * counted until that ticket is destroyed or overwritten. The tests pass the time in themselves,
 * which lets the log interval be checked without sleeping.
 */
#include "engine/FramesInFlight.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/FftFrameRecord.h"

namespace kestrel {
namespace {

using Admission = CFramesInFlight::Admission;
using Clock = std::chrono::steady_clock;
constexpr std::size_t kMiB = std::size_t{1} << 20;

TEST(FramesInFlightTest, BoundIsTheLargerOf64MiBAndEightFrames) {
    struct Case {
        std::size_t frameBytes;
        std::size_t admitted;
    };
    // 64 MiB holds 64 frames of 1 MiB and 16384 of 4096 bytes; for 16 MiB frames, eight of them
    // (128 MiB) are the larger bound.
    const Case cases[] = {{kMiB, 64}, {16 * kMiB, 8}, {4096, 16384}};
    for (const Case& c : cases) {
        CFramesInFlight budget;
        // The tickets must outlive the inner loop or their bytes would come back; the extra one is
        // for the refused frame.
        std::vector<CFramesInFlight::Ticket> tickets(c.admitted + 1);
        for (std::size_t i = 0; i < c.admitted; ++i) {
            ASSERT_EQ(budget.Admit(c.frameBytes, tickets[i], Clock::now()), Admission::kAdmitted)
                << c.frameBytes << " frame " << i;
        }
        EXPECT_NE(budget.Admit(c.frameBytes, tickets.back(), Clock::now()), Admission::kAdmitted);
        EXPECT_FALSE(tickets.back().Holds());
        EXPECT_EQ(budget.Dropped(), 1U);
        EXPECT_EQ(budget.BytesInFlight(), c.admitted * c.frameBytes);
    }
}

TEST(FramesInFlightTest, BytesComeBackWheneverARecordIsFreed) {
    CFramesInFlight budget;
    auto first = std::make_unique<FftFrameRecord>();
    auto second = std::make_unique<FftFrameRecord>();
    ASSERT_EQ(budget.Admit(40 * kMiB, first->inFlight, Clock::now()), Admission::kAdmitted);
    // 40 + 24 MiB meets the bound exactly, which still admits.
    ASSERT_EQ(budget.Admit(24 * kMiB, second->inFlight, Clock::now()), Admission::kAdmitted);
    EXPECT_EQ(budget.BytesInFlight(), 64 * kMiB);
    // A record moved into a message and dropped with it.
    PayloadPtr payload = std::move(first);
    payload.reset();
    EXPECT_EQ(budget.BytesInFlight(), 24 * kMiB);
    // A ticket handed on stays counted once; replacing it gives its bytes back.
    CFramesInFlight::Ticket moved = std::move(second->inFlight);
    second.reset();
    EXPECT_EQ(budget.BytesInFlight(), 24 * kMiB);
    moved = CFramesInFlight::Ticket();
    EXPECT_EQ(budget.BytesInFlight(), 0U);
}

TEST(FramesInFlightTest, RefusalsAreLoggedAtMostEveryTenSeconds) {
    CFramesInFlight budget;
    CFramesInFlight::Ticket held;
    ASSERT_EQ(budget.Admit(64 * kMiB, held, Clock::now()), Admission::kAdmitted);
    const Clock::time_point start = Clock::now();
    struct Step {
        int atSeconds;
        Admission admission;
    };
    // The interval runs from the last logged refusal: 10 logs although 9 was refused, 15 is only 5
    // s after 10, and 21 is 11 s after it.
    const Step steps[] = {{0, Admission::kDroppedAndLog}, {1, Admission::kDropped},
                          {9, Admission::kDropped},       {10, Admission::kDroppedAndLog},
                          {15, Admission::kDropped},      {21, Admission::kDroppedAndLog}};
    for (const Step& step : steps) {
        CFramesInFlight::Ticket refused;
        EXPECT_EQ(budget.Admit(kMiB, refused, start + std::chrono::seconds(step.atSeconds)),
                  step.admission)
            << step.atSeconds;
    }
    EXPECT_EQ(budget.Dropped(), 6U);
}

}  // namespace
}  // namespace kestrel
