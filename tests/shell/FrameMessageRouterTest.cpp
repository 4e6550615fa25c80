/*
 * Checks how messages from the workers are passed on by the frame's router. Handle takes one
 * message at a time and the tests look at where it ends up: the spectrum panel, the registered
 * views, the queue of the data thread or the log. Frequency and sample rate reports also leave
 * state in the router, which fills in later frames and decides whether a new FFT size is sent.
 * Reports must therefore come before the frames that depend on them.
 */
#include "shell/FrameMessageRouter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/AppState.h"
#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "engine/DataMainThread.h"
#include "engine/FftFrameRecord.h"
#include "tests/support/RecordingWindow.h"

namespace kestrel {
namespace {

using testing::CRecordingWindow;

class CCountingView : public IFrameView {
  public:
    // The frame is only lent for the call, so the numbers are copied and no reference is kept.
    void OnSpectrumFrame(const SpectrumFrame& frame) override {
        frames.push_back({frame.show, frame.centreFrequency, frame.sampleRate});
    }
    void OnConsoleSignal(const ConsoleSignalRecord& signal) override { signals.push_back(signal); }
    void OnStreamReport(std::uint32_t centre, std::uint32_t rate) override {
        streams.push_back({centre, rate});
    }
    std::vector<std::vector<std::uint32_t>> frames;
    std::vector<std::vector<std::uint32_t>> streams;
    std::vector<ConsoleSignalRecord> signals;
};

// Builds a message as a worker would post it; the payload is moved in, so the caller's pointer
// gives it up.
WindowMessage Message(unsigned id, std::int64_t lParam = 0, PayloadPtr payload = nullptr) {
    WindowMessage message;
    message.id = id;
    message.lParam = lParam;
    message.payload = std::move(payload);
    return message;
}

class FrameMessageRouterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The flag is shared by the process; clearing it keeps a value left by another test from
        // reaching this one.
        AppClosingFlag() = false;
        router.SetSpectrumPanel(&panel);
        router.AddView(&first);
        router.AddView(&second);
    }
    // For messages the router must accept. One it should leave alone has to be passed to
    // router.Handle directly.
    void Handle(WindowMessage message) { EXPECT_TRUE(router.Handle(message)); }

    CDataMainThread dataMain;  // not started: what the router posts stays in its queue
    CFrameMessageRouter router{&dataMain};
    CRecordingWindow panel;
    CCountingView first;
    CCountingView second;
};

// The queue length counts the sizes sent. At 2,000,000 samples a second, Medium speed steps
// 200,000 samples, so the size is the next power of two, 262144, with an overlap of 62144. Fast
// divides by 30: a step of 66,666 gives 131072 and 64406.
TEST_F(FrameMessageRouterTest, SampleRateReportsSendTheSpectrumSizeOnlyWhenItChanges) {
    EXPECT_EQ(router.CurrentFft(), (std::pair<std::int32_t, std::int32_t>{65536, 0}));
    Handle(Message(RegMsgZUZ::nMsgCurrSampleRate, 655360));  // gives the initial pair: not sent
    EXPECT_EQ(dataMain.GetQueueLength(), 0U);
    Handle(Message(RegMsgZUZ::nMsgCurrSampleRate, 2000000));
    EXPECT_EQ(dataMain.GetQueueLength(), 1U);
    Handle(Message(RegMsgZUZ::nMsgCurrSampleRate, 2000000));  // unchanged: nothing
    EXPECT_EQ(dataMain.GetQueueLength(), 1U);
    EXPECT_EQ(router.CurrentFft(), (std::pair<std::int32_t, std::int32_t>{262144, 62144}));

    // A change of speed waits for the next report; a rate below one line a second sends nothing.
    router.SetWaterfallSpeed(2);
    EXPECT_EQ(dataMain.GetQueueLength(), 1U);
    Handle(Message(RegMsgZUZ::nMsgCurrSampleRate, 0));
    // 29 / 30 is 0 in whole numbers, so there is no frame step and the last pair stays in force.
    Handle(Message(RegMsgZUZ::nMsgCurrSampleRate, 29));
    EXPECT_EQ(dataMain.GetQueueLength(), 1U);
    Handle(Message(RegMsgZUZ::nMsgCurrSampleRate, 2000000));
    // The rate is the same as in the last size sent, so the comparison is on the size and overlap
    // and not on the rate.
    EXPECT_EQ(dataMain.GetQueueLength(), 2U);
    EXPECT_EQ(router.CurrentFft(), (std::pair<std::int32_t, std::int32_t>{131072, 64406}));
    EXPECT_EQ(router.ResolutionBw(), 30.0);
    // Every report also went on to the spectrum panel.
    EXPECT_EQ(panel.CountOf(RegMsgZUZ::nMsgCurrSampleRate), 6U);
}

// The record carries only its values here; centre frequency and rate come from the two reports
// handled before it. Both views must see the completed frame, and the panel must still receive the
// record afterwards.
TEST_F(FrameMessageRouterTest, FramesAreCompletedLentToEveryViewThenPostedToThePanel) {
    Handle(Message(RegMsgZUZ::nMsgCurrFrequency, 7100000));
    Handle(Message(RegMsgZUZ::nMsgCurrSampleRate, 192000));
    auto frame = std::make_unique<FftFrameRecord>();
    frame->n = 4;
    frame->values.assign(4, 1.0F);
    Handle(Message(RegMsgZUZ::nMsgFFTData, 0, std::move(frame)));

    const std::vector<std::uint32_t> expected{1, 7100000, 192000};
    EXPECT_EQ(first.frames, std::vector<std::vector<std::uint32_t>>{expected});
    EXPECT_EQ(second.frames, std::vector<std::vector<std::uint32_t>>{expected});
    auto posted = panel.Take();
    // Stops before posted[2] is read if a message is absent. The panel gets them in the order they
    // were handled.
    ASSERT_EQ(posted.size(), 3U);  // frequency, sample rate, frame
    // The payload is held by its base type; the cast gives null if another kind of record was
    // posted.
    const auto* record = dynamic_cast<const FftFrameRecord*>(posted[2].payload.get());
    ASSERT_NE(record, nullptr);
    // Showing the frame to the views has not emptied it: the panel gets all four values.
    EXPECT_EQ(record->values.size(), 4U);
}

TEST_F(FrameMessageRouterTest, CentreAndRateReportsReachEveryView) {
    Handle(Message(RegMsgZUZ::nMsgCurrFrequency, 7100000));
    Handle(Message(RegMsgZUZ::nMsgCurrSampleRate, 2000000));
    // Either report calls the views with both current values. The first pair has rate 0 because no
    // rate has been reported yet.
    const std::vector<std::vector<std::uint32_t>> expected{{7100000, 0}, {7100000, 2000000}};
    EXPECT_EQ(first.streams, expected);
    EXPECT_EQ(second.streams, expected);
}

TEST_F(FrameMessageRouterTest, SignalReportsReachEveryViewAndLogLinesTheLogUnchanged) {
    Handle(Message(RegMsgZUZ::nMsgCurrSignal, 0,
                   std::make_unique<ConsoleSignalPayload>(ConsoleSignalRecord{7100000, 2400, 1})));
    ASSERT_EQ(first.signals.size(), 1U);
    ASSERT_EQ(second.signals.size(), 1U);
    EXPECT_EQ(second.signals[0].frequency, 7100000);

    // The log is shared by the process, so this local window is detached again before the checks
    // and before it goes out of scope.
    CRecordingWindow logWindow;
    GetLogfile().SetWindow(&logWindow);
    Handle(Message(RegMsgZUZ::nMsgSendLogfile, 0,
                   std::make_unique<LogLinePayload>("Data Main", "100% %s %d")));
    GetLogfile().SetWindow(nullptr);
    // The percent signs must come through as typed, which they would not if the text were used as
    // a format string.
    EXPECT_EQ(logWindow.LogLines(RegMsgZUZ::nMsgAddText),
              (std::vector<std::pair<std::string, std::string>>{{"Data Main", "100% %s %d"}}));

    // Messages that are not the workers' are left to the caller.
    WindowMessage other = Message(RegMsgZUZ::nMsgQueueSize, 3);
    EXPECT_FALSE(router.Handle(other));
}

}  // namespace
}  // namespace kestrel
