#include "engine/FftWisdom.h"

#include <fcntl.h>
#include <fftw3.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "core/FolderPaths.h"
#include "core/Logfile.h"
#include "core/ThreadPriority.h"
#include "core/UniqueFd.h"
#include "engine/FftwPlanner.h"

extern char** environ;  // NOLINT: POSIX declares it nowhere else

namespace kestrel {
namespace {

constexpr const char* kWisdomLogSource = "FFT wisdom";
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

// All the wisdom FFTW holds, as text; empty when it cannot be had.
std::string ExportWisdom() {
    const std::lock_guard<std::mutex> lock(FftwSinglePlannerMutex());
    char* text = fftwf_export_wisdom_to_string();
    if (text == nullptr) {
        return {};
    }
    std::string wisdom = text;
    std::free(text);  // NOLINT: FFTW hands the string over as malloc'ed memory
    return wisdom;
}

// "#x" and one to eight lower-case hexadecimal digits, as FFTW writes a number.
bool ReadHex(std::string_view token, std::uint32_t& value) {
    if (token.size() < 3 || token.size() > 10 || token.substr(0, 2) != "#x") {
        return false;
    }
    value = 0;
    for (const char digit : token.substr(2)) {
        const bool decimal = digit >= '0' && digit <= '9';
        if (!decimal && (digit < 'a' || digit > 'f')) {
            return false;
        }
        value = value * 16 + static_cast<std::uint32_t>(decimal ? digit - '0' : digit - 'a' + 10);
    }
    return true;
}

bool IsInteger(std::string_view token) {
    if (!token.empty() && token.front() == '-') {
        token.remove_prefix(1);
    }
    return !token.empty() && token.find_first_not_of("0123456789") == std::string_view::npos;
}

// The tokens of a line "<indent>(a b c ...)<end>" when it has exactly that form.
bool SplitLine(std::string_view line, std::string_view indent, std::string_view end,
               std::vector<std::string_view>& tokens) {
    tokens.clear();
    if (line.size() < indent.size() + 1 + end.size() || line.substr(0, indent.size()) != indent ||
        line[indent.size()] != '(' || line.substr(line.size() - end.size()) != end) {
        return false;
    }
    std::string_view rest =
        line.substr(indent.size() + 1, line.size() - indent.size() - 1 - end.size());
    while (true) {
        const std::size_t space = rest.find(' ');
        tokens.push_back(rest.substr(0, space));
        if (tokens.back().empty() || tokens.back().find_first_of("()") != std::string_view::npos) {
            return false;
        }
        if (space == std::string_view::npos) {
            return true;
        }
        rest.remove_prefix(space + 1);
    }
}

// Whether wisdom has exactly the form FFTW writes it in: its own line, one line per solution,
// the closing line. FFTW stops the whole process, rather than refusing the text, on a solution
// whose flags do not fit the fields it keeps them in; those are refused here.
bool IsWellFormedWisdom(std::string_view wisdom) {
    constexpr std::uint32_t kFlagLimit = 1U << 20;      // FFTW's l and u fields
    constexpr std::uint32_t kTimeLimitLimit = 1U << 9;  // its time-limit field
    std::vector<std::string_view> tokens;
    std::uint32_t value = 0;
    std::size_t lineEnd = wisdom.find('\n');
    if (lineEnd == std::string_view::npos ||
        !SplitLine(wisdom.substr(0, lineEnd), "", "", tokens) || tokens.size() != 6) {
        return false;
    }
    for (std::size_t t = 2; t < tokens.size(); ++t) {
        if (!ReadHex(tokens[t], value)) {
            return false;
        }
    }
    wisdom.remove_prefix(lineEnd + 1);
    while (wisdom != ")\n") {
        lineEnd = wisdom.find('\n');
        if (lineEnd == std::string_view::npos ||
            !SplitLine(wisdom.substr(0, lineEnd), "  ", ")", tokens) || tokens.size() != 9 ||
            !IsInteger(tokens[1])) {
            return false;
        }
        // The name, the solver's number, then l, u, the time limit and the problem's signature.
        std::array<std::uint32_t, 7> numbers{};
        for (std::size_t n = 0; n < numbers.size(); ++n) {
            if (!ReadHex(tokens[n + 2], numbers[n])) {
                return false;
            }
        }
        if (numbers[0] >= kFlagLimit || numbers[1] >= kFlagLimit || numbers[2] >= kTimeLimitLimit) {
            return false;
        }
        wisdom.remove_prefix(lineEnd + 1);
    }
    return true;
}

std::string DescribeEnd(int status) {
    if (WIFSIGNALED(status)) {
        return "was ended by signal " + std::to_string(WTERMSIG(status));
    }
    return "ended with exit status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

CFftWisdom::CFftWisdom() = default;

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
    if (text.size() > kMaxFileBytes || text.find('\0') != std::string::npos ||
        text.compare(0, header.size(), header) != 0 ||
        !IsWellFormedWisdom(std::string_view(text).substr(header.size()))) {
        return false;
    }
    // FFTW keeps the wisdom it held when it cannot read the text.
    const std::lock_guard<std::mutex> lock(FftwSinglePlannerMutex());
    return fftwf_import_wisdom_from_string(text.c_str() + header.size()) != 0;
}

bool CFftWisdom::ImportAnswer(const std::string& answer, int n) {
    return Import(answer) && HasWisdomFor(n);
}

bool CFftWisdom::ReadFile(const std::string& path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    text.assign(kMaxFileBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    return true;
}

bool CFftWisdom::HasWisdomFor(int n) {
    const std::unique_ptr<fftwf_complex, FftwFree> scratch(
        fftwf_alloc_complex(static_cast<std::size_t>(n)));
    if (!scratch) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(FftwSinglePlannerMutex());
    fftwf_plan plan = fftwf_plan_dft_1d(n, scratch.get(), scratch.get(), FFTW_FORWARD,
                                        FFTW_MEASURE | FFTW_WISDOM_ONLY);
    if (plan == nullptr) {
        return false;
    }
    fftwf_destroy_plan(plan);
    return true;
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
        if (m_strHelper.empty()) {
            m_strHelper = GetFolderPaths().GetProgramFolder() + kHelperName;
        }
        m_bStop = false;
    }
    ReadStartFile();
    m_thread = std::thread([this] { Run(); });
}

void CFftWisdom::ReadStartFile() {
    std::string text;
    if (!ReadFile(m_strPath, text)) {
        return;  // none yet: sizes are measured as they are asked for
    }
    if (!Import(text)) {
        GetLogfile().Write(kWisdomLogSource,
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
        // Not reaped yet, so the id is still the helper's.
        if (m_helper > 0) {
            ::kill(m_helper, SIGKILL);
        }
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
        if (!m_thread.joinable() || m_bStop || m_bHelperMissing || n <= 0) {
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
    pthread_setname_np(pthread_self(), kWisdomLogSource);
    // The helper runs at this priority: a child takes the nice value of the thread starting it.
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
    if (HasWisdomFor(n)) {
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    const CUniqueFd answerFd(StartHelper(n));
    if (!answerFd.IsOpen()) {
        return;
    }
    m_bMeasuring.store(true, std::memory_order_release);
    std::string answer;
    const bool answered = TakeAnswer(answerFd.Get(), answer);
    m_bMeasuring.store(false, std::memory_order_release);
    if (!answered) {
        return;
    }
    // The helper's answer comes from outside the process: taken in only when it is wisdom of
    // this machine's FFTW and holds the size asked for.
    if (!ImportAnswer(answer, n)) {
        GetLogfile().Write(kWisdomLogSource,
                           "%s answered no wisdom for an FFT of %d points; its estimated plan "
                           "stays",
                           m_strHelper.c_str(), n);
        return;
    }
    m_nGeneration.fetch_add(1, std::memory_order_acq_rel);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    GetLogfile().Write(kWisdomLogSource, "FFT of %d points measured in %.1f s", n, seconds);
    const std::string wisdom = ExportWisdom();
    if (!wisdom.empty()) {
        Save(wisdom);
    }
}

CUniqueFd CFftWisdom::StartHelper(int n) {
    std::array<int, 2> pipeFds{};
    if (::pipe2(pipeFds.data(), O_CLOEXEC) != 0) {
        GetLogfile().Write(kWisdomLogSource, "Could not measure an FFT of %d points: %s", n,
                           std::strerror(errno));
        return {};
    }
    CUniqueFd readEnd(pipeFds[0]);
    const CUniqueFd writeEnd(pipeFds[1]);
    // A plain fork would copy this many-threaded process with other threads' locks held: the
    // helper is started with posix_spawn, its standard output the pipe and no signal blocked.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    std::string path = m_strPath;
    std::string points = std::to_string(n);
    std::string helper = m_strHelper;
    std::array<char*, 4> argv{helper.data(), path.data(), points.data(), nullptr};
    int error = 0;
    {
        // Started under the lock so that Close finds it to kill.
        const std::lock_guard<std::mutex> lock(m_lock);
        if (m_bStop) {
            error = ECANCELED;
        } else {
            error = ::posix_spawn(&m_helper, helper.c_str(), &actions, &attributes, argv.data(),
                                  environ);
            if (error != 0) {
                m_helper = 0;
                m_bHelperMissing = true;
                m_requests.clear();
            }
        }
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error == ECANCELED) {
        return {};
    }
    if (error != 0) {
        GetLogfile().Write(kWisdomLogSource,
                           "Could not start %s (%s): FFT plans are not measured and the "
                           "estimated ones serve",
                           helper.c_str(), std::strerror(error));
        return {};
    }
    return readEnd;
}

bool CFftWisdom::TakeAnswer(int fd, std::string& answer) {
    std::vector<char> buffer(1u << 16);
    bool tooLong = false;
    while (true) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        answer.append(buffer.data(), static_cast<std::size_t>(count));
        if (answer.size() > kMaxFileBytes) {
            tooLong = true;
            break;
        }
    }
    pid_t helper = 0;
    bool stopping = false;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        if (tooLong) {
            ::kill(m_helper, SIGKILL);  // no wisdom is that long
        }
        helper = std::exchange(m_helper, 0);
        stopping = m_bStop;
    }
    int status = 0;
    while (::waitpid(helper, &status, 0) < 0 && errno == EINTR) {
    }
    if (stopping) {
        return false;  // killed at close: nothing is taken in
    }
    if (tooLong || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        GetLogfile().Write(
            kWisdomLogSource, "%s %s; the estimated plan stays", m_strHelper.c_str(),
            tooLong ? "answered more than any wisdom holds" : DescribeEnd(status).c_str());
        return false;
    }
    return true;
}

void CFftWisdom::Save(const std::string& wisdom) {
    // Written beside the old file and renamed over it: a reader finds the old file or the new
    // one, never half of one.
    std::string temporary = m_strPath + ".XXXXXX";
    CUniqueFd file(::mkstemp(temporary.data()));
    if (!file.IsOpen()) {
        GetLogfile().Write(kWisdomLogSource, "Could not write %s: %s", m_strPath.c_str(),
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
        GetLogfile().Write(kWisdomLogSource, "Could not write %s: %s", m_strPath.c_str(),
                           std::strerror(complete ? errno : error));
        ::unlink(temporary.c_str());
    }
}

}  // namespace kestrel
