#pragma once
// The program's one top-level window: the MDI tabs "Channels" and "Logfile", the "Waterfall"
// dock along the bottom, the status bar, and the console connection. Every message a worker
// posts to the user interface arrives here and goes on through the message router; the frame's
// close stops the workers in the program's order.
#include <QMainWindow>
#include <QTimer>
#include <map>
#include <memory>
#include <string>

#include "console/ConsoleConnection.h"
#include "core/CommandRegistry.h"
#include "definitions/DefnsWriter.h"
#include "platform/QtMessageWindow.h"
#include "platform/QtSocketEvents.h"
#include "shell/CpuMeter.h"
#include "shell/FrameMessageRouter.h"

class QDockWidget;

namespace kestrel {

class CChildFrame;
class CFrameLooks;
class CCommandUpdater;
class CFrameCommandHost;
class CFrameCommands;
class CRibbonBar;
class CConsoleLinkPort;
class CFramePlacement;
class CKestrelView;
class COptionsGridSettings;
class CWorkerChannelEngine;
class CLogfileFrame;
class CMDITabClient;
class CMainStatusBar;
class CSpectrumPanel;
class CWorkerThreads;
class IPasswordStore;

class CMainFrame : public QMainWindow, private IConnectionUi {
    Q_OBJECT
  public:
    static constexpr int kFixedTabWidth = 400;
    static constexpr int kCpuTimerMs = 250;
    static constexpr int kDockWidth = 800;
    static constexpr int kDockMaxHeight = 400;

    explicit CMainFrame(CWorkerThreads& threads);
    ~CMainFrame() override;
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // The start-up's documents: the channel grid's frame "Channels", then the log "Logfile",
    // whose view attaches to the log and receives what was logged so far.
    void OpenDocuments();
    // Shows the frame at three quarters of the screen, maximised when the window manager does so,
    // and brings "Channels" forward.
    void ShowFrame();
    // When auto-connect is on, posts the Connect command, which the dialog then confirms itself.
    void AutoConnectAtStart();

    // The shut-down: running flag off, closing flag on, disconnect, every worker drained and
    // stopped in order, then the definitions file's last save waited for (at most 5 s). Runs
    // once; the window's close runs it.
    void Shutdown();

    CCommandRegistry& Commands() { return m_commands; }
    CCommandUpdater& Updater() { return *m_pUpdater; }
    CFramePlacement& Placement() { return *m_pPlacement; }
    CMainStatusBar* StatusBar() const { return m_pStatusBar; }
    CRibbonBar* Ribbon() const { return m_pRibbon; }
    CFrameCommands& FrameCommands() { return *m_pFrameCommands; }
    CMDITabClient* TabClient() const { return m_pTabClient; }
    QDockWidget* WaterfallDock() const { return m_pWaterfallDock; }
    CSpectrumPanel* SpectrumPanel() const { return m_pSpectrumPanel; }
    CChildFrame* ChannelsFrame() const { return m_pChannels; }
    CKestrelView* ChannelGrid() const { return m_pGridView; }
    CLogfileFrame* LogFrame() const { return m_pLogfile; }
    CFrameLooks& Looks() { return *m_pLooks; }
    CConsoleConnection& Connection() { return *m_pConnection; }
    CFrameMessageRouter& Router() { return m_router; }
    IMessageWindow& MessageWindow() { return m_messageWindow; }
    bool IsShutDown() const { return m_bShutDown; }

  protected:
    bool event(QEvent* event) override;
    // Minimised, the display stops drawing (frames are still taken and freed, the waterfalls
    // keep their lines) and the controls' update passes wait; restored, both catch up.
    void changeEvent(QEvent* event) override;
    // In full screen, an Esc that reaches the frame unused does what "Close" does.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // IConnectionUi
    void ShowErrorBox(const std::string& text, const std::string& caption) override;
    void StartTimer(unsigned id, unsigned ms) override;
    void StopTimer(unsigned id) override;
    std::pair<std::int32_t, std::int32_t> CurrentFft() const override {
        return m_router.CurrentFft();
    }
    void OnConsoleLinkChanged(bool open) override;

    void CreateStatusBar();
    void CreateTabClient();
    void CreateWaterfallDock();
    void CreateRibbon();
    void RegisterCommands();
    void RegisterPaneRules();
    void BringChannelsForward();
    void OnConnect();
    bool RunConnectDialog(ConsoleConnectSettings& settings);
    void OnDemodEnable();
    void OnTimer(unsigned id);
    void UpdateCpuUsage();

    CWorkerThreads& m_threads;
    CCommandRegistry m_commands;
    CCommandUpdater* m_pUpdater;
    CFrameMessageRouter m_router;
    CQtSocketEvents m_socketEvents;
    std::unique_ptr<CConsoleConnection> m_pConnection;
    CQtMessageWindow m_messageWindow;

    bool m_bDemodEnable;
    // Settings, folders, help documents, the main waterfall, restart and the ribbon's size.
    std::unique_ptr<CFrameCommandHost> m_pFrameHost;
    std::unique_ptr<CFrameCommands> m_pFrameCommands;
    CRibbonBar* m_pRibbon = nullptr;
    std::string m_strUDP;  // the UDP port text of the last Connect, for "Listening"
    std::unique_ptr<IPasswordStore> m_pPasswords;  // made when the dialog first shows

    CMainStatusBar* m_pStatusBar = nullptr;
    CMDITabClient* m_pTabClient = nullptr;
    QDockWidget* m_pWaterfallDock = nullptr;
    CSpectrumPanel* m_pSpectrumPanel = nullptr;
    CChildFrame* m_pChannels = nullptr;
    // The channel grid drives the engine's channels and the console through these two ports,
    // keeps its settings through the third, and saves the definitions file through its writer
    // thread.
    std::unique_ptr<CDefnsWriter> m_pDefnsWriter;
    std::unique_ptr<CWorkerChannelEngine> m_pGridEngine;
    std::unique_ptr<CConsoleLinkPort> m_pGridConsole;
    std::unique_ptr<COptionsGridSettings> m_pGridSettings;
    CKestrelView* m_pGridView = nullptr;
    CLogfileFrame* m_pLogfile = nullptr;
    std::unique_ptr<CFramePlacement> m_pPlacement;  // monitors, saved place, full screen
    std::unique_ptr<CFrameLooks> m_pLooks;          // themes, splash, About, capture

    CCpuMeter m_cpuMeter;
    QTimer m_cpuTimer;
    int m_nCpuPercent = 0;
    std::map<unsigned, QTimer*> m_timers;  // the connection's timers by id
    bool m_bShutDown = false;
};

}  // namespace kestrel
