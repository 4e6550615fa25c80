// The grid's engine port reaches the application's Demod threads and Data Main.
#include <gtest/gtest.h>

#include "shell/WorkerChannelEngine.h"

namespace kestrel {
namespace {

TEST(WorkerChannelEngine, PaneKDrivesDemodThreadKAndDataMainFlagK) {
    CWorkerThreads threads;
    CWorkerChannelEngine engine(threads);
    CDemodThread& demod = threads.Demod(3);
    ASSERT_TRUE(demod.Start());

    engine.SetOffset(3, -50000);
    engine.SetChannelActive(3, true);
    engine.SetMode(3, 6);
    engine.SetChannel(3, 3, "Net");
    ASSERT_TRUE(demod.WaitQueueEmpty(10000));
    EXPECT_EQ(demod.GetChannel().GetOffset(), -50000);
    EXPECT_TRUE(threads.DataMain().IsChannelActive(3));
    EXPECT_FALSE(threads.DataMain().IsChannelActive(2));
    EXPECT_EQ(demod.GetChannel().GetMode(), 6);
    EXPECT_EQ(threads.Demod(2).GetChannel().GetOffset(), 0);

    // Panes outside the engine's 15 channels reach nothing.
    engine.SetOffset(15, 1);
    engine.SetChannelActive(-1, true);
    engine.CloseSoundcard(15);
    EXPECT_TRUE(demod.Stop());
}

}  // namespace
}  // namespace kestrel
