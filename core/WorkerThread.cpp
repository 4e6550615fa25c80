#include "core/WorkerThread.h"

#include <pthread.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/Logfile.h"

namespace kestrel {

CWorkerThread::~CWorkerThread() {
    ReleaseThread();
}

bool CWorkerThread::Start(const std::string& name, std::uint32_t waitMs) {
    // A second loop on the same object would take items from the same queue at the same time.
    if (IsRunning()) {
        GetLogfile().WriteText(name, "Thread is still running; not started again");
        return false;
    }
    ReleaseThread();  // a previous run of this object has ended
    m_nWaitMs = waitMs;
    m_bRunning.store(true, std::memory_order_release);
    m_bStop.store(false, std::memory_order_release);
    m_stopped.Clear();
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        GetLogfile().WriteText(name, "Creating thread");
        try {
            m_thread = std::thread(&CWorkerThread::ThreadBody, this);
            // The system's name for the thread (at most 15 bytes), so that profilers and top
            // tell the workers apart.
            pthread_setname_np(m_thread.native_handle(), name.substr(0, 15).c_str());
            return true;
        } catch (const std::system_error& error) {
            const int code = error.code().value();
            char buffer[256] = {};
            const char* text = strerror_r(code, buffer, sizeof buffer);
            GetLogfile().Write(name, "Error, loop %d, errno = %d", attempt, code);
            GetLogfile().Write(name, "Error, loop %d, errno = %s", attempt, text);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kStartRetryMs));
    }
    GetLogfile().WriteText(name, "Thread could not be created");
    m_bRunning.store(false, std::memory_order_release);
    m_stopped.Set();
    return false;
}

void CWorkerThread::Signal() {
    m_bStop.store(true, std::memory_order_release);
    m_wake.Set();
}

bool CWorkerThread::WaitStopped(std::uint32_t ms) {
    return m_stopped.Wait(ms);
}

bool CWorkerThread::MayStillRun() const {
    return m_bLeftRunning || (m_thread.joinable() && !m_stopped.IsSet());
}

void CWorkerThread::ReleaseThread() {
    if (!m_thread.joinable()) {
        return;
    }
    if (m_stopped.IsSet()) {
        m_thread.join();
    } else {
        m_thread.detach();
        m_bLeftRunning = true;
    }
}

void CWorkerThread::ThreadBody() {
    // Whatever ends the loop, the exit steps run: nobody may wait for a thread that has gone.
    struct ExitSteps {
        explicit ExitSteps(CWorkerThread& owner) : self(owner) {}
        CWorkerThread& self;
        ExitSteps(const ExitSteps&) = delete;
        ExitSteps& operator=(const ExitSteps&) = delete;
        ~ExitSteps() {
            self.m_bRunning.store(false, std::memory_order_release);
            self.m_stopped.Set();
        }
    } exitSteps(*this);
    try {
        OnStart();
        while (!IsStopRequested()) {
            m_wake.Wait(NextWaitMs());
            if (IsStopRequested()) {
                break;
            }
            Run();
        }
        OnExit();
    } catch (const std::exception& error) {
        GetLogfile().Write("Thread", "Thread loop ended by an exception: %s", error.what());
    } catch (...) {
        GetLogfile().WriteText("Thread", "Thread loop ended by an unknown exception");
    }
}

}  // namespace kestrel
