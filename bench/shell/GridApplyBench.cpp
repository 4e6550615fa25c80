// bench_grid_apply: what picking a channel set costs on the real channel grid, with the program's
// worker threads and the private sound server's sinks (run it under scripts/with-test-services.sh).
//   1. Apply: a 3 x 5 grid at 1920 x 1080 switches between two 15-channel sets whose channels play
//      on sinks 1 .. 15 and 2 .. 16, so that every apply moves every channel to another sink.
//      Per apply: the command's own time on the UI thread, the UI thread's processor time until
//      every soundcard is open and the events it caused are handled (the panes' painting and the
//      log window's lines included), and how long each soundcard took to open, measured when its
//      Demod thread logs "Ready".
//   2. Save: a tuning step on a pane, which hands the whole list (100 sets of 15 channels) to the
//      definitions file's writer thread: its time on the UI thread, and that of the writer's save
//      alone.
// --applies N (default 10) and --saves N (default 20). Runs on Qt's offscreen platform unless
// QT_QPA_PLATFORM names another.
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/display/IdleGridPorts.h"
#include "bench/shell/BenchEventLoop.h"
#include "core/AppState.h"
#include "core/Format.h"
#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "core/RegistryOptions.h"
#include "core/SettingsStore.h"
#include "definitions/ChannelDefns.h"
#include "display/ViewCommands.h"
#include "display/ui/KestrelView.h"
#include "platform/QtMessageWindow.h"
#include "shell/OptionsGridSettings.h"
#include "shell/WorkerChannelEngine.h"
#include "shell/WorkerThreads.h"
#include "shell/ui/LogfileView.h"

namespace {

using namespace kestrel;
using Clock = std::chrono::steady_clock;
using bench::RunEventLoopFor;
using bench::ThreadCpuMs;

constexpr int kChannels = 15;
constexpr int kSets = 100;
constexpr std::uint32_t kCentre = 7100000;
constexpr std::uint32_t kRate = 8000000;

double MsSince(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// The main window the workers post to: notes, on the posting thread, when each thread logs that
// its soundcard is ready, and hands every message on to the UI thread, where the log lines go to
// the log window as in the program.
class CTimingWindow : public IMessageWindow {
  public:
    explicit CTimingWindow(IMessageWindow& next) : m_next(next) {}

    bool PostMessage(WindowMessage message) override {
        if (message.id == RegMsgZUZ::nMsgSendLogfile) {
            if (const auto* line = dynamic_cast<const LogLinePayload*>(message.payload.get())) {
                Note(line->text);
            }
        }
        return m_next.PostMessage(std::move(message));
    }

    void Reset() {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_ready.clear();
        m_nErrors = 0;
    }
    // Runs the loop until every channel's thread said "Ready" (at once if they have), or until
    // the loop is quit otherwise: the UI thread sleeps meanwhile instead of polling.
    void RunUntilAllReady(QEventLoop& loop) {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            if (m_ready.size() >= static_cast<std::size_t>(kChannels)) {
                return;
            }
            m_waiting = &loop;
        }
        loop.exec();
        const std::lock_guard<std::mutex> lock(m_lock);
        m_waiting = nullptr;
    }
    // When each thread said "Ready" since the last Reset.
    std::vector<Clock::time_point> ReadyTimes() const {
        const std::lock_guard<std::mutex> lock(m_lock);
        std::vector<Clock::time_point> times;
        for (const auto& [thread, time] : m_ready) {
            times.push_back(time);
        }
        return times;
    }
    int Errors() const {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_nErrors;
    }

  private:
    void Note(const std::string& text) {
        const auto now = Clock::now();
        const std::lock_guard<std::mutex> lock(m_lock);
        if (text == "Ready") {
            m_ready.emplace(std::this_thread::get_id(), now);
            if (m_waiting != nullptr && m_ready.size() == static_cast<std::size_t>(kChannels)) {
                QMetaObject::invokeMethod(m_waiting, &QEventLoop::quit, Qt::QueuedConnection);
            }
        } else if (text.starts_with("Error opening")) {
            ++m_nErrors;
        }
    }

    IMessageWindow& m_next;
    mutable std::mutex m_lock;
    std::map<std::thread::id, Clock::time_point> m_ready;
    int m_nErrors = 0;
    QEventLoop* m_waiting = nullptr;  // the loop RunUntilAllReady runs, while it runs
};

// Hands the workers' log lines to the log, on the UI thread.
class CLogDelivery : public QObject {
  public:
    bool event(QEvent* event) override {
        if (auto* posted = dynamic_cast<CWindowMessageEvent*>(event)) {
            WindowMessage& message = posted->Message();
            if (message.id == RegMsgZUZ::nMsgSendLogfile) {
                if (const auto* line = dynamic_cast<const LogLinePayload*>(message.payload.get())) {
                    GetLogfile().WriteText(line->source, line->text);
                }
            }
            return true;
        }
        return QObject::event(event);
    }
};

// Channel i of set n plays on sink (i + n % 2) + 1, 500 kHz apart across the stream.
CChannelDefn FifteenChannels(int n) {
    CChannelDefn set;
    set.m_strTitle = StrFormat("Set %d", n + 1);
    set.m_bEnableCenter = true;
    set.m_nCenterFrequency = kCentre;
    for (int i = 0; i < kChannels; ++i) {
        CDefnChannel channel;
        channel.m_bEnable = true;
        channel.m_bAudio = true;
        channel.m_nMode = i % 2 == 0 ? DemodMode::kUsb : DemodMode::kAm;
        channel.m_strSoundcardName = StrFormat("Kestrel_Test_Sink_%d", i + n % 2 + 1);
        channel.m_nFrequency = kCentre - 3500000 + static_cast<std::uint32_t>(i) * 500000;
        channel.m_strTitle = StrFormat("Channel %d", i + 1);
        set.AddChannel(channel);
    }
    return set;
}

struct Summary {
    double median = 0.0;
    double max = 0.0;
};
Summary Summarise(std::vector<double> values) {
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.back()};
}

int ArgValue(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) {
            return static_cast<int>(std::strtol(argv[i + 1], nullptr, 10));
        }
    }
    return fallback;
}

struct Bench {
    Bench() = default;
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    CMemorySettingsStore settings;
    COptionsGridSettings gridSettings;
    CChannelDefns defns;
    CWorkerThreads threads;
    CWorkerChannelEngine engine{threads};
    bench::CStreamConsole console{kCentre, kRate};
    CLogDelivery delivery;
    CQtMessageWindow deliveryWindow{&delivery};
    CTimingWindow timing{deliveryWindow};
    CLogfileView log;  // hidden, as behind the grid's tab
    std::string path = (std::filesystem::temp_directory_path() /
                        StrFormat("kestrel-apply-bench-%d.xml", static_cast<int>(getpid())))
                           .string();
    CDefnsWriter writer{path};

    ~Bench() {
        AppClosingFlag() = true;
        AppRunningFlag() = false;
        threads.StopAll();
        deliveryWindow.Detach();
        SetMainWindow(nullptr);
        writer.Close();
        std::filesystem::remove(path);
    }

    // Runs events until every channel's soundcard said "Ready" (or 10 s passed), then lets the
    // events that followed settle.
    bool WaitForSoundcards() {
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        timing.RunUntilAllReady(loop);
        if (timing.ReadyTimes().size() < static_cast<std::size_t>(kChannels)) {
            return false;
        }
        RunEventLoopFor(300);
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int applies = ArgValue(argc, argv, "--applies", 10);
    const int saves = ArgValue(argc, argv, "--saves", 20);
    if (std::getenv("KESTREL_TEST_PULSE") == nullptr) {
        (void)std::fprintf(stderr,
                           "bench_grid_apply needs the private sound server's 16 sinks: run it "
                           "under scripts/with-test-services.sh\n");
        return 1;
    }

    Bench bench;
    GetRegistryOptions().SetStore(&bench.settings);
    Options::Set(Options::kViewShowConsole, false);
    Options::Set(Options::kViewDecoderRows, 3);
    Options::Set(Options::kViewDecoderColumns, 5);
    Options::Set(Options::kViewSelectionTitle, "Set 1");
    for (int n = 0; n < kSets; ++n) {
        bench.defns.Add(FifteenChannels(n));
    }
    bench.log.InitialUpdate();
    SetMainWindow(&bench.timing);
    if (!bench.threads.StartAll()) {
        (void)std::fprintf(stderr, "the worker threads did not start\n");
        return 1;
    }

    CKestrelView view(bench.engine, bench.console, bench.gridSettings, bench.defns, bench.writer);
    view.resize(1920, 1080);
    view.show();
    bench.timing.Reset();
    view.InitialUpdate();  // the stored set: a first apply, not counted
    if (!bench.WaitForSoundcards()) {
        (void)std::fprintf(stderr, "the first set's soundcards did not all open (%d errors)\n",
                           bench.timing.Errors());
        return 1;
    }

    std::vector<double> commandMs;
    std::vector<double> uiCpuMs;
    std::vector<double> openMs;
    std::vector<double> slowestOpenMs;
    int failed = 0;
    for (int i = 0; i < applies; ++i) {
        bench.timing.Reset();
        const double cpuStart = ThreadCpuMs();
        const auto start = Clock::now();
        view.ExecuteCommand(ViewCommand::kSetFirst + (i + 1) % 2);
        commandMs.push_back(MsSince(start, Clock::now()));
        if (!bench.WaitForSoundcards()) {
            ++failed;
        }
        uiCpuMs.push_back(ThreadCpuMs() - cpuStart);
        double slowest = 0.0;
        for (const Clock::time_point ready : bench.timing.ReadyTimes()) {
            openMs.push_back(MsSince(start, ready));
            slowest = std::max(slowest, openMs.back());
        }
        slowestOpenMs.push_back(slowest);
        failed += bench.timing.Errors();
    }

    // A step up and down again on pane 3: each saves the whole list.
    std::vector<double> saveWallMs;
    std::vector<double> saveCpuMs;
    view.Model().SelectPane(3);
    for (int i = 0; i < saves; ++i) {
        const double cpuStart = ThreadCpuMs();
        const auto start = Clock::now();
        view.ExecuteCommand(i % 2 == 0 ? kStepButtons[0].id : kStepButtons[6].id);
        saveWallMs.push_back(MsSince(start, Clock::now()));
        saveCpuMs.push_back(ThreadCpuMs() - cpuStart);
        RunEventLoopFor(20);
    }
    // The save alone, as the writer thread makes it.
    bench.writer.WaitIdle();
    std::vector<double> fileWallMs;
    std::vector<double> fileCpuMs;
    for (int i = 0; i < saves; ++i) {
        const double cpuStart = ThreadCpuMs();
        const auto start = Clock::now();
        if (!bench.defns.SaveFile(bench.path).Ok()) {
            ++failed;
        }
        fileWallMs.push_back(MsSince(start, Clock::now()));
        fileCpuMs.push_back(ThreadCpuMs() - cpuStart);
    }

    const auto print = [](const char* what, const std::vector<double>& values) {
        const Summary s = Summarise(values);
        (void)std::printf("  %-58s median %8.2f ms   max %8.2f ms\n", what, s.median, s.max);
    };
    (void)std::printf(
        "Applying a %d-channel set on %d sinks, 3 x 5 panes at 1920 x 1080 (%d applies)\n",
        kChannels, kChannels, applies);
    print("the command on the UI thread (wall)", commandMs);
    print("UI thread processor time until all open and settled", uiCpuMs);
    print("each soundcard open, from the command", openMs);
    print("the last soundcard of an apply open, from the command", slowestOpenMs);
    (void)std::printf("  soundcards that did not open: %d\n", failed);
    (void)std::printf("A tuning step and its save of %d sets of %d channels (%d saves)\n", kSets,
                      kChannels, saves);
    print("the command on the UI thread (wall)", saveWallMs);
    print("its processor time on the UI thread", saveCpuMs);
    print("the save alone (wall)", fileWallMs);
    print("the save alone, processor time", fileCpuMs);
    const Summary save = Summarise(saveWallMs);
    (void)std::printf("  a pane command over 1 ms on the UI thread: %s typically, %s at worst\n",
                      save.median > 1.0 ? "yes" : "no", save.max > 1.0 ? "yes" : "no");
    return failed == 0 ? 0 : 1;
}
