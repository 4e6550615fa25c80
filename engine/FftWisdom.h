#pragma once
// Measured transform plans, kept from one run to the next. FFTW plans a transform fastest once it
// has timed the candidates on this machine, which takes seconds for a large size; its "wisdom"
// records what it found. CFftWisdom reads the wisdom file of the per-user folder at start and has
// each spectrum size it is asked for that has no wisdom yet measured by the helper program
// kestrel-fft-wisdom, in a below-normal-priority process of its own: FFTW's single-precision
// planner cannot make any other plan while it measures, and the spectrum must go on planning
// meanwhile. The helper takes in the wisdom file first (so the sizes known stay known), measures
// and writes all its wisdom to a pipe; CFftWisdom checks that answer as it checks the file, takes
// it in and writes the file again (a new file renamed over the old one). Once FFTW holds wisdom for
// a size, every plan of that size made afterwards, estimated ones included, is the measured plan:
// the spectrum makes its plan again when Generation changes. Until then the estimated plan serves.
//
// The file starts with our own lines naming the machine's processor and the FFTW version; a file
// from elsewhere, or one FFTW cannot read, is ignored with a log line and measured afresh.
//
// Threads: any thread may call Request, Generation and IsMeasuring. A thread of CFftWisdom's own
// starts the helper and waits for its answer; the planner lock is held only to take it in.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "core/UniqueFd.h"

namespace kestrel {

class CFftWisdom {
  public:
    static constexpr const char* kFileName = "FftwWisdom.txt";
    static constexpr const char* kHelperName = "kestrel-fft-wisdom";
    static constexpr double kMeasureSeconds = 5.0;  // FFTW's own bound on one measurement
    static constexpr std::size_t kMaxFileBytes = 1u << 20;

    CFftWisdom();
    ~CFftWisdom();
    CFftWisdom(const CFftWisdom&) = delete;
    CFftWisdom& operator=(const CFftWisdom&) = delete;

    // The helper program to run; by default kHelperName in the program's own folder. Before Open.
    void SetHelper(const std::string& path) { m_strHelper = path; }

    // Takes in the wisdom file of folder (when there is one) and starts the measuring thread;
    // measurements are written back there. Once only.
    void Open(const std::string& folder);
    // Ends a measurement in progress (its helper is killed) and stops the measuring thread.
    void Close();

    // Asks for the in-place forward single-precision transform of n points to be measured;
    // returns at once. Nothing happens before Open, when FFTW already has wisdom for n, or once
    // the helper could not be started.
    void Request(int n);
    // Changes each time wisdom has been taken in.
    std::uint64_t Generation() const { return m_nGeneration.load(std::memory_order_acquire); }
    // True while a helper measures.
    bool IsMeasuring() const { return m_bMeasuring.load(std::memory_order_acquire); }
    // Waits until every size asked for has been dealt with; false on the time-out.
    bool WaitUntilIdle(std::chrono::milliseconds timeout);

    // The file's first lines for this machine and FFTW build.
    static std::string Header();
    // Takes in a wisdom file's text (or a helper's answer); false, with nothing taken in and the
    // wisdom held before kept, when it is not ours, too large, or not wisdom in the form FFTW
    // writes it.
    static bool Import(const std::string& text);
    // Takes in a helper's answer for n points: true when it is wisdom of ours (as Import) and FFTW
    // now holds wisdom for n.
    static bool ImportAnswer(const std::string& answer, int n);
    // The text of the file at path, at most kMaxFileBytes + 1 bytes of it (more is not ours);
    // false when there is no file to read.
    static bool ReadFile(const std::string& path, std::string& text);
    // Whether FFTW holds wisdom for the in-place forward single-precision transform of n points.
    static bool HasWisdomFor(int n);

  private:
    void Run();
    void Measure(int n);
    // Starts the helper for n points; its answer comes on the returned descriptor (none: not
    // started, logged).
    CUniqueFd StartHelper(int n);
    // Reads the helper's answer, reaps it and says whether it ended well.
    bool TakeAnswer(int fd, std::string& answer);
    void Save(const std::string& wisdom);
    void ReadStartFile();

    std::string m_strPath;
    std::string m_strHelper;
    std::thread m_thread;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<int> m_requests;
    pid_t m_helper = 0;  // the helper running, until it is reaped; with m_lock
    bool m_bBusy = false;
    bool m_bStop = false;
    bool m_bHelperMissing = false;
    std::atomic<bool> m_bMeasuring{false};
    std::atomic<std::uint64_t> m_nGeneration{0};
};

}  // namespace kestrel
