// bench_window: what the program's window costs its UI thread.
//   1. The log window, hidden and shown: 100 000 lines of 80 characters in bursts of 100, the
//      UI thread's processor time per line (delivery, insertion, painting), the tidy at 100 000
//      rows, the heap the rows take and the list's paints; once more shown with the table's own
//      relayout at every new row count, for comparison.
//   2. The status bar's tick: a CPU sample and the panes' texts, each set only when changed.
//   3. Connected to the console simulator at 2 MS/s for --seconds (default 60) without panes:
//      the UI thread's share of a core.
//   4. Connected at 2 MS/s with 15 channel panes in a 1920 x 1080 window, for --seconds shown
//      and then --seconds minimised: the UI thread's share of a core, the heap in use and the
//      frames waiting for the UI thread, in each state.
// --parts log,status,connected,minimised picks the parts to run (one of the last two a run).
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM names another (xcb under Xvfb).
#include <malloc.h>
#include <sys/socket.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/shell/WindowBenchSupport.h"
#include "core/AppState.h"
#include "core/Logfile.h"
#include "core/RegistryOptions.h"
#include "engine/FramesInFlight.h"
#include "shell/CpuMeter.h"
#include "shell/WorkerThreads.h"
#include "shell/ui/LogfileFrame.h"
#include "shell/ui/LogfileView.h"
#include "shell/ui/MainFrame.h"
#include "shell/ui/MainStatusBar.h"
#include "tests/console/ConsoleTestSupport.h"
#include "tests/support/PaintRecorder.h"
#include "tools/console-sim/ConsoleSimulator.h"

namespace {

using namespace kestrel;

using bench::RunEventLoopFor;
using bench::ThreadCpuMs;

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

// How the list is measured: hidden, shown, or shown with the table's own handling of a new row
// count put back (a relayout and a repaint of the whole list per insertion), for comparison.
enum class LogMode { kHidden, kShown, kShownTableRelayout };

void BenchLog(LogMode mode) {
    const bool shown = mode != LogMode::kHidden;
    constexpr int kLines = 100000;
    constexpr int kBurst = 100;
    const std::string text(80 - 12, 'x');
    CLogfileView view;
    view.resize(1200, 800);
    if (shown) {
        view.show();
    }
    view.InitialUpdate();
    if (mode == LogMode::kShownTableRelayout) {
        QObject::connect(view.verticalHeader(), SIGNAL(sectionCountChanged(int, int)), &view,
                         SLOT(rowCountChanged(int, int)));
    }
    QApplication::processEvents();

    const testing::CPaintRecorder paints(view.viewport());
    const std::size_t heapBefore = HeapInUse();
    double uiMs = 0.0;
    for (int burst = 0; burst < kLines / kBurst; ++burst) {
        for (int i = 0; i < kBurst; ++i) {
            GetLogfile().WriteText("Bench", text + std::to_string(1000000 + burst * kBurst + i)
                                                       .substr(1));  // 80 characters in all
        }
        const double start = ThreadCpuMs();
        // The pass that delivers the lines, the one that inserts them, the one that paints.
        while (view.Model().RowCount() < static_cast<std::size_t>(burst + 1) * kBurst) {
            QApplication::processEvents();
        }
        QApplication::processEvents();
        uiMs += ThreadCpuMs() - start;
    }
    const std::size_t heapAfter = HeapInUse();

    QElapsedTimer tidy;
    tidy.start();
    view.AutoSizeColumns();
    view.EnsureLastVisible();
    const double tidyMs = static_cast<double>(tidy.nsecsElapsed()) / 1e6;
    QApplication::processEvents();

    std::printf(
        "log window %-24s: %.2f us UI time per line, tidy at %zu rows %.3f ms, rows %.1f MB "
        "(%.0f bytes a row), %d list paints covering %.1f lists\n",
        mode == LogMode::kHidden  ? "hidden"
        : mode == LogMode::kShown ? "shown"
                                  : "shown, table's relayout",
        uiMs * 1000.0 / kLines, view.Model().RowCount(), tidyMs,
        static_cast<double>(heapAfter - heapBefore) / 1e6,
        static_cast<double>(heapAfter - heapBefore) / kLines, paints.paints, paints.areas);
    GetLogfile().SetWindow(nullptr);
}

void BenchStatusTick() {
    CWorkerThreads threads;
    CMainFrame frame(threads);
    frame.OpenDocuments();
    frame.ShowFrame();
    QApplication::processEvents();
    CCpuMeter meter(ProcessorCount(), MonotonicMs());
    constexpr int kTicks = 10000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kTicks; ++i) {
        const CpuReading reading = meter.Sample(ProcessCpuTimeNs(), MonotonicMs());
        frame.StatusBar()->SetCpuBar(reading.barPosition);
        frame.StatusBar()->UpdatePanes(frame.Commands());
    }
    std::printf("status tick: %.2f us\n", static_cast<double>(timer.nsecsElapsed()) / 1e3 / kTicks);
    frame.Shutdown();
    AppClosingFlag().store(false);
}

void BenchConnected(int seconds) {
    CMemorySettingsStore settings;
    GetRegistryOptions().SetStore(&settings);
    const auto simulator = bench::StartStreamingConsole("bench_window");
    if (!simulator) {
        return;
    }

    CWorkerThreads threads;
    CMainFrame frame(threads);
    frame.OpenDocuments();
    frame.ShowFrame();
    threads.StartAll();
    frame.AutoConnectAtStart();
    QElapsedTimer settle;
    settle.start();
    while (!frame.Connection().IsConnected() && settle.elapsed() < 30000) {
        RunEventLoopFor(50);
    }
    RunEventLoopFor(2000);  // the first seconds' start-up passes, then the measurement
    const std::uint64_t datagrams = simulator->DatagramsSent();
    CLogfileView& log = *frame.LogFrame()->View();
    log.FlushPending();
    const std::size_t rows = log.Model().RowCount();
    const double start = ThreadCpuMs();
    QElapsedTimer wall;
    wall.start();
    RunEventLoopFor(seconds * 1000);
    const double uiMs = ThreadCpuMs() - start;
    log.FlushPending();
    std::printf(
        "connected at 2 MS/s for %d s: UI thread %.3f %% of a core (%llu datagrams, %zu "
        "log lines)\n",
        seconds, uiMs * 100.0 / static_cast<double>(wall.elapsed()),
        static_cast<unsigned long long>(simulator->DatagramsSent() - datagrams),
        log.Model().RowCount() - rows);
    for (std::size_t row = rows; row < log.Model().RowCount() && row < rows + 5; ++row) {
        std::printf("  %s: %s\n", log.Model().Row(row).source.c_str(),
                    log.Model().Row(row).text.c_str());
    }
    frame.Shutdown();
    GetRegistryOptions().SetStore(nullptr);
}

// Over seconds of streaming: the UI thread's share of a core, the heap in use at the start and
// the end, the most bytes of spectrum frames not yet freed (sampled every 100 ms) and the frames
// dropped because too many were.
void MeasureStreaming(const char* state, int seconds) {
    const CFramesInFlight& frames = SpectrumFramesInFlight();
    const std::size_t heapBefore = HeapInUse();
    const std::uint64_t droppedBefore = frames.Dropped();
    const double start = ThreadCpuMs();
    QElapsedTimer wall;
    wall.start();
    std::size_t mostInFlight = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&mostInFlight, &frames] {
        mostInFlight = std::max(mostInFlight, frames.BytesInFlight());
    });
    sampler.start(100);
    RunEventLoopFor(seconds * 1000);
    sampler.stop();
    const double uiMs = ThreadCpuMs() - start;
    std::printf(
        "  %-9s: UI thread %.3f %% of a core; heap in use %.1f MB at the start, %.1f MB at the "
        "end; frames in flight at most %.1f MB, %llu dropped\n",
        state, uiMs * 100.0 / static_cast<double>(wall.elapsed()),
        static_cast<double>(heapBefore) / 1e6, static_cast<double>(HeapInUse()) / 1e6,
        static_cast<double>(mostInFlight) / 1e6,
        static_cast<unsigned long long>(frames.Dropped() - droppedBefore));
}

void BenchMinimised(int seconds) {
    CMemorySettingsStore settings;
    GetRegistryOptions().SetStore(&settings);
    const auto simulator = bench::StartStreamingConsole("bench_window");
    if (!simulator) {
        return;
    }
    bench::StoreFifteenChannels();
    CWorkerThreads threads;
    CMainFrame frame(threads);
    bench::StreamToTheGrid(frame, threads);
    RunEventLoopFor(2000);  // past the start-up's own passes
    std::printf("streaming 2 MS/s to %d panes (%s):\n", frame.ChannelGrid()->Model().VisiblePanes(),
                frame.Connection().IsConnected() ? "connected" : "NOT connected");
    MeasureStreaming("shown", seconds);
    frame.showMinimized();
    RunEventLoopFor(1000);  // the frames already on their way when it went down
    MeasureStreaming("minimised", seconds);
    frame.showNormal();
    frame.Shutdown();
    GetChannelDefns().Clear();
    GetRegistryOptions().SetStore(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 60;
    std::string parts = "log,status,connected";
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--seconds") {
            seconds = static_cast<int>(std::strtol(argv[i + 1], nullptr, 10));
        } else if (std::string(argv[i]) == "--parts") {
            parts = argv[i + 1];
        }
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    const QApplication app(argc, argv);
    if (parts.find("log") != std::string::npos) {
        BenchLog(LogMode::kHidden);
        BenchLog(LogMode::kShown);
        BenchLog(LogMode::kShownTableRelayout);
    }
    if (parts.find("status") != std::string::npos) {
        BenchStatusTick();
    }
    if (parts.find("connected") != std::string::npos) {
        BenchConnected(seconds);
    } else if (parts.find("minimised") != std::string::npos) {
        BenchMinimised(seconds);
    }
    return 0;
}
