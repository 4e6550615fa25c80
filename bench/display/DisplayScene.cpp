// The display as the user sees it at full load: one shown window holding the main spectrum
// panel at 1920 x 400 and the channel grid (the program's view) at 1920 x 1080 with a 3 x 5 set
// of 20 kHz channels. A second thread posts synthetic spectrum frames (seeded noise and carriers,
// 8 in turn) through a message window, as Data Main does; a stand-in for the main frame's router
// lends each frame of the 8 MS/s stream to the grid, which cuts its 15 slices, and posts it on
// to the panel, which takes it whole.
//
// Reported for each case after a warm-up: the user-interface thread's CPU time over wall time,
// frames dropped at the in-flight bound, the delay from post to the paint of the panel's
// waterfall that shows the frame (95th percentile), the peak and current resident memory.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise. Each case runs in its own process.
//   bench_display_scene [--seconds S] [--warmup S] [--case 0|1|2]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/display/IdleGridPorts.h"
#include "core/RegisteredMessages.h"
#include "core/RegistryOptions.h"
#include "core/SettingsStore.h"
#include "definitions/ChannelDefns.h"
#include "display/ui/KestrelView.h"
#include "display/ui/SpectrumPanel.h"
#include "display/ui/WaterfallPane.h"
#include "engine/FftFrameRecord.h"
#include "platform/QtMessageWindow.h"
#include "shell/OptionsGridSettings.h"

namespace kestrel {
namespace {

using Clock = std::chrono::steady_clock;

struct SceneCase {
    const char* name;
    int order;
    int framesPerSecond;
};
constexpr SceneCase kCases[] = {
    {"N = 2^20 at 30 frames/s", 20, 30},
    {"N = 2^22 at 10 frames/s", 22, 10},
    {"N = 2^22 at 30 frames/s (stress)", 22, 30},
};
constexpr double kStreamRate = 8e6;
constexpr double kSliceHz = 20000;
constexpr std::uint32_t kCentre = 14100000;
constexpr int kStacks = 15;

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

long CurrentRssKb() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        // NOLINTNEXTLINE(cert-err34-c): the count of conversions is checked
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        (void)std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::vector<std::vector<float>> SyntheticFrames(std::size_t bins) {
    std::vector<std::vector<float>> frames(8, std::vector<float>(bins));
    std::mt19937 random(2024);  // NOLINT(cert-msc51-cpp): every run measures the same frames
    std::normal_distribution<float> noise(60.0F, 4.0F);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        for (float& v : frames[f]) {
            v = noise(random);
        }
        for (std::size_t carrier = 0; carrier < 40; ++carrier) {
            const std::size_t at = (carrier * 7919 + f * 13) % bins;
            for (std::size_t i = at; i < std::min(bins, at + 5); ++i) {
                frames[f][i] = 180.0F + static_cast<float>(carrier % 5) * 10.0F;
            }
        }
    }
    return frames;
}

// The channel grid as the program shows it: a 3 x 5 set of 20 kHz channels across the stream.
struct CGridScene {
    CGridScene() {
        GetRegistryOptions().SetStore(&settings);
        Options::Set(Options::kViewDecoderRows, 3);
        Options::Set(Options::kViewDecoderColumns, 5);
        Options::Set(Options::kViewShowConsole, false);
        Options::Set(Options::kViewSelectionTitle, "Scene");
        CChannelDefn set;
        set.m_strTitle = "Scene";
        for (int i = 0; i < kStacks; ++i) {
            CDefnChannel channel;
            channel.m_bEnable = true;
            channel.m_nFrequency =
                static_cast<std::uint32_t>(kCentre - 4000000 + (i + 1) * 400000 + 10000);
            channel.m_nBandwidthHz = static_cast<std::uint32_t>(kSliceHz);
            channel.m_nMode = 1;
            channel.m_strTitle = "Channel " + std::to_string(i + 1);
            set.AddChannel(channel);
        }
        defns.Add(set);
    }
    ~CGridScene() { GetRegistryOptions().SetStore(nullptr); }
    CGridScene(const CGridScene&) = delete;
    CGridScene& operator=(const CGridScene&) = delete;

    CMemorySettingsStore settings;
    COptionsGridSettings gridSettings;
    CChannelDefns defns;
    bench::CIdleEngine engine;
    bench::CStreamConsole console{kCentre, static_cast<std::uint32_t>(kStreamRate)};
};

// What the frame's router does with each frame: lend it to the views, then post it on.
class CFrameStandIn : public QObject {
  public:
    CFrameStandIn(IFrameView& grid, CSpectrumPanel& panel) : m_grid(grid), m_panel(panel) {}

    bool event(QEvent* event) override {
        auto* posted = dynamic_cast<CWindowMessageEvent*>(event);
        if (posted == nullptr) {
            return QObject::event(event);
        }
        WindowMessage& message = posted->Message();
        if (auto* frame = dynamic_cast<FftFrameRecord*>(message.payload.get())) {
            frame->centreFrequency = kCentre;
            frame->sampleRate = static_cast<std::uint32_t>(kStreamRate);
            m_grid.OnSpectrumFrame(*frame);
        }
        m_panel.MessageWindow().PostMessage(std::move(message));
        return true;
    }

  private:
    IFrameView& m_grid;
    CSpectrumPanel& m_panel;
};

// Counts the frames the panel takes and, at each paint of its waterfall, the delay of every
// frame taken since the last paint.
class CDelayMeter : public QObject {
  public:
    CDelayMeter(const std::vector<Clock::time_point>& postTimes, QObject* panel, QObject* waterfall)
        : m_postTimes(postTimes), m_panel(panel), m_waterfall(waterfall) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_panel && event->type() == EventTypeForMessage(RegMsgZUZ::nMsgFFTData)) {
            ++m_nTaken;
        } else if (watched == m_waterfall && event->type() == QEvent::Paint) {
            const Clock::time_point now = Clock::now();
            for (; m_nPainted < m_nTaken; ++m_nPainted) {
                if (measuring) {
                    delaysMs.push_back(
                        std::chrono::duration<double, std::milli>(now - m_postTimes[m_nPainted])
                            .count());
                }
            }
        }
        return false;
    }

    bool measuring = false;
    std::vector<double> delaysMs;

  private:
    const std::vector<Clock::time_point>& m_postTimes;
    QObject* m_panel;
    QObject* m_waterfall;
    std::size_t m_nTaken = 0;
    std::size_t m_nPainted = 0;
};

WindowMessage NumberMessage(unsigned id, std::uint32_t value) {
    WindowMessage message;
    message.id = id;
    message.lParam = value;
    return message;
}

int RunCase(const SceneCase& sceneCase, double seconds, double warmup, int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    CDefnsWriter writer("");  // the scene's commands save nothing
    QWidget window;
    window.resize(1920, 400 + 1080);
    auto* panel = new CSpectrumPanel(&window);
    panel->setGeometry(0, 0, 1920, 400);
    CGridScene scene;
    auto* grid = new CKestrelView(scene.engine, scene.console, scene.gridSettings, scene.defns,
                                  writer, &window);
    grid->setGeometry(0, 400, 1920, 1080);
    window.show();
    grid->InitialUpdate();

    CFrameStandIn frame(*grid, *panel);
    CQtMessageWindow frameWindow(&frame);
    frameWindow.PostMessage(NumberMessage(RegMsgZUZ::nMsgCurrFrequency, kCentre));
    panel->MessageWindow().PostMessage(NumberMessage(RegMsgZUZ::nMsgCurrFrequency, kCentre));
    panel->MessageWindow().PostMessage(
        NumberMessage(RegMsgZUZ::nMsgCurrSampleRate, static_cast<std::uint32_t>(kStreamRate)));

    const auto total = static_cast<std::size_t>((seconds + warmup + 5) * sceneCase.framesPerSecond);
    std::vector<Clock::time_point> postTimes(total);
    CDelayMeter meter(postTimes, panel, &panel->Waterfall());
    panel->installEventFilter(&meter);
    panel->Waterfall().installEventFilter(&meter);

    const std::size_t bins = std::size_t{1} << sceneCase.order;
    const auto frames = SyntheticFrames(bins);
    CFramesInFlight budget;
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        const auto step = std::chrono::microseconds(1000000 / sceneCase.framesPerSecond);
        Clock::time_point next = Clock::now();
        std::size_t posted = 0;
        for (std::size_t k = 0; !stop && posted < total; ++k) {
            std::this_thread::sleep_until(next);
            next += step;
            auto record = std::make_unique<FftFrameRecord>();
            record->values = frames[k % frames.size()];
            record->n = static_cast<std::uint32_t>(bins);
            if (budget.Admit(bins * sizeof(float), record->inFlight, Clock::now()) !=
                CFramesInFlight::Admission::kAdmitted) {
                continue;
            }
            postTimes[posted++] = Clock::now();
            WindowMessage message;
            message.id = RegMsgZUZ::nMsgFFTData;
            message.payload = std::move(record);
            frameWindow.PostMessage(std::move(message));
        }
    });

    double cpuStart = 0;
    Clock::time_point wallStart;
    long rssStart = 0;
    QTimer::singleShot(static_cast<int>(warmup * 1000), [&] {
        meter.measuring = true;
        cpuStart = ThreadCpuSeconds();
        wallStart = Clock::now();
        rssStart = CurrentRssKb();
    });
    double cpuShare = 0;
    QTimer::singleShot(static_cast<int>((warmup + seconds) * 1000), [&] {
        const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
        cpuShare = (ThreadCpuSeconds() - cpuStart) / wall;
        meter.measuring = false;
        QCoreApplication::quit();
    });
    QApplication::exec();
    stop = true;
    poster.join();
    frameWindow.Detach();

    std::vector<double>& delays = meter.delaysMs;
    std::sort(delays.begin(), delays.end());
    const double p95 = delays.empty() ? 0.0 : delays[delays.size() * 95 / 100];
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "%-34s UI thread %5.1f %% of a core, %llu frames dropped, post-to-paint p95 %.1f ms "
        "(%zu frames), RSS peak %ld MiB, %ld -> %ld MiB over the run [%s]\n",
        sceneCase.name, 100.0 * cpuShare, static_cast<unsigned long long>(budget.Dropped()), p95,
        delays.size(), usage.ru_maxrss / 1024, rssStart / 1024, CurrentRssKb() / 1024,
        QGuiApplication::platformName().toUtf8().constData());
    (void)std::fflush(stdout);
    return 0;
}

}  // namespace
}  // namespace kestrel

int main(int argc, char** argv) {
    double seconds = 20;
    double warmup = 2;
    int only = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::strtod(argv[i + 1], nullptr);
        } else if (std::strcmp(argv[i], "--warmup") == 0) {
            warmup = std::strtod(argv[i + 1], nullptr);
        } else if (std::strcmp(argv[i], "--case") == 0) {
            only = static_cast<int>(std::strtol(argv[i + 1], nullptr, 10));
        }
    }
    int result = 0;
    for (int c = 0; c < static_cast<int>(std::size(kestrel::kCases)); ++c) {
        if (only >= 0 && c != only) {
            continue;
        }
        // Each case in a process of its own: its peak memory is its own.
        const pid_t pid = fork();
        if (pid == 0) {
            _exit(kestrel::RunCase(kestrel::kCases[c], seconds, warmup, argc, argv));
        }
        int status = 0;
        waitpid(pid, &status, 0);
        result |= WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    return result;
}
