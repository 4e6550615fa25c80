#pragma once
// The application's 18 worker threads, wired together, started in the program's order with their
// priorities and stopped in the closing order with bounded waits. The workers post to each other
// and share the FFT wisdom, so when any of them does not stop, the whole set is kept until the
// process ends: nothing it uses is freed and no soundcard is closed under it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/CommsThread.h"
#include "console/UdpListener.h"
#include "engine/DataMainThread.h"
#include "engine/DemodThread.h"
#include "engine/FftWisdom.h"

namespace kestrel {

class CWorkerThreads {
  public:
    static constexpr int kDemodCount = CDataMainThread::kChannelCount;
    // How long start-up waits for a new thread to take its priority item. A thread that has not
    // taken it by then is reported and start-up goes on.
    static constexpr std::uint32_t kStartWaitMs = 10000;
    static constexpr std::uint32_t kDrainWaitMs = 5000;

    // How long the closing waits for each thread: to drain its queue, then to stop.
    struct StopBounds {
        std::uint32_t drainMs = kDrainWaitMs;
        std::uint32_t stopMs = CMsgThread::kStopWaitMs;
    };

    CWorkerThreads();
    explicit CWorkerThreads(StopBounds bounds);
    // Stops the threads unless StopAll has, then destroys the set in the reverse order of
    // building (each Demod closes its soundcard) or, when a thread of it may still run, keeps
    // all of it for the rest of the process.
    ~CWorkerThreads();
    CWorkerThreads(const CWorkerThreads&) = delete;
    CWorkerThreads& operator=(const CWorkerThreads&) = delete;

    // "TCP/IP Comms", "UDP Listener", "Data Main" at normal priority, then "Demod 1 of 15" ..
    // "Demod 15 of 15" below normal; each started, given its priority and drained before the
    // next. Sets the application's running flag at the end. Returns whether every thread runs.
    // With wisdomFolder (the per-user folder; empty: none), the spectrum's plans are measured
    // once and kept there as FFTW wisdom.
    bool StartAll(const std::string& wisdomFolder = {});
    // The names of the threads that StartAll could not start, in start-up order.
    const std::vector<std::string>& FailedToStart() const { return m_failedToStart; }

    // The closing order: "TCP/IP Comms", "Data Main", "UDP Listener", then Demod 1 .. 15, each
    // drained and stopped within the bounds. The caller has cleared the running flag, set the
    // closing flag and disconnected from the console first. Returns whether every thread stopped.
    bool StopAll();

    // A thread of the set with the priority it starts at.
    struct Slot {
        CMsgThread* thread;
        int priority;  // 0 normal, -1 below normal
    };
    // The order StartAll starts the threads in, and the order StopAll stops them in.
    std::vector<Slot> StartOrder();
    std::vector<CMsgThread*> StopOrder();

    CCommsThread& Comms() { return m_pSet->comms; }
    CUdpListener& Listener() { return m_pSet->listener; }
    CDataMainThread& DataMain() { return m_pSet->dataMain; }
    CDemodThread& Demod(int index) { return *m_pSet->demods.at(static_cast<std::size_t>(index)); }

  private:
    struct Set {
        CFftWisdom fftWisdom;  // outlives Data Main, which plans from it
        CCommsThread comms;
        CDataMainThread dataMain;
        CUdpListener listener;
        std::array<std::unique_ptr<CDemodThread>, kDemodCount> demods;

        bool MayStillRun() const;
    };

    static void KeepUntilExit(std::unique_ptr<Set> set);
    bool StartOne(CMsgThread& thread, int priority);
    bool StopOne(CMsgThread& thread) const;

    std::unique_ptr<Set> m_pSet;
    StopBounds m_bounds;
    bool m_bStopped = false;  // StopAll has run
    std::vector<std::string> m_failedToStart;
};

}  // namespace kestrel
