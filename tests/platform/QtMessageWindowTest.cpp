/*
 * Posts window messages through CQtMessageWindow, from the test's thread and from workers, and
 * checks what reaches a QObject once the Qt event queue is run. Message() builds messages whose
 * fields can be checked against each other, CReceiver records what is delivered, and
 * ProcessUntil() pumps the queue, where posts wait until then. A counter shared by the payloads
 * tells whether they were freed, delivered or not. The log test sends its line down the same path.
 */
#include "platform/QtMessageWindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Logfile.h"
#include "core/RegisteredMessages.h"

namespace kestrel {
namespace {

// A payload that counts its destructions.
class CountedPayload final : public Payload {
  public:
    explicit CountedPayload(std::atomic<int>& freed, int value_ = 0)
        : value(value_), m_freed(freed) {}
    ~CountedPayload() override { ++m_freed; }
    // A copy would add a destruction of its own, and the count would no longer match the number of
    // posts.
    CountedPayload(const CountedPayload&) = delete;
    CountedPayload& operator=(const CountedPayload&) = delete;
    int value;

  private:
    // Held by reference: the counter has to outlive the payloads that count in it.
    std::atomic<int>& m_freed;
};

struct Received {
    unsigned id;
    std::int64_t wParam;
    std::int64_t lParam;
    int payloadValue;
    std::thread::id thread;
};

// Takes every window message delivered to it, on the thread it lives on.
class CReceiver : public QObject {
  public:
    bool event(QEvent* event) override {
        auto* windowMessage = dynamic_cast<CWindowMessageEvent*>(event);
        if (windowMessage == nullptr) {
            return QObject::event(event);
        }
        WindowMessage& message = windowMessage->Message();
        EXPECT_EQ(event->type(), EventTypeForMessage(message.id));
        // Only looked at, not moved out, so the payload still goes with its event. Without a
        // payload, or with another kind such as a log line, the recorded value is -1.
        const auto* payload = dynamic_cast<const CountedPayload*>(message.payload.get());
        received.push_back({message.id, message.wParam, message.lParam,
                            payload != nullptr ? payload->value : -1, std::this_thread::get_id()});
        if (const auto* line = dynamic_cast<const LogLinePayload*>(message.payload.get())) {
            logLines.push_back(line->source + ": " + line->text);
        }
        return true;
    }

    std::vector<Received> received;
    std::vector<std::string> logLines;
};

// Runs the calling thread's events in slices of up to 50 ms until done() holds or ten seconds
// pass. The condition is asked once more at the end, so a message arriving in the last slice still
// counts.
bool ProcessUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return done();
}

WindowMessage Message(unsigned id, std::int64_t wParam, std::atomic<int>& freed, int value) {
    WindowMessage message;
    message.id = id;
    message.wParam = wParam;
    // Derived from wParam so that mixed-up or truncated parameters show: 2005 travels with -2005.
    message.lParam = -wParam;
    message.payload = std::make_unique<CountedPayload>(freed, value);
    return message;
}

TEST(QtMessageWindow, OneEventTypePerNameForEveryCaller) {
    std::vector<QEvent::Type> fromThreads(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < fromThreads.size(); ++i) {
        // Each thread writes its own element, and the vector is not resized meanwhile, so no lock
        // is needed.
        threads.emplace_back(
            [&fromThreads, i] { fromThreads[i] = EventTypeForMessage(RegMsgZUZ::nMsgFFTData); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const QEvent::Type type = EventTypeForName("RegMsgZUZ::nMsgFFTData");
    EXPECT_GE(type, QEvent::User);
    for (const QEvent::Type each : fromThreads) {
        EXPECT_EQ(each, type);
    }

    const std::set<QEvent::Type> types = {EventTypeForMessage(RegMsgZUZ::nMsgAddText),
                                          EventTypeForMessage(RegMsgZUZ::nMsgFFTData),
                                          EventTypeForMessage(RegMsgZUZ::nMsgCurrSignal),
                                          EventTypeForMessage(RegMsgZUZ::nMsgSyncLost)};
    // A set drops duplicates, so four entries mean four distinct types.
    EXPECT_EQ(types.size(), 4U);
    EXPECT_EQ(EventTypeForMessage(0x1234), QEvent::None);  // never registered
}

TEST(QtMessageWindow, PostsFromWorkersArriveOnTheReceiversThreadInOrder) {
    CReceiver receiver;
    CQtMessageWindow window(&receiver);
    std::atomic<int> freed{0};
    constexpr int kThreads = 4;
    constexpr int kEach = 100;

    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&window, &freed, t] {
            for (int i = 0; i < kEach; ++i) {
                // The number carries its sender and position: post 5 of worker 2 is 2005, taken
                // apart below as 2005 / 1000 = 2 and 2005 % 1000 = 5. This holds while kEach is at
                // most 1000.
                EXPECT_TRUE(window.PostMessage(
                    Message(RegMsgZUZ::nMsgQueueSize, t * 1000 + i, freed, t * 1000 + i)));
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    ASSERT_TRUE(ProcessUntil([&] { return receiver.received.size() == kThreads * kEach; }));

    // The position expected next from each worker; how the workers' posts interleave is left open.
    std::vector<int> next(kThreads, 0);
    for (const Received& r : receiver.received) {
        EXPECT_EQ(r.id, RegMsgZUZ::nMsgQueueSize);
        EXPECT_EQ(r.thread, std::this_thread::get_id());
        EXPECT_EQ(r.lParam, -r.wParam);
        EXPECT_EQ(r.payloadValue, r.wParam);
        const auto t = static_cast<std::size_t>(r.wParam / 1000);
        EXPECT_EQ(r.wParam % 1000, next[t]++);  // each worker's posts keep their order
    }
    EXPECT_EQ(freed, kThreads * kEach);  // every delivered payload freed with its event
}

TEST(QtMessageWindow, PayloadsOfUndeliveredOrRefusedPostsAreFreed) {
    std::atomic<int> freed{0};
    {
        auto receiver = std::make_unique<CReceiver>();
        CQtMessageWindow window(receiver.get());
        EXPECT_TRUE(window.PostMessage(Message(RegMsgZUZ::nMsgFFTData, 1, freed, 1)));
        EXPECT_TRUE(window.PostMessage(Message(RegMsgZUZ::nMsgFFTData, 2, freed, 2)));
        // Removing the posted events deletes them undelivered, and both payloads must go with them
        // while the receiver still lives.
        QCoreApplication::removePostedEvents(receiver.get());
        EXPECT_EQ(freed, 2);

        EXPECT_TRUE(window.PostMessage(Message(RegMsgZUZ::nMsgFFTData, 3, freed, 3)));
        window.Detach();
        receiver.reset();  // destroying the receiver discards what was posted to it
        EXPECT_EQ(freed, 3);

        // Detached, the window refuses the post, and the payload must be gone by the next line:
        // freed goes from 3 to 4.
        EXPECT_FALSE(window.PostMessage(Message(RegMsgZUZ::nMsgFFTData, 4, freed, 4)));
        EXPECT_EQ(freed, 4);
    }

    CReceiver receiver;
    CQtMessageWindow window(&receiver);
    EXPECT_FALSE(window.PostMessage(Message(0x1234, 5, freed, 5)));  // an unregistered number
    EXPECT_EQ(freed, 5);
    QCoreApplication::processEvents();
    EXPECT_TRUE(receiver.received.empty());
}

TEST(QtMessageWindow, TheLogReachesAQtWindow) {
    CReceiver receiver;
    CQtMessageWindow window(&receiver);
    GetLogfile().SetWindow(&window);
    std::thread([] { GetLogfile().Write("UDP Listener", "Receive %d", 7); }).join();
    // The log must not keep a pointer to this local window, so it is cleared before the assertion
    // below can leave the test. The line is already queued for the receiver and still arrives.
    GetLogfile().SetWindow(nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return !receiver.logLines.empty(); }));
    EXPECT_EQ(receiver.logLines, std::vector<std::string>{"UDP Listener: Receive 7"});
    EXPECT_EQ(receiver.received[0].id, RegMsgZUZ::nMsgAddText);
}

}  // namespace
}  // namespace kestrel
