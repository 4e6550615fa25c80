/*
 * Checks the log that collects lines until a window is attached and from then on posts each line
 * to it. Attaching replays the collected lines between a start and an end marker. The collection
 * is limited, and what exceeds it is counted and reported at the end of the replay. Lines are
 * dropped while the program closes or when the window refuses them.
 */
#include "core/Logfile.h"

#include <gtest/gtest.h>

#include "core/AppState.h"
#include "core/RegisteredMessages.h"
#include "tests/support/RecordingWindow.h"

namespace kestrel {
namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;
using testing::CRecordingWindow;

class LogfileTest : public ::testing::Test {
  protected:
    // The flag is global to the process, so it is cleared on both sides of each test.
    void SetUp() override { AppClosingFlag() = false; }
    void TearDown() override { AppClosingFlag() = false; }
    CLogfile log;
    CRecordingWindow window;
};

TEST_F(LogfileTest, PendingLinesReplayBetweenMarkersInOrder) {
    log.Write("UDP Listener", "Receive %d", 1);
    log.WriteText("", "continued");
    log.WriteText("", "");
    log.SetWindow(&window);

    // 2 opens the replay, 0 stands for one line and 1 closes it; the empty line counts like the
    // others.
    EXPECT_EQ(window.WParams(RegMsgZUZ::nMsgAddText), (std::vector<std::int64_t>{2, 0, 0, 0, 1}));
    EXPECT_EQ(window.LogLines(RegMsgZUZ::nMsgAddText),
              (Lines{{"UDP Listener", "Receive 1"}, {"", "continued"}, {"", ""}}));
    EXPECT_EQ(log.PendingCount(), 0U);

    // Once attached, lines go straight to the window; a second attach with nothing pending
    // posts nothing.
    window.Take();
    // The percent sign must come out unchanged: WriteText takes finished text, while Write takes a
    // format.
    log.WriteText("Start", "100% done");
    log.SetWindow(&window);
    EXPECT_EQ(window.LogLines(RegMsgZUZ::nMsgAddText), (Lines{{"Start", "100% done"}}));
    EXPECT_EQ(window.Count(), 1U);
}

TEST_F(LogfileTest, AttachWithNothingPendingPostsNoMarkers) {
    log.SetWindow(&window);
    EXPECT_EQ(window.Count(), 0U);
}

TEST_F(LogfileTest, ClosingDropsLinesForTheWindow) {
    log.SetWindow(&window);
    AppClosingFlag() = true;
    log.WriteText("Main", "late line");
    EXPECT_EQ(window.Count(), 0U);
}

TEST_F(LogfileTest, FailedPostFreesTheLineAndLogGoesOn) {
    window.SetRefuse(true);
    log.SetWindow(&window);
    log.WriteText("A", "lost");  // the window refuses; the message and its strings are freed
    window.SetRefuse(false);
    log.WriteText("A", "kept");
    // The refused line is not kept for a later attempt.
    EXPECT_EQ(window.LogLines(RegMsgZUZ::nMsgAddText), (Lines{{"A", "kept"}}));
}

TEST_F(LogfileTest, PendingLinesAreCappedAndTheDropIsReported) {
    for (std::size_t i = 0; i < CLogfile::kMaxPendingLines + 5; ++i) {
        log.WriteText("S", "x");
    }
    // The count stops at the limit, so the five lines beyond it are only counted.
    EXPECT_EQ(log.PendingCount(), CLogfile::kMaxPendingLines);
    log.SetWindow(&window);
    const Lines lines = window.LogLines(RegMsgZUZ::nMsgAddText);
    // The additional line is the report of the drop.
    ASSERT_EQ(lines.size(), CLogfile::kMaxPendingLines + 1);
    EXPECT_EQ(lines.back().second, "5 further lines were dropped before the log window opened");
}

}  // namespace
}  // namespace kestrel
