// The channel grid end to end: the program's window against the console simulator at 2 MS/s and
// the private sound server. The stored set tunes the console to 7.1 MHz, and its channels play
// on their own sinks what the simulator sends at their frequencies, each as a tone of its own
// pitch, so that a sink's recording tells which channels reach it.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/ui/MDITabClient.h"
#include "core/DemodMode.h"
#include "core/FolderPaths.h"
#include "core/RegisteredMessages.h"
#include "core/RegistryOptions.h"
#include "core/SettingsStore.h"
#include "definitions/ChannelDefns.h"
#include "display/PaneFrequencies.h"
#include "display/ViewCommands.h"
#include "display/WaterfallModel.h"
#include "display/ui/ChannelHeaderPane.h"
#include "display/ui/DecoderPane.h"
#include "display/ui/KestrelView.h"
#include "display/ui/SpectrumPane.h"
#include "display/ui/WaterfallPane.h"
#include "platform/PulseAudio.h"
#include "platform/QtMessageWindow.h"
#include "shell/RibbonModel.h"
#include "shell/WorkerThreads.h"
#include "shell/ui/ChildFrame.h"
#include "shell/ui/CommandUpdater.h"
#include "shell/ui/LogfileFrame.h"
#include "shell/ui/LogfileView.h"
#include "shell/ui/MainFrame.h"
#include "shell/ui/RibbonBar.h"
#include "tests/console/ConsoleTestSupport.h"
#include "tests/engine/SoundTestSupport.h"
#include "tests/shell/ui/UiTestSupport.h"
#include "tests/support/ProgressWatcher.h"
#include "tests/support/SinkListener.h"
#include "tests/support/SkippedJudgement.h"
#include "tools/console-sim/ConsoleSimulator.h"

namespace kestrel {
namespace {

using testing::Continuity;
using testing::CSinkListener;
using testing::WaitFor;
using Kind = sim::SceneSignal::Kind;

constexpr std::uint32_t kCentre = 7100000;
// The console's own receiver, which the console pane follows, and a carrier in its band.
constexpr ConsoleSignalRecord kReceiver{7050000, 10000, DemodMode::kAm};
constexpr std::uint32_t kReceiverCarrier = 7052000;
constexpr std::uint32_t kSampleRate = 2000000;
constexpr const char* kMissingSoundcard = "No Such Soundcard";

// A channel of the stored set and the carrier it hears (both from the centre). Each channel
// turns its carrier into a tone of its own pitch; sink 0 stands for a soundcard name that no
// device has, with sink 1's number, which plays on no sink.
struct PlannedChannel {
    const char* title;
    int mode;
    Kind kind;
    int carrierOffset;
    int dialOffset;
    double toneHz;
    int sink;
};
constexpr std::array<PlannedChannel, 5> kChannels{{
    {"USB", DemodMode::kUsb, Kind::kTone, 30000, 29000, 1000, 1},
    {"AM", DemodMode::kAm, Kind::kAm, -200000, -200000, 600, 2},
    {"FM", DemodMode::kFm, Kind::kFm, 150000, 150000, 1400, 3},
    {"SAM", DemodMode::kSam, Kind::kAm, -350000, -350000, 800, 4},
    {"Elsewhere", DemodMode::kUsb, Kind::kTone, 400000, 398300, 1700, 0},
}};
constexpr int kSinks = 4;
// The console pane comes first: channel i shows in pane i + 1 and runs on Demod thread i + 1.
constexpr int kPanes = static_cast<int>(kChannels.size()) + 1;

std::string SinkName(int sink) {
    return "kestrel_sink_" + std::to_string(sink);
}

sim::SimulatorOptions SimulatorScene() {
    sim::SimulatorOptions options;
    options.tcpPort = 0;
    options.scene.sampleRate = kSampleRate;
    for (const PlannedChannel& channel : kChannels) {
        // AM half modulated; FM 1 kHz deviation keeps the carrier the strongest line.
        options.scene.signals.push_back({channel.kind, static_cast<double>(channel.carrierOffset),
                                         -30, channel.toneHz, 0.5, 1000});
    }
    options.scene.signals.push_back(
        {Kind::kTone, static_cast<double>(kReceiverCarrier) - kCentre, -30, 0, 0, 0});
    options.signal = kReceiver;
    return options;
}

CChannelDefn StoredSet(std::uint32_t sink1Number) {
    CChannelDefn set;
    set.m_strTitle = "Evening";
    set.m_bEnableCenter = true;
    set.m_nCenterFrequency = kCentre;
    for (const PlannedChannel& planned : kChannels) {
        CDefnChannel channel;  // the default filter
        channel.m_bEnable = true;
        channel.m_bAudio = true;
        channel.m_nFrequency = static_cast<std::uint32_t>(kCentre + planned.dialOffset);
        channel.m_nMode = planned.mode;
        channel.m_strTitle = planned.title;
        if (planned.sink == 0) {
            channel.m_strSoundcardName = kMissingSoundcard;
            channel.m_nSoundcardIndex = static_cast<std::int32_t>(sink1Number);
        } else {
            channel.m_strSoundcardName = "Kestrel_Test_Sink_" + std::to_string(planned.sink);
        }
        set.AddChannel(channel);
    }
    return set;
}

// The last seconds of a recording.
std::vector<std::int16_t> Tail(const std::vector<std::int16_t>& samples, double seconds) {
    const auto count = std::min(samples.size(), static_cast<std::size_t>(seconds * 48000));
    return {samples.end() - static_cast<std::ptrdiff_t>(count), samples.end()};
}

// A tone's amplitude in each 100 ms block of a recording.
std::vector<double> ToneBlocks(const std::vector<std::int16_t>& samples, double hz) {
    const testing::CToneMeter meter(hz);
    std::vector<double> amplitudes;
    for (std::size_t start = 0; start + testing::CToneMeter::kBlock <= samples.size();
         start += testing::CToneMeter::kBlock) {
        amplitudes.push_back(meter.Amplitude(samples.data() + start));
    }
    return amplitudes;
}

// A tone's typical amplitude in a recording: the median over its 100 ms blocks.
double ToneLevel(const std::vector<std::int16_t>& samples, double hz) {
    std::vector<double> amplitudes = ToneBlocks(samples, hz);
    if (amplitudes.empty()) {
        return 0.0;
    }
    std::nth_element(amplitudes.begin(),
                     amplitudes.begin() + static_cast<std::ptrdiff_t>(amplitudes.size() / 2),
                     amplitudes.end());
    return amplitudes[amplitudes.size() / 2];
}

// How many 100 ms blocks of a recording carry a tone above a level. A sink shared by other
// channels has a block or two of clicks when one of them is retuned, loud at every frequency.
long BlocksWithTone(const std::vector<std::int16_t>& samples, double hz, double level) {
    const std::vector<double> amplitudes = ToneBlocks(samples, hz);
    return std::count_if(amplitudes.begin(), amplitudes.end(),
                         [level](double amplitude) { return amplitude > level; });
}

double DbAbove(double level, double other) {
    return 20.0 * std::log10(std::max(level, 1e-3) / std::max(other, 1e-3));
}

QImage Grab(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The column where a spectrum pane's trace rises highest (the middle of a flat top). The trace
// is the only dark neutral grey away from the dB labels at both ends: the title is slate grey,
// the decode marker dark blue and the grid light grey.
std::optional<int> HighestTraceColumn(const QImage& image) {
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        std::optional<int> first;
        int last = 0;
        for (int x = w / 8; x < w - w / 8; ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) < 0x60) {
                first = first.value_or(x);
                last = x;
            }
        }
        if (first) {
            return (*first + last) / 2;
        }
    }
    return std::nullopt;
}

// The columns of a waterfall pane's newest row that show the palette's strongest entry, as
// painted or lightened inside the passband.
std::vector<int> StrongestColumns(CWaterfallPane& waterfall) {
    const QImage image = Grab(waterfall);
    const std::uint32_t strongest = waterfall.Model().CurrentPalette()[255] | 0xFF000000U;
    std::vector<int> columns;
    for (int x = 0; x < image.width() && image.height() > 0; ++x) {
        const std::uint32_t p = image.pixel(x, 0) | 0xFF000000U;
        if (p == strongest || p == LightenPixel(strongest)) {
            columns.push_back(x);
        }
    }
    return columns;
}

// What one pane's grab shows against where its carrier lies by each display's own mapping.
struct PaneGrab {
    std::optional<int> spectrumCarrier;
    std::optional<int> spectrumPeak;
    std::optional<int> waterfallCarrier;
    std::vector<int> waterfallPeaks;

    bool Agrees() const {
        const auto near = [](std::optional<int> carrier, int x) {
            return carrier && std::abs(x - *carrier) <= 2;
        };
        return spectrumPeak && near(spectrumCarrier, *spectrumPeak) && !waterfallPeaks.empty() &&
               std::all_of(waterfallPeaks.begin(), waterfallPeaks.end(),
                           [&](int x) { return near(waterfallCarrier, x); });
    }
};

PaneGrab GrabPane(CDecoderPane& pane, std::uint32_t carrierHz) {
    PaneGrab grab;
    CSpectrumPane& spectrum = pane.Spectrum();
    CWaterfallPane& waterfall = pane.Waterfall();
    grab.spectrumCarrier = FrequencyToX(carrierHz, spectrum.Frequencies().window, spectrum.width());
    grab.spectrumPeak = HighestTraceColumn(Grab(spectrum));
    grab.waterfallCarrier =
        FrequencyToX(carrierHz, waterfall.Frequencies().window, waterfall.width());
    grab.waterfallPeaks = StrongestColumns(waterfall);
    return grab;
}

// Counts the stream's lost-sync reports on their way to the main window.
class CSyncLossCounter : public QObject {
  public:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (auto* posted = dynamic_cast<CWindowMessageEvent*>(event);
            posted != nullptr && posted->Message().id == RegMsgZUZ::nMsgSyncLost) {
            ++count;
        }
        return false;
    }
    int count = 0;
};

// What sinks 1 .. 4 played, in order.
using Recordings = std::vector<std::vector<std::int16_t>>;

class ChannelGridEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override { testing::ResetAppState(&m_settings); }
    void TearDown() override {
        m_progress.reset();
        m_frame.reset();
        m_threads.reset();
        m_simulator.reset();
        GetChannelDefns().Clear();
        testing::ResetAppState(nullptr);
    }

    // The console simulator, the stored options and set, and the window with its workers,
    // connecting by itself with the grid in front.
    void StartProgram(std::uint32_t sink1Number) {
        m_simulator = std::make_unique<sim::CConsoleSimulator>(SimulatorScene());
        std::string error;
        ASSERT_TRUE(m_simulator->Start(error)) << error;

        const std::string udp = std::to_string(testing::FreePort(SOCK_DGRAM));
        Options::Set(Options::kMainAutoConnect, true);
        Options::Set(Options::kConnectAutoConnect, true);
        Options::Set(Options::kConnectAddress, "127.0.0.1");
        Options::Set(Options::kConnectPort, std::to_string(m_simulator->Port()));
        Options::Set(Options::kConnectUdp, udp);
        Options::Set(Options::kMainDemodEnable, true);
        Options::Set(Options::kViewDecoderRows, 2);
        Options::Set(Options::kViewDecoderColumns, 3);
        Options::Set(Options::kViewSelectionTitle, "Evening");
        GetChannelDefns().Clear();
        GetChannelDefns().Add(StoredSet(sink1Number));
        // The per-user folder the program makes at start, where pane commands save the sets.
        ASSERT_TRUE(GetFolderPaths().CreateUserFolder());

        m_threads = std::make_unique<CWorkerThreads>();
        m_frame = std::make_unique<CMainFrame>(*m_threads);
        m_frame->installEventFilter(&m_syncLoss);
        m_frame->OpenDocuments();
        m_frame->ShowFrame();
        // The grid in front, its 2 x 3 panes laid out: the commands go through the program's
        // table while it is the active child.
        m_frame->TabClient()->setActiveSubWindow(m_frame->ChannelsFrame());
        ASSERT_TRUE(WaitFor([&] { return Grid().Model().VisiblePanes() == kPanes; }))
            << Grid().width() << " x " << Grid().height();
        ASSERT_TRUE(m_threads->StartAll());
        m_frame->AutoConnectAtStart();
    }

    CKestrelView& Grid() { return *m_frame->ChannelGrid(); }

    // Runs a grid command on a pane through the program's table.
    bool RunOnPane(int pane, int command) {
        m_frame->TabClient()->setActiveSubWindow(m_frame->ChannelsFrame());
        Grid().Model().SelectPane(pane);
        return m_frame->Commands().Execute(command);
    }

    // Records sinks 1 .. 4 while the window's events run, until each has the given number of
    // 100 ms blocks of its first channel's tone judged (or a generous time is up).
    Recordings Listen(int judgedBlocks) {
        std::vector<std::unique_ptr<CSinkListener>> listeners;
        for (int sink = 1; sink <= kSinks; ++sink) {
            const auto* own = std::find_if(kChannels.begin(), kChannels.end(),
                                           [sink](const auto& c) { return c.sink == sink; });
            listeners.push_back(std::make_unique<CSinkListener>(SinkName(sink), 0, own->toneHz));
            EXPECT_TRUE(listeners.back()->IsRunning());
        }
        WaitFor(
            [&] {
                return std::all_of(listeners.begin(), listeners.end(), [&](const auto& listener) {
                    return listener->Judge().blocks >= judgedBlocks;
                });
            },
            40000);
        Recordings recordings;
        for (auto& listener : listeners) {
            listener->Stop();
            recordings.push_back(listener->Samples());
        }
        return recordings;
    }
    // Records sinks 1 .. 4 for the given time.
    Recordings Record(double seconds) {
        std::vector<std::unique_ptr<CSinkListener>> listeners;
        for (int sink = 1; sink <= kSinks; ++sink) {
            listeners.push_back(std::make_unique<CSinkListener>(SinkName(sink), 0));
        }
        QTest::qWait(static_cast<int>(seconds * 1000));
        Recordings recordings;
        for (auto& listener : listeners) {
            listener->Stop();
            recordings.push_back(listener->Samples());
        }
        return recordings;
    }

    // Why the machine, not the sound, fell behind (empty when it kept up): the stream lost its
    // sequence, a channel could not keep up with its blocks, the channels made no progress for
    // longer than their sound can bridge, or the machine was crowded.
    std::string WhyFellBehind() {
        std::uint64_t dropped = 0;
        for (int k = 0; k < kPanes; ++k) {
            dropped += m_threads->Demod(k).DroppedBlocks();
        }
        if (!m_progress->MachineFellBehind(static_cast<std::uint64_t>(m_syncLoss.count), dropped,
                                           std::chrono::milliseconds(500))) {
            return {};
        }
        const auto stall = m_progress->LongestStall();
        const double pressure = m_progress->CpuPressure();
        return std::to_string(m_syncLoss.count) + " lost-sync reports, " + std::to_string(dropped) +
               " blocks dropped, channels stalled up to " + std::to_string(stall.count()) +
               " ms, tasks waited for a processor " +
               std::to_string(static_cast<int>(100 * pressure)) + " % of the time";
    }

    // The log window's lines.
    std::vector<std::string> LogLines() {
        CLogfileView& view = *m_frame->LogFrame()->View();
        view.FlushPending();
        std::vector<std::string> lines;
        for (std::size_t row = 0; row < view.Model().RowCount(); ++row) {
            lines.push_back(view.Model().Row(row).text);
        }
        return lines;
    }

    CMemorySettingsStore m_settings;
    CSyncLossCounter m_syncLoss;
    std::unique_ptr<sim::CConsoleSimulator> m_simulator;
    std::unique_ptr<CWorkerThreads> m_threads;
    std::unique_ptr<CMainFrame> m_frame;
    // How long the channels went without demodulating a unit.
    std::unique_ptr<testing::CProgressWatcher> m_progress;
};

TEST_F(ChannelGridEndToEndTest, TheStoredSetPlaysOnItsSinksAndFollowsItsCommands) {
    KESTREL_REQUIRE_SOUND_SERVER();
    const std::optional<std::uint32_t> sink1 = testing::SinkNumber(SinkName(1));
    ASSERT_TRUE(sink1) << "the private sound server has no " << SinkName(1);
    StartProgram(*sink1);
    if (HasFatalFailure()) {
        return;
    }

    // The set's centre went out once the link opened.
    EXPECT_TRUE(WaitFor([&] {
        for (const sim::ReceivedCommand& command : m_simulator->Commands()) {
            if (command.Command() == "SetFrequency" &&
                command.Attribute("Frequency") == std::to_string(kCentre)) {
                return true;
            }
        }
        return false;
    }));
    ASSERT_TRUE(WaitFor([&] { return m_threads->Demod(kPanes - 1).UnitsRun() > 0; }));

    // From here the sound is recorded, and judged at the end, unless the machine fell behind.
    m_progress = std::make_unique<testing::CProgressWatcher>([this] {
        std::uint64_t units = 0;
        for (int k = 0; k < kPanes; ++k) {
            units += m_threads->Demod(k).UnitsRun();
        }
        return units;
    });
    const Recordings heard = Listen(50);

    // The missing soundcard was asked for with sink 1's number and did not open: sink 1 was
    // named as the device only when it was asked for by its own name.
    const std::vector<std::string> log = LogLines();
    const auto count = [&log](const std::string& prefix) {
        return std::count_if(log.begin(), log.end(),
                             [&](const std::string& line) { return line.starts_with(prefix); });
    };
    const std::string askedForMissing = std::string("Opening .......................: ") +
                                        kMissingSoundcard + ", (ID = " + std::to_string(*sink1) +
                                        ")";
    EXPECT_GE(count(askedForMissing), 1);
    EXPECT_GE(count(std::string("Error opening ") + kMissingSoundcard), 1);
    EXPECT_EQ(count("Device ........................: Kestrel_Test_Sink_1 (kestrel_sink_1)"),
              count("Opening .......................: Kestrel_Test_Sink_1,"));

    // The console pane shows the console's receiver.
    CDecoderPane& console = Grid().Pane(0);
    EXPECT_TRUE(WaitFor([&] {
        return console.Header().Frequency() == static_cast<std::uint32_t>(kReceiver.frequency);
    }));
    EXPECT_EQ(
        console.Spectrum().Frequencies().window,
        (FrequencyWindow{kReceiver.frequency - kReceiver.bandwidth / 2, kReceiver.bandwidth}));

    // Each pane's spectrum peaks, and its waterfall's newest row is strongest, at its carrier.
    for (int pane = 0; pane < kPanes; ++pane) {
        const std::uint32_t carrier =
            pane == 0 ? kReceiverCarrier
                      : static_cast<std::uint32_t>(
                            kCentre + kChannels[static_cast<std::size_t>(pane - 1)].carrierOffset);
        PaneGrab grab;
        WaitFor(
            [&] {
                grab = GrabPane(Grid().Pane(pane), carrier);
                return grab.Agrees();
            },
            10000);
        EXPECT_TRUE(grab.Agrees())
            << "pane " << pane << ": the spectrum's highest column "
            << grab.spectrumPeak.value_or(-1) << " for the carrier at "
            << grab.spectrumCarrier.value_or(-1) << ", the waterfall's strongest columns "
            << ::testing::PrintToString(grab.waterfallPeaks) << " for the carrier at "
            << grab.waterfallCarrier.value_or(-1);
    }

    // A 1 kHz step down on the USB channel, then Audio Enable off on the AM channel.
    ASSERT_TRUE(RunOnPane(1, 5352));
    const Recordings stepped = Record(3);
    ASSERT_TRUE(RunOnPane(2, ViewCommand::kAudioEnable));
    QTest::qWait(500);
    const Recordings muted = Record(3);
    m_progress->Stop();

    // The channel on the missing soundcard was heard on no sink, however the machine kept up.
    const PlannedChannel& elsewhere = kChannels[4];
    for (const Recordings* recordings : {&heard, &stepped, &muted}) {
        for (int sink = 1; sink <= kSinks; ++sink) {
            EXPECT_LE(BlocksWithTone((*recordings)[static_cast<std::size_t>(sink - 1)],
                                     elsewhere.toneHz, 200.0),
                      2)
                << elsewhere.title << "'s tone on " << SinkName(sink);
        }
    }

    // The sound, judged only when the machine kept up.
    if (const std::string why = WhyFellBehind(); !why.empty()) {
        GTEST_SKIP() << testing::NoteSkippedJudgement(
            "the machine could not keep up with the stream (" + why + "); the sound is not judged");
    }
    // Every sink plays its channels' tones, steadily, 30 dB above any other channel's.
    for (int sink = 1; sink <= kSinks; ++sink) {
        const std::vector<std::int16_t>& recording = heard[static_cast<std::size_t>(sink - 1)];
        const std::vector<std::int16_t> steady = Tail(recording, 4);
        for (const PlannedChannel& own : kChannels) {
            if (own.sink != sink) {
                continue;
            }
            SCOPED_TRACE(std::string(own.title) + " on " + SinkName(sink));
            const Continuity judged = testing::JudgeContinuity(recording, own.toneHz);
            ASSERT_TRUE(judged.heard);
            EXPECT_GE(judged.blocks, 50);
            EXPECT_GE(judged.Share(), 0.99) << judged.carrying << " of " << judged.blocks
                                            << " blocks, " << judged.gapped << " with a gap";
            for (const PlannedChannel& other : kChannels) {
                if (other.sink != sink) {
                    EXPECT_GE(
                        DbAbove(ToneLevel(steady, own.toneHz), ToneLevel(steady, other.toneHz)),
                        30.0)
                        << "against " << other.title << "'s tone";
                }
            }
        }
    }

    // The step moved the USB tone up by 1 kHz.
    const PlannedChannel& usb = kChannels[0];
    const std::vector<std::int16_t> afterStep = Tail(stepped[0], 1.5);
    EXPECT_GE(DbAbove(ToneLevel(afterStep, usb.toneHz + 1000), ToneLevel(afterStep, usb.toneHz)),
              30.0);

    // Audio Enable off silenced the AM channel's sink and no other.
    const std::vector<std::int16_t> am = Tail(muted[1], 1.5);
    ASSERT_FALSE(am.empty());
    const auto [quietest, loudest] = std::minmax_element(am.begin(), am.end());
    EXPECT_LT(std::max(-*quietest, static_cast<int>(*loudest)), 200);
    const std::vector<std::pair<int, double>> playing = {
        {1, usb.toneHz + 1000}, {3, kChannels[2].toneHz}, {4, kChannels[3].toneHz}};
    for (const auto& [sink, tone] : playing) {
        EXPECT_GT(ToneLevel(Tail(muted[static_cast<std::size_t>(sink - 1)], 1.5), tone), 1000.0)
            << tone << " Hz on " << SinkName(sink);
    }
}

TEST_F(ChannelGridEndToEndTest, TheChannelsMenuRunsTheGridsCommands) {
    m_threads = std::make_unique<CWorkerThreads>();
    m_frame = std::make_unique<CMainFrame>(*m_threads);
    m_frame->OpenDocuments();
    m_frame->ShowFrame();
    // The grid's commands count while it is the active child.
    const auto front = [this] {
        ASSERT_TRUE(WaitFor([this] {
            m_frame->TabClient()->setActiveSubWindow(m_frame->ChannelsFrame());
            return m_frame->TabClient()->activeSubWindow() == m_frame->ChannelsFrame() &&
                   m_frame->ChannelGrid()->Model().VisiblePanes() > 0;
        }));
        m_frame->Updater().RunPass();
    };
    // Show Console is a ribbon button; Scope Only an item of the Ratio list once it opens.
    QAction* showConsole = m_frame->Ribbon()->ActionOf(ViewCommand::kShowConsole);
    QMenu* ratio = m_frame->Ribbon()->ControlsOf(RibbonId::kRatioList).front()->menu();
    Q_EMIT ratio->aboutToShow();
    QAction* scopeOnly = ratio->actions().front();
    ASSERT_NE(showConsole, nullptr);
    ASSERT_NE(scopeOnly, nullptr);
    front();
    EXPECT_TRUE(showConsole->isChecked());
    showConsole->trigger();
    front();
    EXPECT_FALSE(m_frame->ChannelGrid()->Model().ShowConsole());
    EXPECT_FALSE(showConsole->isChecked());
    scopeOnly->trigger();
    front();
    EXPECT_EQ(m_frame->ChannelGrid()->Model().Ratio(), 0);
    EXPECT_TRUE(scopeOnly->isChecked());
}

}  // namespace
}  // namespace kestrel
