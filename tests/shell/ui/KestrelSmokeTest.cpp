// Kestrel on a real X server: the window maps and connects with a demo profile, a second start
// brings it forward, and closing it ends the program with status 0.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "console/ui/ConnectDlg.h"
#include "platform/QtSettingsStore.h"
#include "shell/CommandIds.h"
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

bool LogHas(CLogfileView& view, const std::string& text) {
    view.FlushPending();
    const CLogfileModel& model = view.Model();
    for (std::size_t row = 0; row < model.RowCount(); ++row) {
        if (model.Row(row).text == text) {
            return true;
        }
    }
    return false;
}

TEST(KestrelSmoke, TheWindowMapsConnectsComesForwardAndClosesWithStatusZero) {
    if (qgetenv("QT_QPA_PLATFORM") != "xcb") {
        GTEST_SKIP() << "no X server from the test services";
    }
    testing::ResetAppState(nullptr);
    QTemporaryDir runtime(QStringLiteral("/tmp/kestrel-rt-XXXXXX"));
    ASSERT_TRUE(runtime.isValid());
    const QByteArray soundRuntime = qgetenv("XDG_RUNTIME_DIR");
    if (!soundRuntime.isEmpty() && qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        qputenv("PULSE_SERVER", "unix:" + soundRuntime + "/pulse/native");
    }
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());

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

    // A second start, with the same runtime folder and display: it brings this one forward.
    QProcess second;
    second.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    second.start(QStringLiteral(KESTREL_EXE), {});
    ASSERT_TRUE(second.waitForStarted(testing::kWaitMs));
    ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(WaitFor(
        [&] { return LogHas(*frame->LogFrame()->View(), "Brought forward by a second start"); }));

    // Closing the window ends the event loop with status 0.
    QTimer::singleShot(0, frame, [frame] { frame->close(); });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(frame->IsShutDown());
    EXPECT_FALSE(app.Threads().Comms().IsRunning());
}

}  // namespace
}  // namespace kestrel
