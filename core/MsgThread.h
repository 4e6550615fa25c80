#pragma once
// A named worker thread with a first-in-first-out queue of work items. Any thread posts; the
// worker handles the items one at a time, outside the queue lock, in the order they were posted.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/Format.h"
#include "core/ThreadMsg.h"
#include "core/WorkerThread.h"

namespace kestrel {

class CMsgThread : public CWorkerThread {
  public:
    static constexpr std::uint32_t kStopWaitMs = 5000;
    static constexpr std::uint32_t kQueuePollMs = 10;

    explicit CMsgThread(std::string name = {});
    ~CMsgThread() override;
    CMsgThread(const CMsgThread&) = delete;
    CMsgThread& operator=(const CMsgThread&) = delete;

    // The name is set by the owner before Start; it is the source of the thread's own log lines.
    void SetName(std::string name) { m_strName = std::move(name); }
    const std::string& GetName() const { return m_strName; }

    bool Start();

    // Never blocks beyond the queue lock. While the application closes only TM_DRAIN is queued;
    // anything else is dropped and its payload freed.
    void Post(int type, std::int32_t p1 = 0, std::int32_t p2 = 0, std::string s1 = {},
              PayloadPtr payload = nullptr);
    void PostString(int type, std::string s1) { Post(type, 0, 0, std::move(s1)); }
    void PostValue(int type, std::int32_t p1) { Post(type, p1); }

    // Queues TM_SET_PRIORITY; the thread sets its own priority when it takes the item.
    void SetPriority(int priority);

    // Queues TM_DRAIN and waits until the queue is empty, or until ms have passed (0: no limit).
    // The time is counted in polls of kQueuePollMs. Returns whether the queue became empty; gives
    // up at once when the thread is not running.
    bool WaitQueueEmpty(std::uint32_t ms);

    // Asks the loop to end and waits up to ms. A thread that does not stop is logged and left
    // running on its own (see MayStillRun). Returns whether it stopped.
    bool Stop(std::uint32_t ms = kStopWaitMs);

    // How the thread's work logs (the rule is in docs/ARCHITECTURE.md, "Logging"): formats the
    // line here and sends it to the main window's log handler (straight to the log when there is
    // no main window). Silent while the application closes. Any thread may call it.
    void Log(std::string_view source, const char* format, ...) const KESTREL_PRINTF(3, 4);
    // The same for a finished text, which is never read as a format.
    void LogText(std::string_view source, std::string text) const;

    std::size_t GetQueueLength() const;

  protected:
    // Queues an item that may be dropped: the bytes of such items in the queue are bounded by
    // limit, and while the new item would pass it the oldest of them are taken out and freed.
    // The new item is always queued; other items are never dropped and the order of the rest
    // stays. Returns how many items were dropped. Never blocks beyond the queue lock.
    std::size_t PostDroppable(int type, std::int32_t p1, std::int32_t p2, PayloadPtr payload,
                              std::size_t bytes, std::size_t limit);

    void OnStart() override;
    void Run() override;
    void OnExit() override {}

    // Handles one item. A handler that consumes the payload takes it out of the item.
    virtual void Process(CThreadMsg& item) = 0;

    // Timed work: OnTick runs on the thread once per period, between items (also while items
    // keep coming) and when none come. Set before Start; 0, the default, means none.
    void SetTickPeriod(std::chrono::milliseconds period) { m_tickPeriod = period; }
    virtual void OnTick() {}

  private:
    static std::unique_ptr<CThreadMsg> NewItem(int type, std::int32_t p1, std::int32_t p2,
                                               std::string s1, PayloadPtr payload);
    // Appends the item; while droppable items pass limit, the oldest of them leave the queue
    // into dropped (freed by the caller, outside the lock).
    void Enqueue(std::unique_ptr<CThreadMsg> item, std::size_t limit,
                 std::vector<std::unique_ptr<CThreadMsg>>* dropped);
    std::uint32_t NextWaitMs() override;
    void TickIfDue();
    void UpdateQueueStats(std::size_t length);  // queue lock held
    void Dispatch(CThreadMsg& item);

    std::string m_strName;
    mutable std::mutex m_queueLock;
    std::deque<std::unique_ptr<CThreadMsg>> m_queue;
    std::size_t m_nDroppableBytes = 0;        // the boundedBytes of the items in the queue
    std::atomic<std::uint32_t> m_nHandle{0};  // the thread's number in log lines and statistics
    std::size_t m_nLargestQueue = 0;
    std::time_t m_lastReport = 0;
    std::chrono::milliseconds m_tickPeriod{0};
    std::chrono::steady_clock::time_point m_nextTick;
};

// For objects that run on a worker without being it (a signal chain, a datagram stream): their
// lines go through the thread they were given, or straight to the log when they run without one
// (tools, tests).
void LogVia(const CMsgThread* thread, std::string_view source, std::string text);

}  // namespace kestrel
