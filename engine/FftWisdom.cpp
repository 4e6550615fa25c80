#include "engine/FftWisdom.h"

#include <fftw3.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "core/Logfile.h"
#include "core/ThreadPriority.h"
#include "core/UniqueFd.h"
#include "engine/FftwPlanner.h"

namespace kestrel {
namespace {

constexpr const char* kSource = "FFT wisdom";
constexpr int kBelowNormalPriority = -1;

std::string ProcessorName() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("model name", 0) == 0) {
            const std::size_t colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 1);
        }
    }
    return " unknown";
}

struct FftwFree {
    void operator()(void* memory) const { fftwf_free(memory); }
};

// Whether FFTW holds wisdom for the in-place forward transform of n points; with the planner
// lock held.
bool HasWisdomLocked(int n, fftwf_complex* scratch) {
    fftwf_plan plan =
        fftwf_plan_dft_1d(n, scratch, scratch, FFTW_FORWARD, FFTW_MEASURE | FFTW_WISDOM_ONLY);
    if (plan == nullptr) {
        return false;
    }
    fftwf_destroy_plan(plan);
    return true;
}

}  // namespace

CFftWisdom::~CFftWisdom() {
    Close();
}

std::string CFftWisdom::Header() {
    // The processor and the FFTW build do not change while the program runs: read once.
    static const std::string header =
        "Kestrel FFTW wisdom\nprocessor:" + ProcessorName() + "\nfftw: " + fftwf_version + "\n";
    return header;
}

bool CFftWisdom::Import(const std::string& text) {
    const std::string header = Header();
    if (text.compare(0, header.size(), header) != 0) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(FftwPlannerMutex());
    if (fftwf_import_wisdom_from_string(text.c_str() + header.size()) != 0) {
        return true;
    }
    // What a damaged file may have left behind goes too: plans are then measured afresh.
    fftwf_forget_wisdom();
    return false;
}

void CFftWisdom::Open(const std::string& folder) {
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        if (m_thread.joinable() || folder.empty()) {
            return;
        }
        m_strPath = folder;
        if (m_strPath.back() != '/') {
            m_strPath += '/';
        }
        m_strPath += kFileName;
        m_bStop = false;
    }
    ReadFile();
    m_thread = std::thread([this] { Run(); });
}

void CFftWisdom::ReadFile() {
    std::ifstream file(m_strPath, std::ios::binary);
    if (!file) {
        return;  // none yet: sizes are measured as they are asked for
    }
    std::string text(kMaxFileBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > kMaxFileBytes || text.find('\0') != std::string::npos || !Import(text)) {
        GetLogfile().Write(kSource,
                           "%s is not wisdom of this machine's FFTW; it is ignored and the sizes "
                           "are measured again",
                           m_strPath.c_str());
        return;
    }
    m_nGeneration.fetch_add(1, std::memory_order_acq_rel);
}

void CFftWisdom::Close() {
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_bStop = true;
        m_requests.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    const std::lock_guard<std::mutex> lock(m_lock);
    m_bBusy = false;
    m_idle.notify_all();
}

void CFftWisdom::Request(int n) {
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        if (!m_thread.joinable() || m_bStop || n <= 0) {
            return;
        }
        for (const int waiting : m_requests) {
            if (waiting == n) {
                return;
            }
        }
        m_requests.push_back(n);
    }
    m_wake.notify_one();
}

bool CFftWisdom::WaitUntilIdle(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_idle.wait_for(lock, timeout, [this] { return m_requests.empty() && !m_bBusy; });
}

void CFftWisdom::Run() {
    pthread_setname_np(pthread_self(), kSource);
    SetCurrentThreadPriority(kBelowNormalPriority);
    std::unique_lock<std::mutex> lock(m_lock);
    while (true) {
        m_wake.wait(lock, [this] { return m_bStop || !m_requests.empty(); });
        if (m_bStop) {
            return;
        }
        const int n = m_requests.front();
        m_requests.pop_front();
        m_bBusy = true;
        lock.unlock();
        Measure(n);
        lock.lock();
        m_bBusy = false;
        m_idle.notify_all();
    }
}

void CFftWisdom::Measure(int n) {
    const std::unique_ptr<fftwf_complex, FftwFree> scratch(
        fftwf_alloc_complex(static_cast<std::size_t>(n)));
    if (!scratch) {
        GetLogfile().Write(kSource, "Not enough memory to measure an FFT of %d points", n);
        return;
    }
    std::string wisdom;
    m_bMeasuring.store(true, std::memory_order_release);
    const auto started = std::chrono::steady_clock::now();
    bool measured = false;
    {
        const std::lock_guard<std::mutex> lock(FftwPlannerMutex());
        if (!HasWisdomLocked(n, scratch.get())) {
            fftwf_set_timelimit(kMeasureSeconds);
            fftwf_plan plan =
                fftwf_plan_dft_1d(n, scratch.get(), scratch.get(), FFTW_FORWARD, FFTW_MEASURE);
            fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
            if (plan != nullptr) {
                fftwf_destroy_plan(plan);
                measured = true;
                char* text = fftwf_export_wisdom_to_string();
                if (text != nullptr) {
                    wisdom = text;
                    std::free(text);  // NOLINT: FFTW hands the string over as malloc'ed memory
                }
            }
        }
    }
    m_bMeasuring.store(false, std::memory_order_release);
    if (!measured) {
        return;
    }
    m_nGeneration.fetch_add(1, std::memory_order_acq_rel);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    GetLogfile().Write(kSource, "FFT of %d points measured in %.1f s", n, seconds);
    if (!wisdom.empty()) {
        Save(wisdom);
    }
}

void CFftWisdom::Save(const std::string& wisdom) {
    // Written beside the old file and renamed over it: a reader finds the old file or the new
    // one, never half of one.
    std::string temporary = m_strPath + ".XXXXXX";
    CUniqueFd file(::mkstemp(temporary.data()));
    if (!file.IsOpen()) {
        GetLogfile().Write(kSource, "Could not write %s: %s", m_strPath.c_str(),
                           std::strerror(errno));
        return;
    }
    const std::string text = Header() + wisdom;
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(file.Get(), text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    const bool complete = written == text.size() && ::fsync(file.Get()) == 0;
    const int error = errno;
    file.Reset();
    if (!complete || ::rename(temporary.c_str(), m_strPath.c_str()) != 0) {
        GetLogfile().Write(kSource, "Could not write %s: %s", m_strPath.c_str(),
                           std::strerror(complete ? errno : error));
        ::unlink(temporary.c_str());
    }
}

}  // namespace kestrel
