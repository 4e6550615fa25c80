// bench_looks: what the looks cost the user.
//   1. A theme switch on the whole window, shown: the command, the new sheets and palettes, and
//      the repaint of everything they touch, until the event loop is idle again. Every theme in
//      turn, --rounds times.
//   2. The Screen Capture of a 1920 x 1080 window connected to the console simulator at 2 MS/s,
//      its waterfall filled: grab, PNG at Qt's default compression, file written; its time and
//      the file's size.
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM names another (xcb under Xvfb).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench/shell/WindowBenchSupport.h"
#include "core/RegistryOptions.h"
#include "core/SettingsStore.h"
#include "shell/ThemeTable.h"
#include "shell/WorkerThreads.h"
#include "shell/ui/CommandUpdater.h"
#include "shell/ui/MainFrame.h"
#include "shell/ui/ScreenCapture.h"

namespace {

using namespace kestrel;
using bench::RunEventLoopFor;

struct Summary {
    double median = 0;
    double worst = 0;
};

Summary Summarise(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.back()};
}

void BenchThemes(CMainFrame& frame, int rounds) {
    std::vector<double> ms;
    for (int round = 0; round < rounds; ++round) {
        for (unsigned id = CThemeTable::kFirstCommand;
             id < CThemeTable::kFirstCommand + CThemeTable::kCount; ++id) {
            QElapsedTimer timer;
            timer.start();
            frame.Updater().Execute(id);
            frame.repaint();  // what the user waits for: the window drawn in the new look
            QApplication::processEvents();
            ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
    }
    const Summary summary = Summarise(ms);
    (void)std::printf(
        "theme switch, %zu switches: median %.1f ms, worst %.1f ms (target < 100 ms)\n", ms.size(),
        summary.median, summary.worst);
}

void BenchCapture(CMainFrame& frame, int rounds) {
    QTemporaryDir folder;
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mday = 1;
    std::vector<double> ms;
    qint64 bytes = 0;
    QSize size;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const CaptureResult result = CScreenCapture::CaptureWindow(frame, folder.path(), time);
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (!result.ok()) {
            (void)std::fprintf(stderr, "capture failed: %s\n",
                               result.error.toLocal8Bit().constData());
            return;
        }
        bytes = QFileInfo(result.path).size();
        size = QImage(result.path).size();
        QFile::remove(result.path);
    }
    const Summary summary = Summarise(ms);
    std::printf(
        "capture %dx%d, %zu captures: median %.0f ms, worst %.0f ms, %.0f KiB "
        "(target < 500 ms)\n",
        size.width(), size.height(), ms.size(), summary.median, summary.worst,
        static_cast<double>(bytes) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int rounds = 5;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--rounds") {
            rounds = static_cast<int>(std::clamp(std::strtol(argv[++i], nullptr, 10), 1L, 1000L));
        }
    }
    const QApplication application(argc, argv);
    CMemorySettingsStore settings;
    CRegistryOptions& options = GetRegistryOptions();
    options.SetStore(&settings);
    const auto simulator = bench::StartStreamingConsole("bench_looks");
    if (!simulator) {
        options.SetStore(nullptr);
        return 1;
    }
    {
        CWorkerThreads threads;
        CMainFrame frame(threads);
        frame.OpenDocuments();
        frame.show();
        frame.setGeometry(0, 0, 1920, 1080);
        threads.StartAll();
        frame.AutoConnectAtStart();
        RunEventLoopFor(8000);  // connected, and the waterfalls filled
        if (!frame.Connection().IsConnected()) {
            (void)std::fprintf(stderr, "bench_looks: not connected to the simulator\n");
        }
        BenchThemes(frame, rounds);
        BenchCapture(frame, rounds * 2);
        frame.Shutdown();
    }
    options.SetStore(nullptr);
    return 0;
}
