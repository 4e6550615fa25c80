#pragma once
// Measured transform plans, kept from one run to the next. FFTW plans a transform fastest once it
// has timed the candidates on this machine, which takes seconds for a large size; its "wisdom"
// records what it found. CFftWisdom reads the wisdom file of the per-user folder at start,
// measures on a low-priority thread of its own each spectrum size it is asked for that has no
// wisdom yet, and writes the file again after each (a new file renamed over the old one). Once
// FFTW holds wisdom for a size, every plan of that size made afterwards, estimated ones
// included, is the measured plan: the spectrum makes its plan again when Generation changes.
//
// The file starts with our own lines naming the machine's processor and the FFTW version; a file
// from elsewhere, or one FFTW cannot read, is ignored with a log line and measured afresh.
//
// Threads: any thread may call Request, Generation and IsMeasuring. A measurement holds the FFTW
// planner lock for up to kMeasureSeconds; the spectrum does not wait for it (see IsMeasuring).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace kestrel {

class CFftWisdom {
  public:
    static constexpr const char* kFileName = "FftwWisdom.txt";
    static constexpr double kMeasureSeconds = 5.0;  // FFTW's own bound on one measurement
    static constexpr std::size_t kMaxFileBytes = 1u << 20;

    CFftWisdom() = default;
    ~CFftWisdom();
    CFftWisdom(const CFftWisdom&) = delete;
    CFftWisdom& operator=(const CFftWisdom&) = delete;

    // Takes in the wisdom file of folder (when there is one) and starts the measuring thread;
    // measurements are written back there. Once only.
    void Open(const std::string& folder);
    // Stops the measuring thread once the measurement in progress (if any) has ended.
    void Close();

    // Asks for the in-place forward single-precision transform of n points to be measured;
    // returns at once. Nothing happens before Open, or when FFTW already has wisdom for n.
    void Request(int n);
    // Changes each time a measurement has been taken in.
    std::uint64_t Generation() const { return m_nGeneration.load(std::memory_order_acquire); }
    // True while a measurement holds the planner lock (and a little before and after).
    bool IsMeasuring() const { return m_bMeasuring.load(std::memory_order_acquire); }
    // Waits until every size asked for has been dealt with; false on the time-out.
    bool WaitUntilIdle(std::chrono::milliseconds timeout);

    // The file's first lines for this machine and FFTW build.
    static std::string Header();
    // Takes in a wisdom file's text; false (nothing taken in) when it is not ours or not wisdom.
    static bool Import(const std::string& text);

  private:
    void Run();
    void Measure(int n);
    void Save(const std::string& wisdom);
    void ReadFile();

    std::string m_strPath;
    std::thread m_thread;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<int> m_requests;
    bool m_bBusy = false;
    bool m_bStop = false;
    std::atomic<bool> m_bMeasuring{false};
    std::atomic<std::uint64_t> m_nGeneration{0};
};

}  // namespace kestrel
