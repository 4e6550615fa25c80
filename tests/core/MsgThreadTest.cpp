/*
 * Checks the worker thread that takes items from a queue and hands them to Process one at a time.
 * Test threads post items, and WaitQueueEmpty posts a drain item of its own and waits for it,
 * which makes earlier items safe to check afterwards. An item that blocks on an event lets a test
 * hold the loop at a known point while it posts, signals or starts again. Payloads count
 * themselves, so a leaked one shows. The closing and running flags and the main window are global,
 * and the fixture resets them around each test.
 */
#include "core/MsgThread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/AppState.h"
#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "core/ThreadPriority.h"
#include "tests/support/RecordingWindow.h"

namespace kestrel {
namespace {

using testing::CRecordingWindow;

// Counts the payloads alive through a counter owned by the test; the counter must outlive the
// thread, whose queue may still hold payloads when it is destroyed.
class TrackedPayload : public Payload {
  public:
    explicit TrackedPayload(std::atomic<int>& live) : m_live(live) { ++m_live; }
    ~TrackedPayload() override { --m_live; }
    TrackedPayload(const TrackedPayload&) = delete;
    TrackedPayload& operator=(const TrackedPayload&) = delete;

  private:
    std::atomic<int>& m_live;
};

// Records the items it handles; type 50 blocks until released, type 60 throws.
class CTestThread : public CMsgThread {
  public:
    explicit CTestThread(std::string name = "Test Thread") : CMsgThread(std::move(name)) {}
    ~CTestThread() override {
        // Releasing comes first, or Stop would wait for a handler that is still blocked. Stopping
        // here, and not later in the base class, ends the loop before the members that Process
        // uses are destroyed.
        Release();
        Stop();
    }
    CTestThread(const CTestThread&) = delete;
    CTestThread& operator=(const CTestThread&) = delete;

    // Returns a copy made under the lock, so a test can walk through it while the loop adds more.
    std::vector<std::pair<int, std::int32_t>> Handled() {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_handled;
    }
    // The event stays set once set, so later items of type 50 no longer block.
    void Release() { m_release.Set(); }
    CEvent m_entered{CEvent::Reset::kManual, false};
    // 99 lies outside the range of nice values, so it shows that no item has been handled yet.
    std::atomic<int> m_nice{99};

  protected:
    void Process(CThreadMsg& item) override {
        errno = 0;
        // On Linux the nice value belongs to the single thread, so it is read by thread id from
        // inside the handler.
        m_nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
        if (item.type == 50) {
            m_entered.Set();
            m_release.Wait(kInfinite);
        }
        if (item.type == 60) {
            // Thrown before the item is recorded, so such an item never appears in Handled.
            throw std::runtime_error("handler failed");
        }
        if (item.type == 70) {
            item.payload.reset();  // consumed
        }
        // Taken only after the blocking wait, so Handled can be called while an item of type 50 is
        // held.
        const std::lock_guard<std::mutex> guard(m_lock);
        m_handled.emplace_back(item.type, item.p1);
    }

  private:
    std::mutex m_lock;
    std::vector<std::pair<int, std::int32_t>> m_handled;
    CEvent m_release{CEvent::Reset::kManual, false};
};

class MsgThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AppClosingFlag() = false;
        AppRunningFlag() = false;
        SetMainWindow(&window);
    }
    void TearDown() override {
        AppClosingFlag() = false;
        AppRunningFlag() = false;
        SetMainWindow(nullptr);
    }
    CRecordingWindow window;
};

TEST_F(MsgThreadTest, ItemsAreHandledInPostOrderAcrossThreads) {
    CTestThread thread;
    ASSERT_TRUE(thread.Start());
    // Two posters interleave; each poster's own items keep their order.
    std::thread a([&] {
        for (int i = 0; i < 200; ++i) {
            thread.PostValue(30, i);
        }
    });
    std::thread b([&] {
        for (int i = 0; i < 200; ++i) {
            thread.PostValue(31, i);
        }
    });
    a.join();
    b.join();
    // A limit of 0 means waiting without a time limit. Both posters have been joined, so the drain
    // item comes after all 400 items.
    ASSERT_TRUE(thread.WaitQueueEmpty(0));
    std::int32_t next30 = 0;
    std::int32_t next31 = 0;
    for (const auto& [type, p1] : thread.Handled()) {
        // Each type has its own counter, so any interleaving of the two posters passes, but a lost
        // or swapped item does not.
        EXPECT_EQ(p1, type == 30 ? next30++ : next31++);
    }
    EXPECT_EQ(next30, 200);
    EXPECT_EQ(next31, 200);
}

TEST_F(MsgThreadTest, WaitQueueEmptyWaitsForTheDrainItem) {
    CTestThread thread;
    ASSERT_TRUE(thread.Start());
    thread.PostValue(50, 0);
    // From here the handler is known to be inside the item, which makes the timeout below certain.
    ASSERT_TRUE(thread.m_entered.Wait(5000));
    // The busy thread holds its item outside the queue: the drain stays queued and the bounded
    // wait gives up, after counting 10 polls of 10 ms.
    EXPECT_FALSE(thread.WaitQueueEmpty(100));
    thread.Release();
    EXPECT_TRUE(thread.WaitQueueEmpty(0));
    EXPECT_EQ(thread.GetQueueLength(), 0U);
}

TEST_F(MsgThreadTest, WaitQueueEmptyGivesUpOnAThreadThatIsNotRunning) {
    CTestThread thread;
    // Never started: nobody will take the items, so even an unbounded wait returns.
    thread.PostValue(30, 1);
    EXPECT_FALSE(thread.WaitQueueEmpty(0));
    // The posted item and the drain item that the failed wait left behind.
    EXPECT_EQ(thread.GetQueueLength(), 2U);
    // Started and stopped with items left in the queue.
    ASSERT_TRUE(thread.Start());
    thread.PostValue(50, 0);
    ASSERT_TRUE(thread.m_entered.Wait(5000));
    thread.PostValue(30, 2);
    // Asking the loop to end before releasing the handler leaves item 2 in the queue when the loop
    // stops.
    thread.Signal();
    thread.Release();
    EXPECT_TRUE(thread.Stop());
    EXPECT_FALSE(thread.WaitQueueEmpty(0));
    EXPECT_FALSE(thread.IsRunning());
}

TEST_F(MsgThreadTest, ClosingDropsEverythingButDrainAndFreesPayloads) {
    CTestThread thread;
    ASSERT_TRUE(thread.Start());
    std::atomic<int> live{0};
    AppClosingFlag() = true;
    thread.Post(70, 1, 0, {}, std::make_unique<TrackedPayload>(live));
    // Post itself destroys the payload of a dropped item, so it is gone as soon as the call
    // returns.
    EXPECT_EQ(live.load(), 0);
    EXPECT_EQ(thread.GetQueueLength(), 0U);
    thread.Log("Test", "silent %d", 1);
    thread.LogText("Test", "silent");
    LogVia(&thread, "Test", "silent");  // the way objects on a worker log
    EXPECT_EQ(window.CountOf(RegMsgZUZ::nMsgSendLogfile), 0U);
    EXPECT_TRUE(thread.WaitQueueEmpty(0));  // the drain item still passes
    EXPECT_TRUE(thread.Handled().empty());
}

TEST_F(MsgThreadTest, UnhandledAndStillQueuedPayloadsAreFreed) {
    std::atomic<int> live{0};
    {
        CTestThread thread;
        ASSERT_TRUE(thread.Start());
        thread.Post(3, 0, 0, {}, std::make_unique<TrackedPayload>(live));  // not consumed
        ASSERT_TRUE(thread.WaitQueueEmpty(0));
        // Process left the payload in its item, so the loop frees it together with the item.
        EXPECT_EQ(live.load(), 0);
        thread.PostValue(50, 0);
        ASSERT_TRUE(thread.m_entered.Wait(5000));
        thread.Post(70, 0, 0, {}, std::make_unique<TrackedPayload>(live));
        EXPECT_EQ(live.load(), 1);
        thread.Signal();  // the loop ends after the item in hand; the queued one is never handled
        thread.Release();
        EXPECT_TRUE(thread.Stop());
        // The item of type 70 is missing, so its payload can be freed only by the queue it stayed
        // in, which the check after the block confirms.
        EXPECT_EQ(thread.Handled(), (std::vector<std::pair<int, std::int32_t>>{{3, 0}, {50, 0}}));
    }
    EXPECT_EQ(live.load(), 0);
}

TEST_F(MsgThreadTest, AThrowingHandlerIsLoggedAndTheLoopGoesOn) {
    CTestThread thread("Thrower");
    ASSERT_TRUE(thread.Start());
    thread.PostValue(60, 0);
    thread.PostValue(30, 7);
    ASSERT_TRUE(thread.WaitQueueEmpty(0));
    EXPECT_EQ(thread.Handled(), (std::vector<std::pair<int, std::int32_t>>{{30, 7}}));
    EXPECT_TRUE(thread.IsRunning());
}

TEST_F(MsgThreadTest, PriorityItemSetsTheNiceValueAndLogs) {
    CTestThread thread("Prio");
    ASSERT_TRUE(thread.Start());
    thread.SetPriority(-1);
    // The priority change is an item in the queue itself, so this later item reads the nice value
    // after the change.
    thread.PostValue(30, 0);
    ASSERT_TRUE(thread.WaitQueueEmpty(0));
    errno = 0;
    const int processNice = getpriority(PRIO_PROCESS, 0);
    // Priority -1 adds 5 to the process's nice value, up to 19: 0 gives 5, and 17 gives 19 rather
    // than 22.
    EXPECT_EQ(thread.m_nice.load(), std::min(19, processNice + 5));
    thread.Stop();
    // The line went to the global log, which kept it while no window was attached; attaching
    // replays it. Lines of other tests may be waiting there too, so the test searches for its own.
    GetLogfile().SetWindow(&window);
    bool found = false;
    for (const auto& [source, text] : window.LogLines(RegMsgZUZ::nMsgAddText)) {
        found = found || (source == "Prio" && text == "Set priority to -1 (Below normal)");
    }
    GetLogfile().SetWindow(nullptr);
    EXPECT_TRUE(found);
}

TEST(ThreadPriority, NamesAndNiceValues) {
    struct Case {
        int priority;
        const char* name;
        int nice;
    };
    const Case cases[] = {
        {-15, "Idle", 19},        {-2, "Lowest", 10},  {-1, "Below normal", 5},    {0, "Normal", 0},
        {1, "Above normal", -20}, {2, "Highest", -20}, {15, "Low real time", -20}, {7, "Other", 0}};
    for (const Case& c : cases) {
        EXPECT_STREQ(PriorityName(c.priority), c.name);
        // The arguments are the priority, the process's nice value and the lowest value it may
        // reach; the three raised priorities go straight to that limit, here -20.
        EXPECT_EQ(NiceForPriority(c.priority, 0, -20), c.nice) << c.priority;
    }
    // Unprivileged: never above the process's own level; never past 19.
    EXPECT_EQ(NiceForPriority(2, 5, 5), 5);
    // 10 + 19 would be 29, so the result is held at 19.
    EXPECT_EQ(NiceForPriority(-15, 10, 10), 19);
}

TEST_F(MsgThreadTest, WorkerLogLinesTravelToTheMainWindowUnformatted) {
    CTestThread thread("Worker");
    // The thread is never started: the line is posted by the calling thread. Formatting the
    // finished text a second time would misread its percent sign.
    thread.Log("UDP Listener", "%s", "50% of 10");
    EXPECT_EQ(window.LogLines(RegMsgZUZ::nMsgSendLogfile),
              (std::vector<std::pair<std::string, std::string>>{{"UDP Listener", "50% of 10"}}));
}

TEST_F(MsgThreadTest, QueueStatisticsGoOutOncePerSecondWhileRunning) {
    // Set before the thread starts, because the statistics go out only while the program counts as
    // running.
    AppRunningFlag() = true;
    CTestThread thread;
    ASSERT_TRUE(thread.Start());
    for (int i = 0; i < 100; ++i) {
        thread.PostValue(30, i);
    }
    ASSERT_TRUE(thread.WaitQueueEmpty(0));
    const std::size_t reports = window.CountOf(RegMsgZUZ::nMsgQueueSize);
    EXPECT_GE(reports, 1U);
    EXPECT_LE(reports, 3U);  // at most one per calendar second, plus a second that ticked over
}

// Timed work runs once per period on the thread: when no item comes, and also while items keep
// coming faster than the period (each item wakes the thread, none lets its wait time out).
TEST(MsgThreadTick, TimedWorkRunsEachPeriodWithAndWithoutItems) {
    class CTickingThread : public CMsgThread {
      public:
        // Over the 1100 ms slept below, a period of 200 ms allows about five ticks; the bounds of
        // 2 and 6 leave room for a slow machine.
        CTickingThread() : CMsgThread("Ticking") { SetTickPeriod(std::chrono::milliseconds(200)); }
        std::atomic<int> ticks{0};
        std::atomic<bool> onThread{true};

      protected:
        void Process(CThreadMsg& /*item*/) override {}
        void OnTick() override {
            ++ticks;
            // Once false it stays false, so a single tick on the wrong thread is enough to fail.
            onThread = onThread && std::this_thread::get_id() != creator;
        }

      private:
        // Initialised during construction and so holds the id of the test's thread, from which the
        // ticks must differ.
        std::thread::id creator = std::this_thread::get_id();
    } thread;
    ASSERT_TRUE(thread.Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const int idle = thread.ticks.load();
    EXPECT_GE(idle, 2);
    EXPECT_LE(idle, 6);  // not more often than the period
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1100);
    // An item every 20 ms makes about ten per period, so a tick that relied on the wait timing out
    // would not come in this phase.
    while (std::chrono::steady_clock::now() < until) {
        thread.Post(TM_SEND_TEXT);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GE(thread.ticks.load() - idle, 2);
    EXPECT_TRUE(thread.onThread.load());
    // The loop has to end before the counters above are destroyed, and this class has no
    // destructor that stops it.
    EXPECT_TRUE(thread.Stop());
}

TEST_F(MsgThreadTest, StopWaitsForTheLoopAndReportsWhetherItEnded) {
    CTestThread thread;
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_TRUE(thread.Stop());
    EXPECT_FALSE(thread.IsRunning());
    // A stopped object can be started again.
    ASSERT_TRUE(thread.Start());
    thread.PostValue(30, 1);
    EXPECT_TRUE(thread.WaitQueueEmpty(0));
    // Only the posted item is recorded; the drain item does not reach Process.
    EXPECT_EQ(thread.Handled().size(), 1U);
}

TEST_F(MsgThreadTest, ARunningThreadIsNotStartedTwice) {
    CTestThread thread;
    ASSERT_TRUE(thread.Start());
    thread.PostValue(50, 0);
    ASSERT_TRUE(thread.m_entered.Wait(5000));
    // A second loop would handle the next item while the first is still busy with this one.
    EXPECT_FALSE(thread.Start());
    thread.PostValue(30, 1);
    thread.Release();
    ASSERT_TRUE(thread.WaitQueueEmpty(0));
    // The blocked item is recorded only after its release, so a second loop would have put 30 in
    // front of 50.
    EXPECT_EQ(thread.Handled(), (std::vector<std::pair<int, std::int32_t>>{{50, 0}, {30, 1}}));
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_TRUE(thread.Stop());
}

}  // namespace
}  // namespace kestrel
