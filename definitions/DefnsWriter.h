#pragma once
// The definitions file's own writer thread, so that saving never holds up the user interface.
// The caller hands over a copy of the whole list and goes on at once; the thread formats it and
// writes the file. Lists are written in the order they were handed over, and a list still
// waiting when a newer one arrives is dropped unwritten: the file always ends with the newest
// list, and an older list never overwrites a newer one.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "definitions/ChannelDefns.h"

namespace kestrel {

class CDefnsWriter {
  public:
    // How long closing waits for the last write.
    static constexpr std::chrono::milliseconds kCloseWait{5000};
    // The outcome of a list that was written, on the writer thread. It must not call the writer.
    using Done = std::function<void(const CDefnsFileResult&)>;

    // Writes to path through ops, which must outlive the thread.
    explicit CDefnsWriter(std::string path, IFileOps& ops = GetSystemFileOps());
    // Closes with kCloseWait unless closed already.
    ~CDefnsWriter();
    CDefnsWriter(const CDefnsWriter&) = delete;
    CDefnsWriter& operator=(const CDefnsWriter&) = delete;

    const std::string& Path() const { return m_strPath; }

    // Takes the list over, to be written after every list handed over before it. A list still
    // waiting is dropped with its done. Once closed, nothing more is written (logged).
    void Write(CChannelDefns list, Done done);
    // Waits until every list handed over has been written or dropped; true when that happened
    // within the limit.
    bool WaitIdle(std::chrono::milliseconds limit);
    bool WaitIdle() { return WaitIdle(std::chrono::milliseconds::max()); }
    // Waits up to the limit for the last write and ends the thread. A write that has not ended
    // by then is logged and left to finish on its own, without reporting its outcome. Returns
    // whether everything handed over was written.
    bool Close(std::chrono::milliseconds limit = kCloseWait);

  private:
    struct State;
    static void Run(const std::shared_ptr<State>& state);

    std::string m_strPath;
    std::shared_ptr<State> m_state;  // shared with a thread that closing had to leave behind
    std::thread m_thread;
};

}  // namespace kestrel
