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

#include "controls/ui/MDITabClient.h"
#include "core/RegistryOptions.h"
#include "definitions/ChannelDefns.h"
#include "display/ui/KestrelView.h"
#include "shell/WorkerThreads.h"
#include "shell/ui/ChildFrame.h"
#include "shell/ui/CommandUpdater.h"
#include "shell/ui/MainFrame.h"
#include "shell/ui/RibbonBar.h"
#include "tests/console/ConsoleTestSupport.h"
#include "tools/console-sim/ConsoleSimulator.h"

namespace {

using namespace kestrel;

constexpr std::uint32_t kCentre = 7100000;
constexpr int kPanes = 15;

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void RunEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Fifteen channels 20 kHz apart around the centre.
CChannelDefn FifteenChannels() {
    CChannelDefn set;
    set.m_strTitle = "Bench";
    set.m_bEnableCenter = true;
    set.m_nCenterFrequency = kCentre;
    for (int i = 0; i < kPanes; ++i) {
        CDefnChannel channel;
        channel.m_bEnable = true;
        channel.m_nFrequency = kCentre - 150000 + static_cast<std::uint32_t>(i) * 20000;
        channel.m_nMode = 6;
        channel.m_strTitle = "Channel " + std::to_string(i + 1);
        set.AddChannel(channel);
    }
    return set;
}

int Run(int seconds) {
    sim::SimulatorOptions options;
    options.tcpPort = 0;
    options.scene.sampleRate = 2000000;
    sim::CConsoleSimulator simulator(std::move(options));
    std::string error;
    if (!simulator.Start(error)) {
        (void)std::fprintf(stderr, "bench_ribbon: the simulator did not start: %s\n",
                           error.c_str());
        return 1;
    }
    CMemorySettingsStore settings;
    GetRegistryOptions().SetStore(&settings);
    CRegistryOptions& stored = GetRegistryOptions();
    stored.WriteBool(Options::kMainAutoConnect.name, true);
    stored.WriteBool(Options::kConnectAutoConnect.name, true);
    stored.WriteString(Options::kConnectAddress.name, "127.0.0.1");
    stored.WriteString(Options::kConnectPort.name, std::to_string(simulator.Port()));
    stored.WriteString(Options::kConnectUdp.name, std::to_string(testing::FreePort(SOCK_DGRAM)));
    stored.WriteInt(Options::kViewDecoderRows.name, 3);
    stored.WriteInt(Options::kViewDecoderColumns.name, 5);
    stored.WriteString(Options::kViewSelectionTitle.name, "Bench");
    GetChannelDefns().Clear();
    GetChannelDefns().Add(FifteenChannels());

    CWorkerThreads threads;
    CMainFrame frame(threads);
    frame.OpenDocuments();
    frame.ShowFrame();
    frame.resize(1920, 1080);
    frame.TabClient()->setActiveSubWindow(frame.ChannelsFrame());
    threads.StartAll();
    frame.AutoConnectAtStart();
    QElapsedTimer settle;
    settle.start();
    while ((!frame.Connection().IsConnected() ||
            frame.ChannelGrid()->Model().VisiblePanes() < kPanes) &&
           settle.elapsed() < 30000) {
        RunEventLoopFor(50);
    }
    RunEventLoopFor(2000);  // past the start-up's own passes

    CCommandUpdater& updater = frame.Updater();
    const int passesBefore = updater.PassCount();
    const std::uint64_t datagrams = simulator.DatagramsSent();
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
                static_cast<unsigned long long>(simulator.DatagramsSent() - datagrams),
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
