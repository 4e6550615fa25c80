// bench_ribbon: what keeping the ribbon's controls up to date costs while the program streams.
// Connected to the console simulator at 2 MS/s with 15 channel panes on show, for --seconds
// (default 30): the command update passes per second, the processor time of one pass over
// every bound control (the ribbon's, the log window's, the status bar's panes), and so the
// passes' share of a core. The pass's cost is taken by running it on its own in a tight loop,
// so the measurement does not disturb what it measures.
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM names another (xcb under Xvfb).
#include <sys/socket.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/shell/WindowBenchSupport.h"
#include "core/RegistryOptions.h"
#include "display/ui/KestrelView.h"
#include "shell/WorkerThreads.h"
#include "shell/ui/CommandUpdater.h"
#include "shell/ui/MainFrame.h"
#include "shell/ui/RibbonBar.h"
#include "tests/console/ConsoleTestSupport.h"
#include "tools/console-sim/ConsoleSimulator.h"

namespace {

using namespace kestrel;

using bench::RunEventLoopFor;
using bench::ThreadCpuMs;

int Run(int seconds) {
    CMemorySettingsStore settings;
    GetRegistryOptions().SetStore(&settings);
    const auto simulator = bench::StartStreamingConsole("bench_ribbon");
    if (!simulator) {
        return 1;
    }
    bench::StoreFifteenChannels();

    CWorkerThreads threads;
    CMainFrame frame(threads);
    bench::StreamToTheGrid(frame, threads);
    RunEventLoopFor(2000);  // past the start-up's own passes

    CCommandUpdater& updater = frame.Updater();
    const int passesBefore = updater.PassCount();
    const std::uint64_t datagrams = simulator->DatagramsSent();
    const double uiBefore = ThreadCpuMs();
    QElapsedTimer wall;
    wall.start();
    RunEventLoopFor(seconds * 1000);
    const double uiMs = ThreadCpuMs() - uiBefore;
    const double wallS = static_cast<double>(wall.elapsed()) / 1000.0;
    const double passesPerS = (updater.PassCount() - passesBefore) / wallS;

    constexpr int kTimedPasses = 20000;
    const double passStart = ThreadCpuMs();
    for (int i = 0; i < kTimedPasses; ++i) {
        updater.RunPass();
    }
    const double passUs = (ThreadCpuMs() - passStart) * 1000.0 / kTimedPasses;

    std::printf("streaming 2 MS/s to %d panes for %.1f s (%llu datagrams, %s)\n",
                frame.ChannelGrid()->Model().VisiblePanes(), wallS,
                static_cast<unsigned long long>(simulator->DatagramsSent() - datagrams),
                frame.Connection().IsConnected() ? "connected" : "NOT connected");
    std::printf("  ribbon controls:         %zu\n", frame.Ribbon()->Controls().size());
    std::printf("  update passes per second: %.1f\n", passesPerS);
    std::printf("  one pass:                 %.2f us of processor time\n", passUs);
    std::printf("  passes' share of a core:  %.4f %%\n", passesPerS * passUs / 1e6 * 100.0);
    std::printf("  UI thread's share:        %.2f %% of a core\n", uiMs * 100.0 / (wallS * 1000));
    frame.Shutdown();
    GetRegistryOptions().SetStore(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 30;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--seconds") {
            seconds = static_cast<int>(std::strtol(argv[i + 1], nullptr, 10));
        }
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    const QApplication app(argc, argv);
    return Run(seconds);
}
