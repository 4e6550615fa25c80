/*
 * Drives a complete main frame, with its workers, settings and message window, and reads the
 * results where a user would: panes, tabs, ribbon actions and boxes. The fixture installs
 * in-memory settings, Build makes the frame on them, and AutoConnect goes on to start the workers
 * and connect, normally to a console simulator on a free local port. Replies come from other
 * threads through the event loop, so most checks after a connection wait for a condition instead
 * of reading once. Settings must be stored before the frame is built, and the simulator must run
 * before AutoConnect asks for its port.
 */
#include "shell/ui/MainFrame.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTabBar>
#include <filesystem>
#include <memory>
#include <string>

#include "console/UdpListener.h"
#include "console/ui/ConnectDlg.h"
#include "controls/ui/MDITabClient.h"
#include "controls/ui/ThemedButton.h"
#include "core/FolderPaths.h"
#include "core/RegisteredMessages.h"
#include "core/VersionInfo.h"
#include "definitions/ChannelDefns.h"
#include "display/ChannelGridModel.h"
#include "display/ui/KestrelView.h"
#include "display/ui/SpectrumPanel.h"
#include "display/ui/WaterfallPane.h"
#include "engine/FftFrameRecord.h"
#include "shell/CommandIds.h"
#include "shell/WorkerThreads.h"
#include "shell/ui/ChildFrame.h"
#include "shell/ui/CommandEvent.h"
#include "shell/ui/CommandUpdater.h"
#include "shell/ui/FullScreenDlg.h"
#include "shell/ui/LogfileFrame.h"
#include "shell/ui/LogfileView.h"
#include "shell/ui/MainStatusBar.h"
#include "shell/ui/RibbonBar.h"
#include "tests/console/ConsoleTestSupport.h"
#include "tests/shell/ui/UiTestSupport.h"
#include "tests/support/KeyringStall.h"
#include "tests/support/PaintRecorder.h"
#include "tools/console-sim/ConsoleSimulator.h"

namespace kestrel {
namespace {

using testing::WaitFor;

// Owns what a test runs on. The settings are a plain member, because the application state points
// at them from SetUp until the end of TearDown.
class MainFrameTest : public ::testing::Test {
  protected:
    void SetUp() override { testing::ResetAppState(&settings); }

    void TearDown() override {
        // The frame holds a reference to the workers, so it is destroyed before them. The
        // simulator goes after both, so its end cannot reach a live frame as a lost connection.
        // The settings are let go last.
        frame.reset();
        threads.reset();
        simulator.reset();
        testing::ResetAppState(nullptr);
    }

    // Makes the workers but does not start them, so tests that need no console run without their
    // threads. The update pass at the end sets panes and ribbon states, which tests can then read
    // without waiting.
    void Build() {
        threads = std::make_unique<CWorkerThreads>();
        frame = std::make_unique<CMainFrame>(*threads);
        frame->OpenDocuments();
        frame->ShowFrame();
        QApplication::processEvents();
        frame->Updater().RunPass();
    }

    QTabBar* Tabs() const { return frame->TabClient()->findChild<QTabBar*>(); }
    QString Pane(unsigned id) const { return frame->StatusBar()->PaneText(id); }

    // The log window's lines, for a failure's message.
    std::string LogText() const {
        CLogfileView& view = *frame->LogFrame()->View();
        // Lines may still be waiting to enter the model; without the flush a failure message could
        // lack the latest ones.
        view.FlushPending();
        std::string text;
        for (std::size_t row = 0; row < view.Model().RowCount(); ++row) {
            text += view.Model().Row(row).source + ": " + view.Model().Row(row).text + "\n";
        }
        return text;
    }

    // Stores auto-connect settings for the console on tcpPort (the simulator's by default),
    // builds the frame, starts the workers and lets the frame connect; returns the UDP port's
    // text.
    std::string AutoConnect(int tcpPort = 0) {
        // A free datagram port is asked for on every call, so a port in use elsewhere does not
        // upset the test. The text is returned because the Listening pane shows it.
        const std::string udpText = std::to_string(testing::FreePort(SOCK_DGRAM));
        Options::Set(Options::kMainAutoConnect, true);
        Options::Set(Options::kConnectAutoConnect, true);
        Options::Set(Options::kConnectAddress, "127.0.0.1");
        // With tcpPort at 0 the simulator is dereferenced, so StartSimulator has to come first.
        Options::Set(Options::kConnectPort,
                     std::to_string(tcpPort != 0 ? tcpPort : simulator->Port()));
        Options::Set(Options::kConnectUdp, udpText);
        Build();
        // The order counts: settings, then the frame that reads them, then running workers, and
        // only then the request to connect.
        EXPECT_TRUE(threads->StartAll());
        frame->AutoConnectAtStart();
        return udpText;
    }

    // The ribbon's control (or application-menu entry) of a command.
    QAction* Command(unsigned id) const { return frame->Ribbon()->ActionOf(id); }

    // Port 0 lets the system choose, and AutoConnect reads the choice back through Port(). The
    // assertion ends only this helper, not the calling test, if the simulator fails to start.
    void StartSimulator(const std::string& say = {}, std::uint32_t sampleRate = 250000) {
        sim::SimulatorOptions options;
        options.say = say;
        options.tcpPort = 0;
        options.scene.sampleRate = sampleRate;
        simulator = std::make_unique<sim::CConsoleSimulator>(std::move(options));
        std::string error;
        ASSERT_TRUE(simulator->Start(error)) << error;
    }

    CMemorySettingsStore settings;
    std::unique_ptr<CWorkerThreads> threads;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<sim::CConsoleSimulator> simulator;
};

TEST_F(MainFrameTest, FromEmptySettings) {
    Build();
    EXPECT_EQ(frame->windowTitle().toStdString(), CVersionInfo().GetTitle());

    // Panes: FFT Size and Res BW show nothing until connected; the CPU pane always shows.
    CMainStatusBar* bar = frame->StatusBar();
    // A pane must exist and be empty; the two are checked apart, so a missing pane is not taken
    // for a blank one.
    for (const unsigned id : {CommandId::kPaneFftSize, CommandId::kPaneResBw,
                              CommandId::kPaneConnected, CommandId::kPaneListening}) {
        ASSERT_NE(bar->Pane(id), nullptr) << id;
        EXPECT_EQ(Pane(id), "") << id;
    }
    EXPECT_TRUE(Pane(CommandId::kPaneCpu).startsWith("CPU: "))
        << Pane(CommandId::kPaneCpu).toStdString();
    EXPECT_TRUE(Pane(CommandId::kPaneCpu).endsWith("%"));
    EXPECT_EQ(bar->CpuBar()->maximum(), 1000);

    // Tabs "Channels" and "Logfile", the channel grid in front; the dock "Waterfall" at the
    // bottom.
    QTabBar* tabs = Tabs();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Channels");
    EXPECT_EQ(tabs->tabText(1), "Logfile");
    // Which child is active may settle only after some events, so this is waited for rather than
    // read once.
    ASSERT_TRUE(
        WaitFor([&] { return frame->TabClient()->activeSubWindow() == frame->ChannelsFrame(); }));
    EXPECT_FALSE(tabs->tabsClosable());
    EXPECT_FALSE(tabs->isMovable());
    QDockWidget* dock = frame->WaterfallDock();
    EXPECT_EQ(dock->windowTitle(), "Waterfall");
    EXPECT_EQ(frame->dockWidgetArea(dock), Qt::BottomDockWidgetArea);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(dock->widget(), frame->SpectrumPanel());

    // The ribbon: what has no handler is disabled; the console commands follow the connection.
    const struct {
        // Expected state without a connection: Connect is offered, while Close and Demodulation
        // are not.
        unsigned id;
        bool enabled;
    } items[] = {
        {CommandId::kFileNew, true},          {CommandId::kFileOpen, true},
        {CommandId::kFilePrintSetup, false},  {CommandId::kFileRecentFile, false},
        {CommandId::kAppExit, true},          {CommandId::kConnect, true},
        {CommandId::kCloseConnection, false}, {CommandId::kDemodEnable, false},
    };
    for (const auto& item : items) {
        QAction* action = Command(item.id);
        ASSERT_NE(action, nullptr) << item.id;
        EXPECT_EQ(action->isEnabled(), item.enabled) << item.id;
    }
    EXPECT_FALSE(Command(CommandId::kDemodEnable)->isChecked());
    EXPECT_EQ(Command(CommandId::kConnect)->statusTip(), "Start connection with the console");
}

// The message pane reads "Ready" until a command's prompt shows, and again once it goes.
TEST_F(MainFrameTest, TheMessagePaneShowsReadyBetweenPrompts) {
    Build();
    CMainStatusBar* bar = frame->StatusBar();
    EXPECT_EQ(bar->MessageText(), "Ready");
    const auto* ready = bar->findChild<QLabel*>(QStringLiteral("Pane0"));
    ASSERT_NE(ready, nullptr);
    EXPECT_TRUE(ready->isVisible());
    // Qt sends this event when the pointer moves over an item with a status tip; sending it
    // directly spares the test from moving a mouse.
    QStatusTipEvent prompt(QStringLiteral("Start connection with the console"));
    QApplication::sendEvent(frame.get(), &prompt);
    EXPECT_EQ(bar->MessageText(), "Start connection with the console");
    // An empty tip means that the prompt has gone.
    QStatusTipEvent gone{QString()};
    QApplication::sendEvent(frame.get(), &gone);
    EXPECT_EQ(bar->MessageText(), "Ready");
    EXPECT_TRUE(ready->isVisible());
}

TEST_F(MainFrameTest, ALongCaptionKeepsItsTabWithinTheLimit) {
    Build();
    // 300 wide letters need far more room than the limit allows, so the tab has to be narrowed.
    frame->ChannelsFrame()->setWindowTitle(QString(300, QLatin1Char('W')));
    QApplication::processEvents();
    QTabBar* tabs = Tabs();
    // The text keeps its 300 characters: the limit acts on the tab's width, not on the caption.
    EXPECT_EQ(tabs->tabText(0).size(), 300);
    EXPECT_LE(tabs->tabRect(0).width(), CMainFrame::kFixedTabWidth);
    EXPECT_GT(tabs->tabRect(0).width(), tabs->tabRect(1).width());
    // The short caption keeps its inner margins.
    const int text = tabs->fontMetrics().horizontalAdvance("Logfile");
    EXPECT_GE(tabs->tabRect(1).width(),
              text + CMDITabStyle::kMarginLeft + CMDITabStyle::kMarginRight);
}

TEST_F(MainFrameTest, ChildrenRefuseCloseOfferNoMinimiseOrRestoreAndHaveNoTabMenu) {
    Build();
    // The two children have different classes, so they are cast to their common base to share one
    // list.
    for (QMdiSubWindow* child : {static_cast<QMdiSubWindow*>(frame->ChannelsFrame()),
                                 static_cast<QMdiSubWindow*>(frame->LogFrame())}) {
        frame->TabClient()->setActiveSubWindow(child);
        // Three ways to close are tried: the child's own close, the tab client's, and Ctrl+F4. The
        // child is made active first, as the second acts on whichever child is active.
        EXPECT_FALSE(child->close());
        frame->TabClient()->closeActiveSubWindow();
        QTest::keyClick(child, Qt::Key_F4, Qt::ControlModifier);
        QApplication::processEvents();
        // Nothing offers to minimise, maximise or restore it.
        const Qt::WindowFlags flags = child->windowFlags();
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint) << child->windowTitle().toStdString();
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
        EXPECT_EQ(child->systemMenu(), nullptr);
    }
    EXPECT_EQ(frame->TabClient()->subWindowList().size(), 2);
    EXPECT_EQ(Tabs()->count(), 2);

    // A right click on the tab strip opens no menu.
    QTabBar* tabs = Tabs();
    const QPoint at = tabs->tabRect(0).center();
    // A menu could be opened by the context menu event or by the mouse press, so the strip gets
    // both.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, tabs->mapToGlobal(at));
    QApplication::sendEvent(tabs, &menu);
    QTest::mouseClick(tabs, Qt::RightButton, {}, at);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(MainFrameTest, AutoConnectLightsThePanesAndCloseClearsThem) {
    StartSimulator();
    const std::string udpText = AutoConnect();

    const QString listening = QString::fromStdString("Listening: " + udpText);
    // The connection and the listener come up separately, so the wait is for both panes to be
    // right at the same moment.
    ASSERT_TRUE(WaitFor([&] {
        return Pane(CommandId::kPaneConnected) == "Connected" &&
               Pane(CommandId::kPaneListening) == listening;
    })) << Pane(CommandId::kPaneConnected).toStdString()
        << " / " << Pane(CommandId::kPaneListening).toStdString();
    EXPECT_TRUE(Pane(CommandId::kPaneFftSize).startsWith("FFT Size: "));
    EXPECT_TRUE(Command(CommandId::kCloseConnection)->isEnabled());
    EXPECT_FALSE(Command(CommandId::kConnect)->isEnabled());
    EXPECT_TRUE(Command(CommandId::kDemodEnable)->isEnabled());
    // The first command to reach the console has to be Start; an earlier one of another kind would
    // fail here.
    EXPECT_TRUE(simulator->WaitForCommands(
        [](const std::vector<sim::ReceivedCommand>& commands) {
            return !commands.empty() && commands.front().Command() == "Start";
        },
        std::chrono::milliseconds(testing::kWaitMs)));

    // The stream reaches the docked spectrum panel through the router.
    EXPECT_TRUE(WaitFor([&] { return frame->SpectrumPanel()->SampleRate() == 250000; }));

    // Enable Demodulation toggles the stored value and the check while connected.
    QAction* demod = Command(CommandId::kDemodEnable);
    demod->trigger();
    EXPECT_TRUE(demod->isChecked());
    // Read with false as the default, so true shows that the value was really stored.
    EXPECT_TRUE(GetRegistryOptions().GetBool(Options::kMainDemodEnable.name, false));

    QAction* close = Command(CommandId::kCloseConnection);
    ASSERT_TRUE(WaitFor([&] { return close->isEnabled(); }));
    close->trigger();
    // Both panes must be empty together; on failure the log is added to show how far the closing
    // got.
    ASSERT_TRUE(WaitFor([&] {
        return Pane(CommandId::kPaneConnected).isEmpty() &&
               Pane(CommandId::kPaneListening).isEmpty();
    })) << Pane(CommandId::kPaneConnected).toStdString()
        << " / " << Pane(CommandId::kPaneListening).toStdString() << "\n"
        << LogText();
    EXPECT_TRUE(Command(CommandId::kConnect)->isEnabled());
    EXPECT_FALSE(demod->isEnabled());
    EXPECT_FALSE(demod->isChecked());  // off while disconnected, whatever is stored
}

TEST_F(MainFrameTest, AConsoleThatNeverAnswersIsNeverShownConnected) {
    // Stands in for a console that takes the request but never completes the connection. It has to
    // outlive the attempt, which the frame ends only by timing out.
    testing::CFullBacklogListener console;
    ASSERT_TRUE(console.Ready());
    testing::BoxCatcher box;
    AutoConnect(console.Port());

    // While the request waits, Close can cancel it and Connect cannot start another.
    QAction* close = Command(CommandId::kCloseConnection);
    // The request runs in the background, so Close becomes available while it is still waiting.
    ASSERT_TRUE(WaitFor([&] { return close->isEnabled(); })) << LogText();
    EXPECT_FALSE(Command(CommandId::kConnect)->isEnabled());
    bool shownConnected = false;
    ASSERT_TRUE(WaitFor(
        [&] {
            // Remembers a Connected seen in any round of the wait, so a brief flash that has gone
            // by the time the box appears still fails the test.
            shownConnected = shownConnected || Pane(CommandId::kPaneConnected) == "Connected";
            return box.seen > 0;
        },
        11000))
        << LogText();
    EXPECT_FALSE(shownConnected);
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.text.toStdString(),
              "Error connecting to 127.0.0.1:" + std::to_string(console.Port()) +
                  " - Connection timed out.");
    // The condition is never true, so this simply spends 300 ms, time in which a second box for
    // the same failure would be counted.
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(box.seen, 1);
    EXPECT_TRUE(Command(CommandId::kConnect)->isEnabled());
    EXPECT_FALSE(close->isEnabled());
}

TEST_F(MainFrameTest, AConsoleErrorShowsEscapedAndPlain) {
    // DEL and a C1 control (U+009B), both allowed in an XML attribute.
    StartSimulator("<b>Busy</b>\x7f\xc2\x9b now");
    // The catcher is set up before the connection, since the console's message can arrive at any
    // time afterwards.
    testing::BoxCatcher box;
    AutoConnect();
    ASSERT_TRUE(WaitFor([&] { return box.seen > 0; })) << LogText();
    EXPECT_EQ(box.caption, "Error");
    // DEL becomes \x7F and U+009B, sent as the UTF-8 bytes C2 9B, becomes \x9B: one escape for the
    // character, not one for each byte. The tags stay as typed.
    EXPECT_EQ(box.text, "<b>Busy</b>\\x7F\\x9B now");
    EXPECT_EQ(box.format, Qt::PlainText);  // the console's markup is shown, never rendered
}

// The ways a user ends the Connect dialog without OK.
struct DialogEnd {
    // Names the way in the test's trace.
    const char* what;
    std::function<void(QDialog&)> end;
};
const DialogEnd kDialogEnds[] = {
    {"Cancel",
     [](QDialog& dialog) {
         // The button is found by its caption; if none reads Cancel, nothing is pressed and the
         // test fails on its wait.
         for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
             if (button->text() == "Cancel") {
                 button->click();
             }
         }
     }},
    {"Esc", [](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
    {"close box", [](QDialog& dialog) { dialog.close(); }},
};

// Ends the Connect dialogs the frame opens, as their user: at once as one shows, or only once it
// has the password and has had its chance to confirm itself.
class ConnectDialogUser : public QObject {
  public:
    // A filter on the application sees the events of every widget, so it catches dialogs the frame
    // creates itself and the test never gets a pointer to. Only a reference to the end is kept, so
    // the table must outlive this object.
    explicit ConnectDialogUser(const DialogEnd& end) : m_end(end) {
        QApplication::instance()->installEventFilter(this);
        m_poll.setInterval(10);
    }

    bool waitForPassword = false;
    std::vector<int> results;    // how each dialog ended
    bool leftToTheUser = false;  // a waited-for dialog was still open and editable

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Reacts just to the Show event of a Connect dialog, and returns false in all cases so
        // that the events go on to their receivers.
        auto* dialog = qobject_cast<CConnectDlg*>(watched);
        if (dialog == nullptr || event->type() != QEvent::Show) {
            return false;
        }
        connect(dialog, &QDialog::finished, this,
                [this](int result) { results.push_back(result); });
        if (!waitForPassword) {
            // Queued, because the dialog is still in the middle of being shown; ending it here
            // would do so before its event loop could take notice. With the dialog as context, the
            // call is dropped if the dialog goes first.
            QMetaObject::invokeMethod(
                dialog, [this, dialog] { m_end.end(*dialog); }, Qt::QueuedConnection);
            return false;
        }
        leftToTheUser = false;
        // One timer serves successive dialogs, so the previous dialog's connection is removed
        // before this one's is made.
        m_poll.disconnect();
        connect(&m_poll, &QTimer::timeout, dialog, [this, dialog] {
            auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("password"));
            // A disabled field means that the password has not been read yet; the next tick looks
            // again after 10 ms.
            if (!password->isEnabled()) {
                return;
            }
            m_poll.stop();
            // After whatever the dialog queued for itself on reading the password.
            QMetaObject::invokeMethod(
                dialog,
                [this, dialog, password] {
                    // A dialog that confirmed itself is no longer visible. leftToTheUser then
                    // stays false, and that is what the test detects.
                    if (dialog->isVisible()) {
                        leftToTheUser = password->isEnabled();
                        m_end.end(*dialog);
                    }
                },
                Qt::QueuedConnection);
        });
        m_poll.start();
        return false;
    }

  private:
    const DialogEnd& m_end;
    QTimer m_poll;
};

// The automatic Connect waits for the keyring to give the password; the user ends it meanwhile.
// The next Connect is the user's own: the dialog stays open for editing once the keyring has
// answered, rather than confirming itself with the stored values.
TEST_F(MainFrameTest, AnAutomaticConnectEndedWithoutOkLeavesTheNextConnectToTheUser) {
    if (!testing::KeyringAnswers()) {
        GTEST_SKIP() << "no keyring from the test services";
    }
    StartSimulator();
    Options::Set(Options::kConnectPassword, "kestrel-keyring:");
    // Starts the next way of ending the dialog from the state the previous one left, so something
    // left over from an earlier round would show as well.
    for (const DialogEnd& way : kDialogEnds) {
        SCOPED_TRACE(way.what);
        ConnectDialogUser user(way);
        {
            // The keyring is held up only inside this block. It has to answer again before the
            // second dialog, which waits for the password.
            testing::CKeyringStall stall;
            ASSERT_TRUE(stall.Stalled()) << "no Secret Service process found on the bus";
            // The first round builds the frame and starts the workers; later rounds reuse them and
            // just ask to connect again.
            if (!frame) {
                AutoConnect();
            } else {
                frame->AutoConnectAtStart();
            }
            ASSERT_TRUE(WaitFor([&] { return !user.results.empty(); }));
        }
        EXPECT_EQ(user.results.front(), QDialog::Rejected);
        // The pending mark must be cleared while the auto-connect setting stays on. A mark left
        // behind would make the user's next Connect confirm itself.
        EXPECT_FALSE(frame->Connection().IsAutoConnectPending());
        EXPECT_TRUE(frame->Connection().IsAutoConnect());

        user.waitForPassword = true;
        PostCommand(frame.get(), CommandId::kConnect);
        // The list still holds the first dialog's result, so two entries mean that the second has
        // ended.
        ASSERT_TRUE(WaitFor([&] { return user.results.size() == 2; }));
        EXPECT_TRUE(user.leftToTheUser);
        EXPECT_EQ(user.results.back(), QDialog::Rejected);
        EXPECT_FALSE(frame->Connection().IsConnected());
        // Not busy either, so the cancelled dialog has left no request running in the background.
        EXPECT_FALSE(frame->Connection().IsBusy());
    }
}

TEST_F(MainFrameTest, CloseStopsEveryWorker) {
    Build();
    ASSERT_TRUE(threads->StartAll());
    EXPECT_TRUE(IsAppRunning());
    frame->close();
    // Nothing is waited for after close: the workers have to be stopped by the time it returns, as
    // the frame and what they post to may be destroyed next.
    EXPECT_TRUE(frame->IsShutDown());
    EXPECT_FALSE(IsAppRunning());
    EXPECT_TRUE(IsAppClosing());
    EXPECT_FALSE(threads->Comms().IsRunning());
    EXPECT_FALSE(threads->DataMain().IsRunning());
    EXPECT_FALSE(threads->Listener().IsRunning());
    for (int i = 0; i < CWorkerThreads::kDemodCount; ++i) {
        EXPECT_FALSE(threads->Demod(i).IsRunning()) << i;
    }
}

TEST_F(MainFrameTest, CloseWaitsForTheLastSaveOfTheDefinitions) {
    // The working folder belongs to the whole process, so it is put back for the sake of later
    // tests and relative paths.
    const std::filesystem::path start = std::filesystem::current_path();
    ASSERT_TRUE(GetFolderPaths().CreateUserFolder());  // which also moves into it
    std::filesystem::current_path(start);
    // 100 sets of 100 channels: a write of the file takes a while.
    GetChannelDefns().Clear();
    for (int s = 0; s < 100; ++s) {
        CChannelDefn set;
        set.m_strTitle = "Set " + std::to_string(s);
        for (int i = 0; i < 100; ++i) {
            CDefnChannel channel;
            channel.m_bEnable = true;
            // Channel i lies at 7,000,000 + i * 1000, so channel 0 starts at 7,000,000 and the
            // last one is at 7,099,000.
            channel.m_nFrequency = 7000000 + static_cast<std::uint32_t>(i) * 1000;
            set.AddChannel(channel);
        }
        GetChannelDefns().Add(set);
    }
    Build();
    CChannelGridModel& grid = frame->ChannelGrid()->Model();
    ASSERT_TRUE(grid.SelectChannelSet(5100));
    // The console takes pane 0 when it is shown, so the first channel pane is then number 1.
    grid.SelectPane(grid.ShowConsole() ? 1 : 0);
    for (int i = 0; i < 5; ++i) {
        grid.ExecuteCommand(5367);  // +1 kHz each
    }
    // The changes are still to be written when the frame closes, so close must not return before
    // the last of them is on disk.
    frame->close();

    const std::string path = CChannelDefns::FilePathIn(GetFolderPaths().GetUserFolder());
    // A separate object reads the file, so values that are merely in memory cannot pass. A write
    // cut short would fail to load or give fewer than 100 sets.
    CChannelDefns file;
    ASSERT_TRUE(file.LoadFile(path).Ok());
    ASSERT_EQ(file.GetCount(), 100U);
    // Five steps of 1000 on 7,000,000 give 7,005,000. A smaller value would mean that an earlier
    // save was the last to reach the disk.
    EXPECT_EQ(file.GetAt(0)->GetChannel(0)->m_nFrequency, 7005000U);
    // The definitions are shared by the whole program and the file outlives the test, so both are
    // removed for those that follow.
    GetChannelDefns().Clear();
    std::filesystem::remove(path);
}

TEST_F(MainFrameTest, FileNewAndOpenBringTheChannelsForward) {
    Build();
    for (const unsigned id : {CommandId::kFileNew, CommandId::kFileOpen}) {
        // The log is brought forward first in each round; otherwise the channels would already be
        // in front and the check would prove nothing.
        frame->TabClient()->setActiveSubWindow(frame->LogFrame());
        frame->Updater().Execute(id);
        EXPECT_EQ(frame->TabClient()->activeSubWindow(), frame->ChannelsFrame()) << id;
        EXPECT_EQ(frame->TabClient()->subWindowList().size(), 2);
    }
}

TEST_F(MainFrameTest, TheChannelsTabTakesTheTitleOfTheAppliedSet) {
    // Sets left by another test would change which one is selected, so the list is cleared before
    // use and again at the end.
    GetChannelDefns().Clear();
    CChannelDefn defn;
    defn.m_strTitle = "Forty metres";
    GetChannelDefns().Add(defn);
    Build();
    // Having a set in the list is not enough: the tab keeps its plain name until the set is
    // applied.
    EXPECT_EQ(Tabs()->tabText(0), "Channels");
    ASSERT_TRUE(frame->ChannelGrid()->Model().SelectChannelSet(5100));
    QApplication::processEvents();
    EXPECT_EQ(Tabs()->tabText(0), "Forty metres");
    EXPECT_EQ(frame->ChannelsFrame()->windowTitle(), "Forty metres");
    GetChannelDefns().Clear();
}

TEST_F(MainFrameTest, MinimisedTheWaterfallKeepsItsLinesWithoutPaintingAndTheControlsWait) {
    Build();
    CWaterfallPane& waterfall = frame->SpectrumPanel()->Waterfall();
    // Waits until the layout has given the pane a real height, as a pane without room might not
    // paint whether minimised or not.
    ASSERT_TRUE(WaitFor([&waterfall] { return waterfall.height() > 10; }));
    // Posts records of 1000 values at 40 with a single peak of 200, which moves 10 places a frame:
    // frame 19 has it at 190. Each record is handed over with its message and cannot be used here
    // afterwards.
    const auto postFrames = [this](int count) {
        for (int i = 0; i < count; ++i) {
            auto record = std::make_unique<FftFrameRecord>();
            record->values.assign(1000, 40.0F);
            record->values[static_cast<std::size_t>(i) * 10U] = 200.0F;
            record->n = 1000;
            WindowMessage message;
            message.id = RegMsgZUZ::nMsgFFTData;
            message.payload = std::move(record);
            ASSERT_TRUE(frame->MessageWindow().PostMessage(std::move(message)));
        }
    };
    postFrames(3);
    ASSERT_TRUE(WaitFor([&waterfall] { return waterfall.Model().History().Size() == 3; }));

    frame->showMinimized();
    QTest::qWait(100);
    // Set up after the window has been minimised and given 100 ms, so paints caused by the change
    // itself are not counted. It must be destroyed before the frame, which holds the pane it
    // watches.
    const testing::CPaintRecorder paints(&waterfall);
    const int passes = frame->Updater().PassCount();
    postFrames(20);
    // The 3 lines from before and the 20 new ones make 23, so none was lost while nothing was
    // painted.
    ASSERT_TRUE(WaitFor([&waterfall] { return waterfall.Model().History().Size() == 23; }));
    QTest::qWait(300);  // event-loop waits that would run update passes
    EXPECT_EQ(paints.paints, 0);
    EXPECT_EQ(frame->Updater().PassCount(), passes);

    frame->showNormal();
    // Both effects resume once the window is back: the pane paints, and the update passes that
    // stood still are counted again.
    ASSERT_TRUE(WaitFor([&paints] { return paints.paints > 0; }));
    EXPECT_GT(frame->Updater().PassCount(), passes);
}

// The FFT size pane groups its digits exactly, and a hidden pane's rule does not run: it keeps
// what it showed until it is shown again.
TEST_F(MainFrameTest, StatusPanesShowExactTextsAndHiddenOnesWait) {
    StartSimulator({}, 655360);  // 655360 S/s at Medium speed: 65536 points
    AutoConnect();
    // 655360 samples a second over 65536 points give the 10.0 in the Res BW pane. Passes are run
    // by hand here, so the texts do not depend on when the event loop next runs one.
    ASSERT_TRUE(WaitFor([&] {
        frame->Updater().RunPass();
        return Pane(CommandId::kPaneFftSize) == "FFT Size: 65,536" &&
               Pane(CommandId::kPaneResBw) == "Res BW: 10.0" &&
               Pane(CommandId::kPaneConnected) == "Connected";
    })) << Pane(CommandId::kPaneFftSize).toStdString()
        << " / " << Pane(CommandId::kPaneResBw).toStdString();

    QLabel* fftSize = frame->StatusBar()->Pane(CommandId::kPaneFftSize);
    // Hidden before the connection closes, so the rule that would blank the pane is skipped from
    // the first pass without a connection.
    fftSize->hide();
    Command(CommandId::kCloseConnection)->trigger();
    ASSERT_TRUE(WaitFor([&] {
        frame->Updater().RunPass();
        return Pane(CommandId::kPaneConnected).isEmpty();
    }));
    // The old size remains although the connection has gone, and the hidden pane's text can still
    // be read. One pass after it is shown again brings it up to date.
    EXPECT_EQ(Pane(CommandId::kPaneFftSize), "FFT Size: 65,536");
    fftSize->show();
    frame->Updater().RunPass();
    EXPECT_EQ(Pane(CommandId::kPaneFftSize), "");
}

// Records the commands posted to it.
class CommandRecorder : public QObject {
  public:
    std::vector<unsigned> ids;
    // The type is checked before the cast, which would otherwise be undefined for other events.
    // Commands count as handled; the rest go to QObject, which needs them for timers and queued
    // calls.
    bool event(QEvent* event) override {
        if (event->type() == CCommandEvent::Type()) {
            ids.push_back(static_cast<CCommandEvent*>(event)->Id());
            return true;
        }
        return QObject::event(event);
    }
};

TEST(FullScreenDlg, ClosePostsTheFullScreenCommand) {
    // Declared before the dialog, so it is still there when the dialog is destroyed.
    CommandRecorder recorder;
    CFullScreenDlg dialog(nullptr, &recorder);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Full Screen");
    EXPECT_EQ(dialog.CloseButton()->text(), "Close");
    QTest::mouseClick(dialog.CloseButton(), Qt::LeftButton);
    // The command is posted, not sent, so it arrives only once the event loop has run.
    ASSERT_TRUE(WaitFor([&] { return !recorder.ids.empty(); }));
    EXPECT_EQ(recorder.ids, std::vector<unsigned>{CommandId::kFullScreen});
    EXPECT_TRUE(dialog.isVisible());  // the frame hides it, not the dialog itself
}

}  // namespace
}  // namespace kestrel
