// bench_soundcard_menu: opening a pane's context menu (with its Soundcard submenu) on the real
// channel grid and engine port, with the private sound server answering and then stopped with
// SIGSTOP, as a hung server is (run it under scripts/with-test-services.sh).
// For each state: how long each opening keeps the UI thread (from the call until the menu is
// shown), as median, 95th percentile and maximum, and the UI thread's longest stall over the
// whole run, measured by a second thread that posts a probe event, waits for the UI thread to
// handle it, rests 2 ms and posts the next. For comparison, the same server state costs a
// soundcard list made at the click (the server asked then and there).
// --openings N (default 100) and --listings N (default 3). Runs on Qt's offscreen platform
// unless QT_QPA_PLATFORM names another.
#include <QApplication>
#include <QMenu>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/display/IdleGridPorts.h"
#include "bench/shell/BenchEventLoop.h"
#include "core/CommandRegistry.h"
#include "core/Format.h"
#include "core/RegistryOptions.h"
#include "core/SettingsStore.h"
#include "definitions/ChannelDefns.h"
#include "definitions/DefnsWriter.h"
#include "display/ui/GridContextMenu.h"
#include "display/ui/KestrelView.h"
#include "engine/SoundcardList.h"
#include "shell/OptionsGridSettings.h"
#include "shell/WorkerChannelEngine.h"
#include "shell/WorkerThreads.h"
#include "tests/support/FrozenSoundServer.h"

namespace {

using namespace kestrel;
using Clock = std::chrono::steady_clock;
using bench::RunEventLoopFor;

constexpr int kChannels = 15;

double MsSince(Clock::time_point start, Clock::time_point end = Clock::now()) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

int ArgValue(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) {
            return static_cast<int>(std::strtol(argv[i + 1], nullptr, 10));
        }
    }
    return fallback;
}

// Measures how long the UI thread (the one that makes the probe) leaves a posted event waiting:
// one probe in flight at a time, so a stalled thread finds one event, not a flood, when it comes
// back.
class CStallProbe {
  public:
    CStallProbe() {
        m_thread = std::thread([this] { Run(); });
    }
    ~CStallProbe() {
        m_bStop = true;
        m_thread.join();
    }
    CStallProbe(const CStallProbe&) = delete;
    CStallProbe& operator=(const CStallProbe&) = delete;

    // The longest wait since the last call, in ms; starts a new period.
    double TakeLongest() {
        const std::lock_guard<std::mutex> lock(m_lock);
        const double longest = m_dLongest;
        m_dLongest = 0;
        return longest;
    }

  private:
    void Run() {
        while (!m_bStop) {
            m_bHandled = false;
            const auto posted = Clock::now();
            QMetaObject::invokeMethod(
                &m_target,
                [this, posted] {
                    const double waited = MsSince(posted);
                    {
                        const std::lock_guard<std::mutex> lock(m_lock);
                        m_dLongest = std::max(m_dLongest, waited);
                    }
                    m_bHandled = true;
                },
                Qt::QueuedConnection);
            while (!m_bHandled && !m_bStop) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    QObject m_target;  // a probe still waiting goes with it
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bHandled{false};
    std::mutex m_lock;
    double m_dLongest = 0;
};

struct Figures {
    double median = 0;
    double p95 = 0;
    double max = 0;
};
Figures Summarise(std::vector<double> values) {
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) {
        return values[std::min(values.size() - 1, static_cast<std::size_t>(q * values.size()))];
    };
    return {at(0.5), at(0.95), values.back()};
}

CChannelDefn FifteenChannels() {
    CChannelDefn set;
    set.m_strTitle = "Set 1";
    for (int i = 0; i < kChannels; ++i) {
        CDefnChannel channel;
        channel.m_bEnable = true;
        channel.m_strSoundcardName = StrFormat("Kestrel_Test_Sink_%d", i + 1);
        channel.m_nFrequency = 7000000 + static_cast<std::uint32_t>(i) * 10000;
        channel.m_strTitle = StrFormat("Channel %d", i + 1);
        set.AddChannel(channel);
    }
    return set;
}

// Opens the menu of a pane after another, shows it for a moment and closes it; returns each
// opening's time on the UI thread.
std::vector<double> OpenMenus(CKestrelView& view, int openings) {
    std::vector<double> times;
    for (int i = 0; i < openings; ++i) {
        const int pane = i % kChannels;
        const auto start = Clock::now();
        view.OpenContextMenu(pane, view.mapToGlobal(QPoint(100, 100)));
        times.push_back(MsSince(start));
        RunEventLoopFor(15);  // painted, as the user sees it
        view.ContextMenu().Menu().hide();
        RunEventLoopFor(5);
    }
    return times;
}

std::vector<double> ListAtTheClick(int listings) {
    std::vector<double> times;
    for (int i = 0; i < listings; ++i) {
        const auto start = Clock::now();
        const CSoundcardList list(CSoundcardList::Logging::kOff);
        times.push_back(MsSince(start));
        RunEventLoopFor(5);
    }
    return times;
}

void Print(const char* what, const std::vector<double>& values) {
    const Figures f = Summarise(values);
    (void)std::printf("  %-44s median %8.2f ms   p95 %8.2f ms   max %8.2f ms   (%zu)\n", what,
                      f.median, f.p95, f.max, values.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int openings = ArgValue(argc, argv, "--openings", 100);
    const int listings = ArgValue(argc, argv, "--listings", 3);
    if (std::getenv("KESTREL_TEST_PULSE") == nullptr) {
        (void)std::fprintf(stderr,
                           "bench_soundcard_menu needs the private sound server: run it under "
                           "scripts/with-test-services.sh\n");
        return 1;
    }

    CMemorySettingsStore settings;
    GetRegistryOptions().SetStore(&settings);
    Options::Set(Options::kViewShowConsole, false);
    Options::Set(Options::kViewDecoderRows, 3);
    Options::Set(Options::kViewDecoderColumns, 5);
    CChannelDefns defns;
    defns.Add(FifteenChannels());
    CWorkerThreads threads;
    CWorkerChannelEngine engine(threads);
    bench::CStreamConsole console(7100000, 2000000);
    CDefnsWriter writer("");  // the menu's commands save nothing
    COptionsGridSettings gridSettings;
    CCommandRegistry commands;
    CKestrelView view(engine, console, gridSettings, defns, writer);
    view.RegisterCommands(commands);
    view.resize(1920, 1080);
    view.show();
    view.InitialUpdate();
    const auto waitStart = Clock::now();
    while (engine.Soundcards("", 0).size() < static_cast<std::size_t>(kChannels)) {
        if (MsSince(waitStart) > 20000) {
            (void)std::fprintf(stderr, "the sound server's outputs did not reach the engine\n");
            return 1;
        }
        RunEventLoopFor(20);
    }
    const std::size_t cards = engine.Soundcards("", 0).size();
    // A listing at the click would have found the stream connection made already (the program's
    // channels, or an earlier menu, make it): made here as well, so the figures below are those
    // of a server that stops answering, not of one that cannot be reached.
    ListAtTheClick(1);

    CStallProbe probe;
    RunEventLoopFor(100);
    probe.TakeLongest();
    const std::vector<double> answering = OpenMenus(view, openings);
    const double answeringStall = probe.TakeLongest();

    std::vector<double> stopped;
    std::vector<double> listed;
    double stoppedStall = 0;
    double listedStall = 0;
    {
        const testing::CFrozenSoundServer frozen;
        if (!frozen.IsFrozen()) {
            (void)std::fprintf(stderr, "the sound server could not be stopped\n");
            return 1;
        }
        RunEventLoopFor(20);
        probe.TakeLongest();  // the freezing itself waits on this thread: not counted
        stopped = OpenMenus(view, openings);
        RunEventLoopFor(20);
        stoppedStall = probe.TakeLongest();
        listed = ListAtTheClick(listings);
        RunEventLoopFor(20);
        listedStall = probe.TakeLongest();
        // The server is continued here.
    }
    const std::size_t cardsAfter = engine.Soundcards("", 0).size();

    (void)std::printf("Opening a pane's context menu, %zu soundcards, 3 x 5 panes at 1920 x 1080\n",
                      cards);
    (void)std::printf(" server answering:\n");
    Print("opening, the call until shown", answering);
    (void)std::printf("  %-44s %8.2f ms\n", "UI thread's longest stall", answeringStall);
    (void)std::printf(" server stopped (SIGSTOP):\n");
    Print("opening, the call until shown", stopped);
    (void)std::printf("  %-44s %8.2f ms\n", "UI thread's longest stall", stoppedStall);
    (void)std::printf(" for comparison, the server stopped, a list made at the click:\n");
    Print("the listing", listed);
    (void)std::printf("  %-44s %8.2f ms\n", "UI thread's longest stall", listedStall);
    (void)std::printf("  soundcards listed after the server was continued: %zu\n", cardsAfter);
    const Figures figures = Summarise(stopped);
    (void)std::printf("  opening under 50 ms at the 95th percentile with the server stopped: %s\n",
                      figures.p95 < 50.0 ? "yes" : "no");
    return 0;
}
