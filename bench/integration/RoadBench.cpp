// bench_road: the program's whole road under load. The console simulator streams in its own
// process; this process runs the 18 worker threads with up to 15 channels, each on its own sink
// of the private sound server. Reports the program's CPU use (all threads, in cores), sequence
// gaps, dropped blocks, audio underruns, the delay the pipeline and the sound ring add, and
// memory over the run, and how steadily each sink carries its channel's tone as a listener's
// recorder (parec at its default settings) hears it. The simulator's, the sound server's and the
// bench's own recorders' CPU use are reported apart.
//
//   scripts/with-test-services.sh build/bench/bench_road [--rate HZ] [--seconds N] [--channels N]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/DemodMode.h"
#include "core/LogStreamWriter.h"
#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "core/RegistryOptions.h"
#include "core/SettingsStore.h"
#include "engine/FftWisdom.h"
#include "shell/HeadlessApp.h"
#include "tests/support/SinkListener.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int rate = 2000000;
    int seconds = 60;
    int channels = 15;
    int warmUpSeconds = 5;
};

int ParseInt(const char* text) {
    int value = 0;
    const std::string s(text);
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size()) {
        (void)std::fprintf(stderr, "bench_road: not a whole number: %s\n", text);
        std::exit(2);
    }
    return value;
}

double CpuSecondsOfSelf() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// User and system time of another process, from /proc (0 when it cannot be read).
double CpuSecondsOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) {
        return 0.0;
    }
    std::vector<std::string> fields;
    std::string field;
    for (std::size_t i = close + 2; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += line[i];
        }
    }
    if (fields.size() < 13) {
        return 0.0;
    }
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (std::stod(fields[11]) + std::stod(fields[12])) / ticks;  // utime, stime
}

// Processor time in seconds: in the program's own code and in the kernel on its behalf.
// With the times the threads went to sleep (wait) and woke again: each costs kernel time.
struct CpuTime {
    double user = 0;
    double system = 0;
    double sleeps = 0;

    double Total() const { return user + system; }
    CpuTime& operator+=(const CpuTime& other) {
        user += other.user;
        system += other.system;
        sleeps += other.sleeps;
        return *this;
    }
    CpuTime operator-(const CpuTime& other) const {
        return {user - other.user, system - other.system, sleeps - other.sleeps};
    }
};

double VoluntarySwitches(const std::filesystem::path& task) {
    std::ifstream status(task / "status");
    std::string line;
    constexpr std::string_view kKey = "voluntary_ctxt_switches:";
    while (std::getline(status, line)) {
        if (line.rfind(kKey, 0) == 0) {
            return std::stod(line.substr(kKey.size()));
        }
    }
    return 0.0;
}

// The CPU time of each of this process's threads by the thread's name.
std::vector<std::pair<std::string, CpuTime>> CpuTimeOfThreads() {
    std::vector<std::pair<std::string, CpuTime>> threads;
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t open = line.find('(');
        const std::size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) {
            continue;
        }
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        CpuTime time;
        for (int i = 0; i < 13 && rest >> field; ++i) {
            if (i == 11) {
                time.user = std::stod(field) / ticks;
            } else if (i == 12) {
                time.system = std::stod(field) / ticks;
            }
        }
        time.sleeps = VoluntarySwitches(entry.path());
        threads.emplace_back(line.substr(open + 1, close - open - 1), time);
    }
    return threads;
}

constexpr const char* kListenersPart = "the bench's own listeners";

// The threads' CPU time summed by part of the program; the bench's recorders of the sinks are a
// part of their own, which is not the program's.
std::map<std::string, CpuTime> CpuTimeByPart() {
    std::map<std::string, CpuTime> parts;
    for (const auto& [name, time] : CpuTimeOfThreads()) {
        const std::string part =
            name.rfind("Demod", 0) == 0 ? "Demod threads (15 chains, writes)"
            : name == kestrel::testing::CSinkListener::kThreadName ? kListenersPart
            : name == "UDP Listener" || name == "Data Main" || name == "TCP/IP Comms" ? name
            : name == "threaded-ml" ? "sound server client"
                                    : "main thread, others";
        parts[part] += time;
    }
    return parts;
}

long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

pid_t SoundServerPid() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr) {
        return 0;
    }
    std::ifstream pidFile(std::string(runtime) + "/pulse/pid");
    pid_t pid = 0;
    pidFile >> pid;
    return pid;
}

int ChannelOffset(const Options& options, int index) {
    // Spread over the middle 80 % of the stream, 10 kHz clear of the centre.
    const int step = options.rate / 2 * 8 / 10 / 8;
    return (index - 7) * step + 10000;
}

pid_t StartSimulator(const Options& options, int port) {
    std::vector<std::string> args = {KESTREL_CONSOLE_SIM, "--port", std::to_string(port), "--rate",
                                     std::to_string(options.rate)};
    args.reserve(args.size() + 2 * static_cast<std::size_t>(options.channels));
    for (int i = 0; i < options.channels; ++i) {
        args.emplace_back("--tone");
        args.push_back(std::to_string(ChannelOffset(options, i)) + ",-20");
    }
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--rate") {
            options.rate = ParseInt(argv[i + 1]);
        } else if (arg == "--seconds") {
            options.seconds = ParseInt(argv[i + 1]);
        } else if (arg == "--channels") {
            options.channels = std::min(15, std::max(1, ParseInt(argv[i + 1])));
        } else {
            (void)std::fprintf(stderr,
                               "usage: bench_road [--rate HZ] [--seconds N] [--channels N]\n");
            return 2;
        }
    }
    if (std::getenv("KESTREL_TEST_PULSE") == nullptr) {
        (void)std::fprintf(stderr, "bench_road: run under scripts/with-test-services.sh\n");
        return 2;
    }

    kestrel::CMemorySettingsStore settings;
    kestrel::GetRegistryOptions().SetStore(&settings);
    const std::string logPath =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/bench_road.log";
    std::FILE* logFile = std::fopen(logPath.c_str(), "w");
    kestrel::CLogStreamWriter logWriter(logFile != nullptr ? logFile : stderr);
    kestrel::GetLogfile().SetWindow(&logWriter);

    const int port = 50400 + static_cast<int>(getpid() % 500);
    const pid_t simulator = StartSimulator(options, port);
    if (simulator == 0) {
        (void)std::fprintf(stderr, "bench_road: could not start %s\n", KESTREL_CONSOLE_SIM);
        return 1;
    }
    usleep(500000);

    // The program as it runs once it has measured its spectrum's plans: the wisdom is made
    // before the clock starts, in a folder of the bench's own, and the program is given it.
    const std::string wisdomFolder =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/bench_road-wisdom";
    std::filesystem::create_directories(wisdomFolder);
    {
        kestrel::CFftWisdom wisdom;
        wisdom.SetHelper(KESTREL_FFT_WISDOM_HELPER);
        wisdom.Open(wisdomFolder);
        wisdom.Request(65536);    // the size before the stream's rate is known
        wisdom.Request(1 << 20);  // 8 MS/s at the "Medium" speed
        wisdom.WaitUntilIdle(std::chrono::minutes(5));
    }

    std::atomic<long> gaps{0};
    int status = 0;
    // Each sink is heard as a listener's recorder hears it: parec at its default settings, which
    // leaves the sink at whatever latency the program's own stream asks for.
    std::vector<std::unique_ptr<kestrel::testing::CSinkListener>> listeners;
    listeners.reserve(static_cast<std::size_t>(options.channels));
    for (int i = 0; i < options.channels; ++i) {
        listeners.push_back(std::make_unique<kestrel::testing::CSinkListener>(
            "kestrel_sink_" + std::to_string(i + 1), 0, 1000.0, false));
    }
    {
        kestrel::CHeadlessApp app;
        app.SetOtherMessageHandler([&](kestrel::WindowMessage& message) {
            gaps += message.id == kestrel::RegMsgZUZ::nMsgSyncLost ? 1 : 0;
        });
        app.Start(wisdomFolder);
        for (int i = 0; i < options.channels; ++i) {
            kestrel::ChannelSetup channel;
            channel.index = i;
            channel.title = "Channel " + std::to_string(i + 1);
            channel.offsetHz = ChannelOffset(options, i) - 1000;
            channel.mode = kestrel::DemodMode::kUsb;
            channel.soundcard = "Kestrel_Test_Sink_" + std::to_string(i + 1);
            app.ApplyChannel(channel);
        }
        kestrel::ConsoleConnectSettings console;
        console.address = "127.0.0.1";
        console.tcpPort = std::to_string(port);
        console.udpPort = std::to_string(port + 1);
        app.Connect(console);
        app.RunUntil([] { return false; }, std::chrono::seconds(options.warmUpSeconds));

        auto sum = [&](auto read) {
            std::uint64_t total = 0;
            for (int i = 0; i < options.channels; ++i) {
                total += read(app.Threads().Demod(i));
            }
            return total;
        };
        auto underruns = [](kestrel::CDemodThread& d) { return d.Soundcard().Underruns(); };
        auto dropped = [](kestrel::CDemodThread& d) { return d.DroppedBlocks(); };
        auto units = [](kestrel::CDemodThread& d) { return d.UnitsRun(); };

        const pid_t soundServer = SoundServerPid();
        const std::map<std::string, CpuTime> parts0 = CpuTimeByPart();
        const double cpu0 = CpuSecondsOfSelf();
        const double sim0 = CpuSecondsOf(simulator);
        const double pulse0 = soundServer != 0 ? CpuSecondsOf(soundServer) : 0.0;
        const long gaps0 = gaps.load();
        const std::uint64_t underruns0 = sum(underruns);
        const std::uint64_t dropped0 = sum(dropped);
        const std::uint64_t units0 = sum(units);
        const auto start = Clock::now();
        std::vector<long> resident;
        double queuedSum = 0.0;
        int queuedSamples = 0;
        while (Clock::now() - start < std::chrono::seconds(options.seconds)) {
            app.RunUntil([] { return false; }, std::chrono::seconds(5));
            resident.push_back(ResidentKb());
            for (int i = 0; i < options.channels; ++i) {
                queuedSum += app.Threads().Demod(i).Soundcard().QueuedAtLastWrite();
                ++queuedSamples;
            }
        }
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        std::map<std::string, CpuTime> parts = CpuTimeByPart();
        for (auto& [part, time] : parts) {
            const auto before = parts0.find(part);
            time = before != parts0.end() ? time - before->second : time;
        }
        const double listenerCores = parts[kListenersPart].Total() / wall;
        const double cores = (CpuSecondsOfSelf() - cpu0) / wall - listenerCores;
        const double simCores = (CpuSecondsOf(simulator) - sim0) / wall;
        const double pulseCores =
            soundServer != 0 ? (CpuSecondsOf(soundServer) - pulse0) / wall : 0.0;
        const double queuedBuffers = queuedSamples > 0 ? queuedSum / queuedSamples : 0.0;
        const double ringMs = queuedBuffers * 2048.0 / 48.0;
        // Samples wait for a 64 KB staging block, for 65536 pairs at Data Main and for a whole
        // unit at the channel: on average half of each.
        const double bytesPerPair = 4.0;
        const double gatherMs =
            (65536.0 / bytesPerPair / 2 + 65536.0 / 2 + 65536.0 / 2) * 1000.0 / options.rate;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);

        std::printf("bench_road: %d channels, %d Hz 16-bit stream, %.0f s measured after %d s\n",
                    options.channels, options.rate, wall, options.warmUpSeconds);
        std::printf("  program CPU (all its threads) : %.3f cores\n", cores);
        for (const auto& [part, time] : parts) {
            if (part != kListenersPart) {
                std::printf("    %-34s %.3f cores (%.3f in the kernel), %.0f sleeps/s\n",
                            part.c_str(), time.Total() / wall, time.system / wall,
                            time.sleeps / wall);
            }
        }
        std::printf("  the bench's listeners (apart) : %.3f cores\n", listenerCores);
        std::printf("  console simulator CPU (apart) : %.3f cores\n", simCores);
        std::printf("  sound server CPU (apart) .....: %.3f cores\n", pulseCores);
        std::printf("  sequence gaps ................: %ld\n", gaps.load() - gaps0);
        std::printf("  dropped sample blocks ........: %llu\n",
                    static_cast<unsigned long long>(sum(dropped) - dropped0));
        std::printf("  audio underruns ..............: %llu (%llu in the warm-up)\n",
                    static_cast<unsigned long long>(sum(underruns) - underruns0),
                    static_cast<unsigned long long>(underruns0));
        // Continuity as a listener hears it: 100 ms blocks that carry the channel's 1 kHz tone at
        // its level without a gap, from a second after the sound began until the end of the run.
        int blocks = 0;
        int missing = 0;
        int gapped = 0;
        double worst = 1.0;
        for (auto& listener : listeners) {
            listener->Stop();
            const kestrel::testing::Continuity heard = listener->Judge();
            blocks += heard.blocks;
            missing += heard.blocks - heard.carrying;
            gapped += heard.gapped;
            worst = std::min(worst, heard.Share());
        }
        std::printf(
            "  100 ms blocks without the tone: %d of %d, %d of them with a gap of 5 ms or more "
            "(all sinks; worst sink %.1f %% steady)\n",
            missing, blocks, gapped, 100.0 * worst);
        std::printf("  units demodulated ............: %llu (%.1f per channel per second)\n",
                    static_cast<unsigned long long>(sum(units) - units0),
                    static_cast<double>(sum(units) - units0) / options.channels / wall);
        std::printf(
            "  delay, datagram to sink ......: %.0f ms (gathering %.0f ms + sound ring "
            "%.1f buffers, %.0f ms; the server's own latency not counted)\n",
            gatherMs + ringMs, gatherMs, queuedBuffers, ringMs);
        std::printf("  memory, resident every 5 s (KB):");
        for (long kb : resident) {
            std::printf(" %ld", kb);
        }
        std::printf("\n  memory, peak resident ........: %ld KB\n", usage.ru_maxrss);
        if (!app.Shutdown()) {
            status = 1;
        }
    }
    listeners.clear();
    kill(simulator, SIGTERM);
    waitpid(simulator, nullptr, 0);
    kestrel::GetLogfile().SetWindow(nullptr);
    kestrel::GetRegistryOptions().SetStore(nullptr);
    if (logFile != nullptr) {
        (void)std::fclose(logFile);
    }
    return status;
}
