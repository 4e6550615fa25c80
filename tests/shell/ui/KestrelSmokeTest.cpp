// Kestrel on a real X server: the window maps and connects with a demo profile, a second start
// brings it forward (a minimised one as it was before), and closing it ends the program with
// status 0.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "console/ui/ConnectDlg.h"
#include "platform/QtSettingsStore.h"
#include "shell/CommandIds.h"
#include "shell/ui/CommandUpdater.h"
#include "shell/ui/FramePlacement.h"
#include "shell/ui/KestrelApp.h"
#include "shell/ui/LogfileFrame.h"
#include "shell/ui/LogfileView.h"
#include "shell/ui/MainFrame.h"
#include "shell/ui/MainStatusBar.h"
#include "tests/console/ConsoleTestSupport.h"
#include "tests/shell/ui/UiTestSupport.h"
#include "tools/console-sim/ConsoleSimulator.h"

namespace kestrel {
namespace {

using testing::WaitFor;

int LogCount(CLogfileView& view, const std::string& text) {
    view.FlushPending();
    const CLogfileModel& model = view.Model();
    int count = 0;
    for (std::size_t row = 0; row < model.RowCount(); ++row) {
        count += model.Row(row).text == text ? 1 : 0;
    }
    return count;
}

constexpr const char* kBroughtForward = "Brought forward by a second start";

// The program in this process, on the test services' X server, with a runtime folder of its own
// that a second start of the program file shares.
class KestrelSmoke : public ::testing::Test {
  protected:
    void SetUp() override {
        if (qgetenv("QT_QPA_PLATFORM") != "xcb") {
            GTEST_SKIP() << "no X server from the test services";
        }
        testing::ResetAppState(nullptr);
        ASSERT_TRUE(m_runtime.isValid());
        const QByteArray soundRuntime = qgetenv("XDG_RUNTIME_DIR");
        if (!soundRuntime.isEmpty() && qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
            qputenv("PULSE_SERVER", "unix:" + soundRuntime + "/pulse/native");
        }
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }

    // A second start, with the same runtime folder and display: it asks this one to come
    // forward and ends with status 0.
    static void SecondStart() {
        QProcess second;
        second.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        second.start(QStringLiteral(KESTREL_EXE), {});
        ASSERT_TRUE(second.waitForStarted(testing::kWaitMs));
        ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
    }

  private:
    QTemporaryDir m_runtime{QStringLiteral("/tmp/kestrel-rt-XXXXXX")};
};

TEST_F(KestrelSmoke, TheWindowMapsConnectsComesForwardAndClosesWithStatusZero) {
    sim::SimulatorOptions options;
    options.tcpPort = 0;
    options.scene.sampleRate = 250000;
    sim::CConsoleSimulator simulator(std::move(options));
    std::string error;
    ASSERT_TRUE(simulator.Start(error)) << error;

    // The demo profile: auto-connect to the simulator.
    {
        CQtSettingsStore settings;
        const std::pair<const char*, std::string> values[] = {
            {"CMainFrame::AutoConnect", "1"},
            {"CConnectDlg::m_bAutoConnect", "1"},
            {"CConnectDlg::m_strAddress", "127.0.0.1"},
            {"CConnectDlg::m_strPort", std::to_string(simulator.Port())},
            {"CConnectDlg::m_strUDP", std::to_string(testing::FreePort(SOCK_DGRAM))},
            {"CMainFrame::DemodEnable", "1"},
        };
        for (const auto& [name, value] : values) {
            ASSERT_TRUE(settings.Write("Options", name, value, error)) << error;
        }
    }

    CKestrelApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.MainFrame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, testing::kWaitMs));
    ASSERT_TRUE(WaitFor(
        [&] { return frame->StatusBar()->PaneText(CommandId::kPaneConnected) == "Connected"; }));
    EXPECT_TRUE(simulator.WaitForCommands(
        [](const std::vector<sim::ReceivedCommand>& commands) { return !commands.empty(); },
        std::chrono::milliseconds(testing::kWaitMs)));

    // A second start brings this one forward.
    SecondStart();
    EXPECT_TRUE(
        WaitFor([&] { return LogCount(*frame->LogFrame()->View(), kBroughtForward) == 1; }));

    // Closing the window ends the event loop with status 0.
    QTimer::singleShot(0, frame, [frame] { frame->close(); });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(frame->IsShutDown());
    EXPECT_FALSE(app.Threads().Comms().IsRunning());
}

// A second start takes away only the minimised state: a window minimised while maximised or in
// full screen comes back so, not at its normal size with the ribbon and status bar hidden.
TEST_F(KestrelSmoke, ASecondStartBringsAMinimisedWindowBackAsItWas) {
    {
        CQtSettingsStore settings;
        std::string error;
        ASSERT_TRUE(settings.Write("Options", "CMainFrame::AutoConnect", "0", error)) << error;
    }
    CKestrelApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.MainFrame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, testing::kWaitMs));

    const struct {
        const char* what;
        std::function<void()> enter;
        Qt::WindowState state;
    } cases[] = {
        {"maximised", [frame] { frame->showMaximized(); }, Qt::WindowMaximized},
        {"full screen", [frame] { frame->Updater().Execute(CommandId::kFullScreen); },
         Qt::WindowFullScreen},
    };
    int brought = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.enter();
        ASSERT_TRUE(WaitFor([&] { return frame->windowState().testFlag(c.state); }));
        frame->showMinimized();
        ASSERT_TRUE(WaitFor([&] { return frame->isMinimized(); }));
        SecondStart();
        ++brought;
        ASSERT_TRUE(WaitFor(
            [&] { return LogCount(*frame->LogFrame()->View(), kBroughtForward) == brought; }));
        EXPECT_FALSE(frame->isMinimized());
        EXPECT_TRUE(frame->windowState().testFlag(c.state));
        EXPECT_TRUE(frame->isVisible());
    }
    // Still the program's full screen: "Close" leaves it.
    EXPECT_TRUE(frame->Placement().IsFullScreen());
    EXPECT_TRUE(frame->menuWidget()->isHidden());
    frame->Updater().Execute(CommandId::kFullScreen);
    EXPECT_TRUE(WaitFor([&] { return !frame->isFullScreen() && frame->isMaximized(); }));
    EXPECT_FALSE(frame->menuWidget()->isHidden());

    QTimer::singleShot(0, frame, [frame] { frame->close(); });
    EXPECT_EQ(app.Run(), 0);
}

}  // namespace
}  // namespace kestrel
