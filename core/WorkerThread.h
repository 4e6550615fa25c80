#pragma once
// The skeleton of every background thread: a wake event, a stopped event, a stop flag and a loop
// that calls the start, run and exit steps of the derived class.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "core/Event.h"

namespace kestrel {

class CWorkerThread {
  public:
    static constexpr int kStartAttempts = 10;
    static constexpr unsigned kStartRetryMs = 250;

    CWorkerThread() = default;
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;
    // Owners stop their threads before destroying them: by the time this runs, the derived
    // class's steps are gone, so a thread still running here is only left, never stopped.
    virtual ~CWorkerThread();

    // Creates the thread; returns whether it runs. After kStartAttempts failures the running flag
    // is cleared and the stopped event set, so nobody waits for a thread that never existed.
    // While a previous run still goes on (also one that did not stop in time) nothing is started
    // and the result is false.
    bool Start(const std::string& name, std::uint32_t waitMs);
    // Asks the loop to end after the step in hand.
    void Signal();
    // Waits up to ms for the loop to end; returns whether it has ended.
    bool WaitStopped(std::uint32_t ms);

    bool IsRunning() const { return m_bRunning.load(std::memory_order_acquire); }
    // Whether the thread may still use this object: it has not ended, or a stop that timed out
    // left it running (nobody can tell when such a thread has let go). The owner's thread asks;
    // an object for which this holds must never be destroyed.
    bool MayStillRun() const;

  protected:
    virtual void OnStart() = 0;
    virtual void Run() = 0;
    virtual void OnExit() = 0;

    bool IsStopRequested() const { return m_bStop.load(std::memory_order_acquire); }
    // How long the loop sleeps until it runs again with nothing woken: the wait given to Start,
    // unless the derived class has timed work of its own.
    virtual std::uint32_t NextWaitMs() { return m_nWaitMs; }
    void Wake() { m_wake.Set(); }
    // Joins a thread that has ended, or leaves one that did not stop to run on its own. Nothing it
    // uses is freed here: a thread that does not stop is never killed.
    void ReleaseThread();

  private:
    void ThreadBody();

    CEvent m_wake{CEvent::Reset::kAuto, false};
    CEvent m_stopped{CEvent::Reset::kManual, true};
    std::uint32_t m_nWaitMs = kInfinite;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bRunning{false};
    std::thread m_thread;
    bool m_bLeftRunning = false;  // detached before it ended
};

}  // namespace kestrel
