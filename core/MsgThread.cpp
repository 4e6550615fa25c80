/*
 * Runs a worker thread that takes items from a queue one at a time and does timed work in between.
 * Posting appends an item under m_queueLock and wakes the thread; Run then works the queue off
 * through Dispatch, which deals with the built-in types itself and hands the others to Process.
 * m_queueLock also guards the droppable byte count and the queue statistics, which change together
 * with the queue.
 */
#include "core/MsgThread.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>

#include "core/AppState.h"
#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "core/ThreadPriority.h"

namespace kestrel {

CMsgThread::CMsgThread(std::string name) : m_strName(std::move(name)) {}

CMsgThread::~CMsgThread() {
    // Items left in the queue free their payloads with them.
    ReleaseThread();
}

bool CMsgThread::Start() {
    return CWorkerThread::Start(m_strName, kInfinite);
}

void CMsgThread::Post(int type, std::int32_t p1, std::int32_t p2, std::string s1,
                      PayloadPtr payload) {
    // New work is refused once the program is closing, but TM_DRAIN still passes because
    // WaitQueueEmpty relies on it at that time too.
    if (type != TM_DRAIN && IsAppClosing()) {
        return;
    }
    Enqueue(NewItem(type, p1, p2, std::move(s1), std::move(payload)), 0, nullptr);
}

std::size_t CMsgThread::PostDroppable(int type, std::int32_t p1, std::int32_t p2,
                                      PayloadPtr payload, std::size_t bytes, std::size_t limit) {
    if (IsAppClosing()) {
        return 0;
    }
    auto item = NewItem(type, p1, p2, {}, std::move(payload));
    item->boundedBytes = bytes;
    // Receives the items pushed out, so that their payloads are freed when this method returns and
    // not while the queue is locked.
    std::vector<std::unique_ptr<CThreadMsg>> dropped;
    Enqueue(std::move(item), limit, &dropped);
    return dropped.size();
}

std::unique_ptr<CThreadMsg> CMsgThread::NewItem(int type, std::int32_t p1, std::int32_t p2,
                                                std::string s1, PayloadPtr payload) {
    auto item = std::make_unique<CThreadMsg>();
    item->type = type;
    item->p1 = p1;
    item->p2 = p2;
    item->s1 = std::move(s1);
    item->payload = std::move(payload);
    return item;
}

void CMsgThread::Enqueue(std::unique_ptr<CThreadMsg> item, std::size_t limit,
                         std::vector<std::unique_ptr<CThreadMsg>>* dropped) {
    {
        const std::lock_guard<std::mutex> guard(m_queueLock);
        // The new item's bytes count at once, but it joins the queue only after the loop and so
        // cannot be dropped itself. With a limit of 100 and 40 and 50 queued, a new 30 makes 120;
        // dropping the 40 leaves 80. An item larger than the limit pushes out all droppable ones
        // and is still queued. An item of 0 bytes skips the loop, so dropped may be null for it.
        m_nDroppableBytes += item->boundedBytes;
        // The oldest droppable items sit at the front, behind at most a few others.
        for (auto it = m_queue.begin();
             item->boundedBytes > 0 && m_nDroppableBytes > limit && it != m_queue.end();) {
            if ((*it)->boundedBytes == 0) {
                ++it;
                continue;
            }
            m_nDroppableBytes -= (*it)->boundedBytes;
            dropped->push_back(std::move(*it));
            it = m_queue.erase(it);
        }
        m_queue.push_back(std::move(item));
        UpdateQueueStats(m_queue.size());
    }
    Wake();
}

void CMsgThread::SetPriority(int priority) {
    Post(TM_SET_PRIORITY, priority, 0, PriorityName(priority));
}

// Run takes an item out only after the one before it has been dispatched. With TM_DRAIN posted
// last, an empty queue therefore means that the items ahead of it are finished, not merely taken.
// An ms of 0 waits without limit as long as the thread runs.
bool CMsgThread::WaitQueueEmpty(std::uint32_t ms) {
    Post(TM_DRAIN);
    std::uint32_t waited = 0;
    for (;;) {
        if (GetQueueLength() == 0) {
            return true;
        }
        // A thread that has ended (or never started) takes nothing more from its queue.
        if (!IsRunning() || (ms != 0 && waited >= ms)) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kQueuePollMs));
        waited += kQueuePollMs;
    }
}

bool CMsgThread::Stop(std::uint32_t ms) {
    Signal();
    const bool stopped = WaitStopped(ms);
    // Asked again because the thread may have ended just after the wait gave up.
    if (!stopped && IsRunning()) {
        GetLogfile().Write(m_strName, "Thread did not stop within %u ms and is left running", ms);
    }
    ReleaseThread();
    return stopped;
}

void CMsgThread::Log(std::string_view source, const char* format, ...) const {
    if (IsAppClosing()) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::string text = StrFormatV(format, args);
    va_end(args);
    LogText(source, std::move(text));
}

void CMsgThread::LogText(std::string_view source, std::string text) const {
    if (IsAppClosing()) {
        return;
    }
    // Without a main window to pass the line on, it goes to the log directly.
    if (GetMainWindow() == nullptr) {
        GetLogfile().WriteText(source, text);
        return;
    }
    PostToMainWindow(
        {.id = RegMsgZUZ::nMsgSendLogfile,
         .payload = std::make_unique<LogLinePayload>(std::string(source), std::move(text))});
}

// For code that may run with or without a message thread: null writes straight to the log.
void LogVia(const CMsgThread* thread, std::string_view source, std::string text) {
    if (thread != nullptr) {
        thread->LogText(source, std::move(text));
    } else {
        GetLogfile().WriteText(source, text);
    }
}

std::size_t CMsgThread::GetQueueLength() const {
    const std::lock_guard<std::mutex> guard(m_queueLock);
    return m_queue.size();
}

void CMsgThread::OnStart() {
    // A label for the log and the queue reports, not a system handle: the hash is cut to 31 bits,
    // so it is not sure to be unique.
    const auto handle = std::hash<std::thread::id>{}(std::this_thread::get_id());
    m_nHandle.store(static_cast<std::uint32_t>(handle & 0x7FFFFFFFu), std::memory_order_release);
    GetLogfile().Write(m_strName, "Starting thread, handle = x%08X", m_nHandle.load());
    m_nextTick = std::chrono::steady_clock::now() + m_tickPeriod;
}

std::uint32_t CMsgThread::NextWaitMs() {
    if (m_tickPeriod.count() <= 0) {
        return kInfinite;
    }
    // Rounds up, since 0.4 ms left would otherwise become a wait of 0 and the thread would spin
    // until the tick is due. An overdue tick gives a negative rest, which the clamp turns into 0.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(m_nextTick - std::chrono::steady_clock::now());
    return static_cast<std::uint32_t>(
        std::clamp(left, std::chrono::milliseconds(0), m_tickPeriod).count());
}

void CMsgThread::TickIfDue() {
    if (m_tickPeriod.count() <= 0) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextTick) {
        return;
    }
    // Counts from now, so missed ticks are not made up for: with a period of 100 ms, a tick due at
    // 200 but run at 350 is followed by one at 450. Set before OnTick, so that a tick that throws
    // also waits a full period.
    m_nextTick = now + m_tickPeriod;
    try {
        OnTick();
    } catch (const std::exception& error) {
        GetLogfile().Write(m_strName, "Exception in timed work: %s", error.what());
    } catch (...) {
        GetLogfile().WriteText(m_strName, "Unknown exception in timed work");
    }
}

void CMsgThread::Run() {
    while (!IsStopRequested()) {
        // Checked before each item, so that a long queue does not hold up the timed work.
        TickIfDue();
        std::unique_ptr<CThreadMsg> item;
        {
            // The lock covers only the removal. Dispatch runs without it, so a handler can post to
            // its own thread.
            const std::lock_guard<std::mutex> guard(m_queueLock);
            if (m_queue.empty()) {
                return;
            }
            item = std::move(m_queue.front());
            m_queue.pop_front();
            m_nDroppableBytes -= item->boundedBytes;
            UpdateQueueStats(m_queue.size());
        }
        Dispatch(*item);
    }
}

void CMsgThread::Dispatch(CThreadMsg& item) {
    // These types have no work of their own; being taken from the queue is all they are for.
    if (item.type <= TM_DRAIN) {
        return;
    }
    if (item.type == TM_SET_PRIORITY) {
        GetLogfile().Write(m_strName, "Set priority to %d (%s)", item.p1, item.s1.c_str());
        if (const int error = SetCurrentThreadPriority(item.p1); error != 0) {
            char buffer[256] = {};
            // The GNU strerror_r returns the text and need not put it into buffer, so its result
            // is what gets printed.
            GetLogfile().Write(m_strName, "Error setting priority %d, errno = %d (%s)", item.p1,
                               error, strerror_r(error, buffer, sizeof buffer));
        }
        return;
    }
    // A handler that throws must not end the thread: its queue would grow without bound.
    try {
        Process(item);
    } catch (const std::exception& error) {
        GetLogfile().Write(m_strName, "Exception handling item type %d: %s", item.type,
                           error.what());
    } catch (...) {
        GetLogfile().Write(m_strName, "Unknown exception handling item type %d", item.type);
    }
}

// Called with m_queueLock held. Reports at most once per clock second, with the largest length
// seen since the last report: lengths of 3, 8 and 5 within one second lead to a report of at least
// 8 at the first call in a later second. The peak starts again from 0 even when the program is not
// running and nothing is posted.
void CMsgThread::UpdateQueueStats(std::size_t length) {
    m_nLargestQueue = std::max(m_nLargestQueue, length);
    const std::time_t now = std::time(nullptr);
    if (now == m_lastReport) {
        return;
    }
    if (IsAppRunning()) {
        PostToMainWindow({.id = RegMsgZUZ::nMsgQueueSize,
                          .wParam = m_nHandle.load(std::memory_order_acquire),
                          .lParam = static_cast<std::int64_t>(m_nLargestQueue)});
    }
    m_nLargestQueue = 0;
    m_lastReport = now;
}

}  // namespace kestrel
