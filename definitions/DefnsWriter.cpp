/*
 * Saves definition lists on one background thread, fed through a queue with a single place. Write
 * puts a list in pending and wakes Run, which takes it out, sets busy, saves it with the lock
 * released, then reports the outcome and signals idle. WaitIdle and Close wait for that signal.
 * One mutex guards every field that changes, in a State shared by the caller and the thread.
 */
#include "definitions/DefnsWriter.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#include "core/Logfile.h"

namespace kestrel {

namespace {

struct Job {
    CChannelDefns list;
    CDefnsWriter::Done done;
};
}  // namespace

struct CDefnsWriter::State {
    State(std::string path_, IFileOps& ops_) : path(std::move(path_)), ops(ops_) {}

    const std::string path;
    IFileOps& ops;

    std::mutex lock;
    std::condition_variable wake;  // a list waits, or closing began
    std::condition_variable idle;  // a write ended
    std::optional<Job> pending;
    bool busy = false;      // a write is going on
    bool closing = false;   // no more lists are taken; the thread ends once none waits
    bool reporting = true;  // outcomes go to their done; off once closing gave up waiting

    bool Idle() const { return !pending && !busy; }
};

CDefnsWriter::CDefnsWriter(std::string path, IFileOps& ops)
    : m_strPath(std::move(path)), m_state(std::make_shared<State>(m_strPath, ops)) {
    // The thread gets its own reference to the State, so a detached thread can still finish once
    // this object is gone.
    m_thread = std::thread([state = m_state] { Run(state); });
}

CDefnsWriter::~CDefnsWriter() {
    Close();
}

void CDefnsWriter::Run(const std::shared_ptr<State>& state) {
    std::unique_lock<std::mutex> lock(state->lock);
    for (;;) {
        state->wake.wait(lock, [&] { return state->pending || state->closing; });
        // Woken with nothing pending means closing. A list that still waits when closing begins is
        // written first.
        if (!state->pending) {
            return;
        }
        Job job = std::move(*state->pending);
        state->pending.reset();
        state->busy = true;
        // The save runs unlocked so that Write can queue meanwhile. The job has left pending, so
        // busy is what keeps Idle false.
        lock.unlock();

        const CDefnsFileResult result = job.list.SaveFile(state->path, state->ops);
        job.list.Clear();

        lock.lock();
        state->busy = false;
        // Runs under the lock: Close cannot turn reporting off halfway through, and a done that
        // called Write would block on the same mutex.
        if (state->reporting && job.done) {
            job.done(result);
        }
        state->idle.notify_all();
    }
}

void CDefnsWriter::Write(CChannelDefns list, Done done) {
    std::optional<Job> replaced;  // freed once the lock is given back
    {
        const std::lock_guard<std::mutex> guard(m_state->lock);
        if (m_state->closing) {
            GetLogfile().Write(kDefnsLogSource,
                               "The channel definitions were not saved: the program is closing");
            return;
        }
        // With list A being written and B waiting, handing over C drops B; A has already left
        // pending and completes.
        replaced = std::move(m_state->pending);
        m_state->pending.emplace(Job{std::move(list), std::move(done)});
        m_state->wake.notify_one();
    }
}

bool CDefnsWriter::WaitIdle(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_state->lock);
    const auto idle = [this] { return m_state->Idle(); };
    // Adding the largest duration to the current time would overflow, so it takes the untimed
    // wait.
    if (limit == std::chrono::milliseconds::max()) {
        m_state->idle.wait(lock, idle);
        return true;
    }
    return m_state->idle.wait_for(lock, limit, idle);
}

bool CDefnsWriter::Close(std::chrono::milliseconds limit) {
    if (!m_thread.joinable()) {
        return true;
    }
    bool written = false;
    {
        std::unique_lock<std::mutex> lock(m_state->lock);
        m_state->closing = true;
        m_state->wake.notify_one();
        written = m_state->idle.wait_for(lock, limit, [this] { return m_state->Idle(); });
        if (!written) {
            m_state->reporting = false;
        }
    }
    if (written) {
        m_thread.join();
        return true;
    }
    GetLogfile().Write(kDefnsLogSource,
                       "Closing: the channel definitions file \"%s\" was still being written "
                       "after %lld ms; the last changes may not be saved",
                       m_strPath.c_str(), static_cast<long long>(limit.count()));
    m_thread.detach();
    return false;
}

}  // namespace kestrel
