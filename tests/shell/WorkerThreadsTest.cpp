// The application's worker-thread set: the order its threads start and stop in, and what happens
// when one of them overruns the closing's bounds.
#include "shell/WorkerThreads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/AppState.h"
#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "tests/support/GateWindow.h"
#include "tests/support/RecordingWindow.h"

namespace kestrel {
namespace {

bool WaitUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::unique_ptr<RawSampleBlock> SilentBlock(std::size_t pairs) {
    auto block = RawSampleBlock::Allocate(pairs * 4);
    std::memset(block->Data(), 0, pairs * 4);
    return block;
}

TEST(WorkerThreads, StartAndStopInTheProgramsOrderWithTheirPriorities) {
    struct Row {
        std::string name;
        int priority;
    };
    std::vector<Row> start = {{"TCP/IP Comms", 0}, {"UDP Listener", 0}, {"Data Main", 0}};
    std::vector<std::string> stop = {"TCP/IP Comms", "Data Main", "UDP Listener"};
    for (int n = 1; n <= 15; ++n) {
        start.push_back({"Demod " + std::to_string(n) + " of 15", -1});
        stop.push_back("Demod " + std::to_string(n) + " of 15");
    }

    testing::CRecordingWindow log;
    GetLogfile().SetWindow(&log);
    AppRunningFlag().store(false);
    AppClosingFlag().store(false);
    CWorkerThreads threads;
    const std::vector<CWorkerThreads::Slot> startOrder = threads.StartOrder();
    ASSERT_EQ(startOrder.size(), start.size());
    for (std::size_t i = 0; i < start.size(); ++i) {
        EXPECT_EQ(startOrder[i].thread->GetName(), start[i].name) << i;
        EXPECT_EQ(startOrder[i].priority, start[i].priority) << start[i].name;
    }
    std::vector<std::string> stopNames;
    for (const CMsgThread* thread : threads.StopOrder()) {
        stopNames.push_back(thread->GetName());
    }
    EXPECT_EQ(stopNames, stop);

    // Each thread takes its priority before the next one starts: the log shows them in order.
    ASSERT_TRUE(threads.StartAll());
    std::vector<Row> taken;
    for (const auto& [source, text] : log.LogLines(RegMsgZUZ::nMsgAddText)) {
        constexpr std::string_view kSet = "Set priority to ";
        if (std::string_view(text).starts_with(kSet)) {
            taken.push_back({source, std::stoi(text.substr(kSet.size()))});
        }
    }
    ASSERT_EQ(taken.size(), start.size());
    for (std::size_t i = 0; i < start.size(); ++i) {
        EXPECT_EQ(taken[i].name, start[i].name) << i;
        EXPECT_EQ(taken[i].priority, start[i].priority) << start[i].name;
    }
    AppRunningFlag().store(false);
    AppClosingFlag().store(true);
    EXPECT_TRUE(threads.StopAll());
    AppClosingFlag().store(false);
    GetLogfile().SetWindow(nullptr);
}

TEST(WorkerThreads, AThreadThatDoesNotStopInTimeKeepsTheWholeSetAndItsSoundcards) {
    testing::CGateWindow window;
    SetMainWindow(&window);
    AppRunningFlag().store(false);
    AppClosingFlag().store(false);
    auto threads =
        std::make_unique<CWorkerThreads>(CWorkerThreads::StopBounds{.drainMs = 20, .stopMs = 20});
    ASSERT_TRUE(threads->StartAll());
    CDataMainThread& dataMain = threads->DataMain();
    CDemodThread& demod = threads->Demod(0);
    // With the private sound server, the first channel plays on one of its sinks.
    const char* pulse = std::getenv("KESTREL_TEST_PULSE");
    const bool sound = pulse != nullptr && std::strcmp(pulse, "1") == 0;
    if (sound) {
        demod.PostOpenSoundcard("Kestrel_Test_Sink_2", 0);
        ASSERT_TRUE(demod.WaitQueueEmpty(30000));
        ASSERT_TRUE(demod.Soundcard().IsOpen());
    }
    // Data Main's first frame holds it in its post to the window, past both bounds.
    dataMain.PostFftSize(1024, 0);
    dataMain.PostSamples(SilentBlock(1024), 1024 * 4, 2);
    ASSERT_TRUE(window.WaitHeld(std::chrono::seconds(30)));

    AppRunningFlag().store(false);
    AppClosingFlag().store(true);
    EXPECT_FALSE(threads->StopAll());
    EXPECT_TRUE(dataMain.MayStillRun());
    EXPECT_FALSE(demod.IsRunning());
    threads.reset();

    // Data Main goes on in its object, finishes the item in hand and ends; the channel's
    // soundcard is still open.
    window.Open();
    EXPECT_TRUE(WaitUntil([&] { return !dataMain.IsRunning(); }));
    EXPECT_EQ(window.Frames().at(1024), 1);
    EXPECT_EQ(demod.Soundcard().IsOpen(), sound);

    AppClosingFlag().store(false);
    SetMainWindow(nullptr);
}

}  // namespace
}  // namespace kestrel
