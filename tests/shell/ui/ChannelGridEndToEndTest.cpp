// The channel grid end to end: the program's window against the console simulator at 2 MS/s and
// the private sound server. The stored set tunes the console to 7.1 MHz, and its channels play
// on their own sinks what the simulator sends at their frequencies.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "controls/ui/MDITabClient.h"
#include "core/RegistryOptions.h"
#include "core/SettingsStore.h"
#include "definitions/ChannelDefns.h"
#include "display/ViewCommands.h"
#include "display/ui/KestrelView.h"
#include "shell/RibbonModel.h"
#include "shell/WorkerThreads.h"
#include "shell/ui/ChildFrame.h"
#include "shell/ui/CommandUpdater.h"
#include "shell/ui/MainFrame.h"
#include "shell/ui/RibbonBar.h"
#include "tests/console/ConsoleTestSupport.h"
#include "tests/engine/SoundTestSupport.h"
#include "tests/shell/ui/UiTestSupport.h"
#include "tools/console-sim/ConsoleSimulator.h"

namespace kestrel {
namespace {

using testing::WaitFor;

constexpr std::uint32_t kCentre = 7100000;

CDefnChannel Channel(std::uint32_t frequency, int mode, const std::string& sink) {
    CDefnChannel channel;
    channel.m_bEnable = true;
    channel.m_bAudio = true;
    channel.m_nFrequency = frequency;
    channel.m_nMode = mode;
    channel.m_strSoundcardName = sink;
    channel.m_strTitle = sink;
    return channel;
}

// What a sink plays for the given time, recorded on a thread of its own while the window's events
// keep running.
std::vector<std::int16_t> Record(const std::string& sink, double seconds) {
    auto recording = std::async(std::launch::async, [sink, seconds] {
        ::kestrel::testing::CMonitorRecorder recorder(sink);
        return recorder.Read(seconds);
    });
    const bool done = QTest::qWaitFor(
        [&] {
            return recording.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
        },
        static_cast<int>(seconds * 1000) + testing::kWaitMs);
    return done ? recording.get() : std::vector<std::int16_t>{};
}

// The tone of the last second of a recording.
::kestrel::testing::ToneMeasure LastSecondTone(const std::vector<std::int16_t>& samples) {
    const std::size_t second = 48000;
    const std::vector<std::int16_t> tail(
        samples.end() - static_cast<std::ptrdiff_t>(std::min(second, samples.size())),
        samples.end());
    return ::kestrel::testing::MeasureTone(tail, 200);
}

class ChannelGridEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override { testing::ResetAppState(&m_settings); }
    void TearDown() override {
        m_frame.reset();
        m_threads.reset();
        m_simulator.reset();
        GetChannelDefns().Clear();
        testing::ResetAppState(nullptr);
    }

    CMemorySettingsStore m_settings;
    std::unique_ptr<sim::CConsoleSimulator> m_simulator;
    std::unique_ptr<CWorkerThreads> m_threads;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(ChannelGridEndToEndTest, TheStoredSetPlaysOnItsSinksAndFollowsItsCommands) {
    KESTREL_REQUIRE_SOUND_SERVER();
    using Signal = sim::SceneSignal;
    sim::SimulatorOptions options;
    options.tcpPort = 0;
    options.scene.sampleRate = 2000000;
    options.scene.signals = {
        {Signal::Kind::kTone, 30000, -30, 1000, 0.5, 0},
        {Signal::Kind::kAm, -200000, -30, 1000, 0.8, 0},
    };
    options.signal = {7123000, 2400, 1};
    m_simulator = std::make_unique<sim::CConsoleSimulator>(std::move(options));
    std::string error;
    ASSERT_TRUE(m_simulator->Start(error)) << error;

    const std::string udp = std::to_string(testing::FreePort(SOCK_DGRAM));
    GetRegistryOptions().WriteBool(Options::kMainAutoConnect.name, true);
    GetRegistryOptions().WriteBool(Options::kConnectAutoConnect.name, true);
    GetRegistryOptions().WriteString(Options::kConnectAddress.name, "127.0.0.1");
    GetRegistryOptions().WriteString(Options::kConnectPort.name,
                                     std::to_string(m_simulator->Port()));
    GetRegistryOptions().WriteString(Options::kConnectUdp.name, udp);
    GetRegistryOptions().WriteBool(Options::kMainDemodEnable.name, true);
    GetRegistryOptions().WriteInt(Options::kViewDecoderRows.name, 2);
    GetRegistryOptions().WriteInt(Options::kViewDecoderColumns.name, 3);
    GetRegistryOptions().WriteString(Options::kViewSelectionTitle.name, "Evening");

    CChannelDefn set;
    set.m_strTitle = "Evening";
    set.m_bEnableCenter = true;
    set.m_nCenterFrequency = kCentre;
    set.AddChannel(Channel(kCentre + 29000, 1, "Kestrel_Test_Sink_1"));   // USB, tone at 1 kHz
    set.AddChannel(Channel(kCentre - 200000, 6, "Kestrel_Test_Sink_2"));  // AM, 1 kHz
    GetChannelDefns().Clear();
    GetChannelDefns().Add(set);

    m_threads = std::make_unique<CWorkerThreads>();
    m_frame = std::make_unique<CMainFrame>(*m_threads);
    m_frame->OpenDocuments();
    m_frame->ShowFrame();
    CKestrelView& grid = *m_frame->ChannelGrid();
    // The grid in front, its 2 x 3 panes laid out: the commands go through the program's table
    // while it is the active child.
    m_frame->TabClient()->setActiveSubWindow(m_frame->ChannelsFrame());
    ASSERT_TRUE(WaitFor([&] { return grid.Model().VisiblePanes() == 6; }))
        << grid.width() << " x " << grid.height();
    ASSERT_TRUE(m_threads->StartAll());
    m_frame->AutoConnectAtStart();

    // The set's centre went out once the link opened.
    EXPECT_TRUE(WaitFor([&] {
        for (const sim::ReceivedCommand& command : m_simulator->Commands()) {
            if (command.Command() == "SetFrequency" &&
                command.Attribute("Frequency") == "7100000") {
                return true;
            }
        }
        return false;
    }));

    // The console pane shows the console's receiver; the channels' panes get their slices.
    EXPECT_TRUE(WaitFor([&] { return grid.Model().Pane(0).centre == 7123000U; }));
    EXPECT_TRUE(WaitFor(
        [&] { return grid.Model().Pane(1).hasSpectrum && grid.Model().Pane(2).hasSpectrum; }));

    const auto usb = LastSecondTone(Record("kestrel_sink_1", 5));
    EXPECT_NEAR(usb.frequency, 1000, 30);
    const auto am = LastSecondTone(Record("kestrel_sink_2", 3));
    EXPECT_NEAR(am.frequency, 1000, 30);

    // A 1 kHz step down moves the USB tone up by 1 kHz.
    m_frame->TabClient()->setActiveSubWindow(m_frame->ChannelsFrame());
    grid.Model().SelectPane(1);
    ASSERT_TRUE(m_frame->Commands().Execute(5352));
    const auto stepped = LastSecondTone(Record("kestrel_sink_1", 3));
    EXPECT_NEAR(stepped.frequency, 2000, 40);

    // Audio Enable off silences only its own sink.
    m_frame->TabClient()->setActiveSubWindow(m_frame->ChannelsFrame());
    ASSERT_TRUE(m_frame->Commands().Execute(ViewCommand::kAudioEnable));
    QTest::qWait(500);
    const std::vector<std::int16_t> silent = Record("kestrel_sink_1", 3);
    ASSERT_GE(silent.size(), 48000U);
    const auto loudest = *std::max_element(silent.end() - 48000, silent.end());
    EXPECT_LT(loudest, 200);
    EXPECT_NEAR(LastSecondTone(Record("kestrel_sink_2", 2)).frequency, 1000, 30);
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
