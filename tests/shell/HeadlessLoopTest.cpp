/*
 * Drives the loop from the test's own thread while other threads post messages or ask it to quit,
 * and observes it through the three handlers given to SetHandlers: messages, socket readiness and
 * timers. The handlers write to plain locals without a lock, which is sound only because they run
 * on the thread that is inside RunUntil or RunFor. RunUntil is expected to return true once its
 * condition holds, RunFor false when its time runs out and true when a quit ended it.
 */
#include "shell/HeadlessLoop.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace kestrel {
namespace {

// Counts its living instances in a shared counter. Copying is deleted so that each increment is
// matched by one decrement, and the counter is atomic because a payload made on one thread can be
// freed on another.
class CountedPayload : public Payload {
  public:
    explicit CountedPayload(std::atomic<int>& live) : m_live(live) { ++m_live; }
    ~CountedPayload() override { --m_live; }
    CountedPayload(const CountedPayload&) = delete;
    CountedPayload& operator=(const CountedPayload&) = delete;

  private:
    std::atomic<int>& m_live;
};

TEST(HeadlessLoop, MessagesFromAnyThreadArriveInOrderOnTheLoopThread) {
    CHeadlessLoop loop;
    std::vector<std::int64_t> seen;
    std::thread::id handlerThread;
    loop.SetHandlers(
        [&](WindowMessage& message) {
            seen.push_back(message.lParam);
            handlerThread = std::this_thread::get_id();
        },
        nullptr, nullptr);
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i) {
            WindowMessage message;
            message.id = 1;
            message.lParam = i;
            loop.PostMessage(std::move(message));
        }
    });
    EXPECT_TRUE(loop.RunUntil([&] { return seen.size() == 100; }, std::chrono::seconds(10)));
    poster.join();
    for (std::int64_t i = 0; i < 100; ++i) {
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
    }
    EXPECT_EQ(handlerThread, std::this_thread::get_id());
}

TEST(HeadlessLoop, TimersRepeatUntilStoppedAndSocketsReportReadiness) {
    CHeadlessLoop loop;
    int ticks = 0;
    std::vector<std::uint64_t> ready;
    loop.SetHandlers(
        nullptr,
        [&](std::uint64_t id, bool readable, bool /*writable*/) {
            if (readable) {
                ready.push_back(id);
            }
        },
        [&](unsigned id) {
            EXPECT_EQ(id, 101U);
            if (++ticks == 3) {
                // Stops the timer from inside its own handler. At 10 ms a tick, the 300 ms run
                // below leaves room for many more than three, so a count of exactly 3 shows that
                // the stop took effect.
                loop.StopTimer(101);
            }
        });
    loop.StartTimer(101, 10);
    EXPECT_FALSE(loop.RunFor(std::chrono::milliseconds(300)));
    EXPECT_EQ(ticks, 3);

    int fds[2] = {-1, -1};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    loop.Watch(fds[0], 7, false);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_TRUE(loop.RunUntil([&] { return !ready.empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(ready.front(), 7U);
    // Takes the id given to Watch, not the descriptor, and comes before close so that the loop
    // does not keep a descriptor number the system may hand out again.
    loop.Unwatch(7);
    close(fds[0]);
    close(fds[1]);
}

TEST(HeadlessLoop, QuitFromAnotherThreadEndsTheLoopAndLaterPostsAreFreed) {
    CHeadlessLoop loop;
    std::atomic<int> live{0};
    int delivered = 0;
    loop.SetHandlers([&](WindowMessage& /*message*/) { ++delivered; }, nullptr, nullptr);
    std::thread quitter([&] {
        WindowMessage before;
        before.payload = std::make_unique<CountedPayload>(live);
        loop.PostMessage(std::move(before));
        loop.Quit();
    });
    EXPECT_TRUE(loop.RunFor(std::chrono::seconds(10)));
    quitter.join();
    EXPECT_EQ(delivered, 1);  // posted before the quit: still handled
    WindowMessage after;
    after.payload = std::make_unique<CountedPayload>(live);
    EXPECT_FALSE(loop.PostMessage(std::move(after)));
    // Covers both payloads, the delivered and the refused one. The variable after is still in
    // scope here, so the count would be 1 if PostMessage had left the payload in it.
    EXPECT_EQ(live.load(), 0);
}

}  // namespace
}  // namespace kestrel
