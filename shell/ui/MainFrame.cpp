#include "shell/ui/MainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <utility>

#include "console/ui/ConnectDlg.h"
#include "controls/ui/MDITabClient.h"
#include "core/AppState.h"
#include "core/FolderPaths.h"
#include "core/Format.h"
#include "core/Logfile.h"
#include "core/RegistryOptions.h"
#include "core/StringHelper.h"
#include "core/VersionInfo.h"
#include "definitions/ChannelDefns.h"
#include "display/ui/KestrelView.h"

#include "display/ui/SpectrumPanel.h"
#include "platform/GlibEventLoop.h"
#include "platform/QtSettingsStore.h"
#include "platform/SecretStore.h"
#include "shell/CommandIds.h"
#include "shell/ConsoleLinkPort.h"
#include "shell/FrameCommands.h"
#include "shell/OptionsGridSettings.h"
#include "shell/RibbonModel.h"
#include "shell/WorkerChannelEngine.h"
#include "shell/WorkerThreads.h"
#include "shell/ui/AppFont.h"
#include "shell/ui/ChildFrame.h"
#include "shell/ui/CommandEvent.h"
#include "shell/ui/CommandUpdater.h"
#include "shell/ui/FrameCommandHost.h"
#include "shell/ui/FrameLooks.h"
#include "shell/ui/FramePlacement.h"
#include "shell/ui/LogfileFrame.h"
#include "shell/ui/LogfileView.h"
#include "shell/ui/MainStatusBar.h"
#include "shell/ui/ProgramImages.h"
#include "shell/ui/RibbonBar.h"

namespace kestrel {
namespace {

// 65536 reads "65,536".
std::string WithThousands(std::int64_t value) {
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    CStringHelper helper;
    return (value < 0 ? "-" : "") + helper.FormatThousands(magnitude, ",");
}

}  // namespace

CMainFrame::CMainFrame(CWorkerThreads& threads)
    : m_threads(threads),
      m_pUpdater(new CCommandUpdater(m_commands, this)),
      m_router(&threads.DataMain()),
      m_socketEvents([this](std::uint64_t id, bool readable, bool writable) {
          m_pConnection->OnSocketReady(id, readable, writable);
      }),
      m_messageWindow(this),
      m_bDemodEnable(Options::Get(Options::kMainDemodEnable)),
      m_cpuMeter(ProcessorCount(), MonotonicMs()) {
    setObjectName(QStringLiteral("VantrecoKestrel"));
    setWindowIcon(ProgramIcon());
    IConnectionUi& ui = *this;
    m_pConnection = std::make_unique<CConsoleConnection>(ui, m_socketEvents, threads.Comms(),
                                                         threads.Listener(), &threads.DataMain());
    m_pConnection->LoadAutoConnect();
    SetMainWindow(&m_messageWindow);

    RegisterCommands();
    m_pPlacement = std::make_unique<CFramePlacement>(*this, m_commands);
    m_pFrameHost = std::make_unique<CFrameCommandHost>(*this);
    m_pFrameCommands = std::make_unique<CFrameCommands>(*m_pFrameHost, m_router,
                                                        GetFolderPaths().GetProgramFolder());
    m_pFrameCommands->Register(m_commands);
    CreateRibbon();
    CreateStatusBar();
    CreateTabClient();
    CreateWaterfallDock();
    m_pLooks = std::make_unique<CFrameLooks>(*this);
    m_pLooks->RegisterCommands(m_commands);
    m_pRibbon->UpdateTexts();  // the looks' commands have their texts now
    const CVersionInfo version;
    setWindowTitle(QString::fromStdString(version.GetTitle()));
    SetAppFont(this);

    threads.DataMain().SetDemodulation(m_bDemodEnable);
    m_cpuTimer.setInterval(kCpuTimerMs);
    connect(&m_cpuTimer, &QTimer::timeout, this, [this] { UpdateCpuUsage(); });
    m_cpuTimer.start();
    m_pLooks->ApplySavedTheme();
}

CMainFrame::~CMainFrame() {
    Shutdown();
    // The grid goes before the ports it drives.
    if (m_pGridView != nullptr) {
        m_router.RemoveView(m_pGridView);
        m_commands.RemoveOwner(m_pGridView);
        // The child frame deletes the view before it leaves the tab client, whose activation of
        // the next child runs the command passes: by then they must find no grid.
        m_pGridView = nullptr;
        delete std::exchange(m_pChannels, nullptr);
    }
    // A thread left running now posts into nothing.
    m_messageWindow.Detach();
    if (GetMainWindow() == &m_messageWindow) {
        SetMainWindow(nullptr);
    }
    // The base class closes the window and hides the tabs after the members are gone: no pass
    // may run over them then.
    QObject::disconnect(m_pTabClient, nullptr, this, nullptr);
    delete m_pUpdater;
    m_pUpdater = nullptr;
}

void CMainFrame::RegisterCommands() {
    using namespace CommandId;
    const auto always = [](unsigned, CommandState&) {};
    m_commands.SetText(kFileNew, "Create a new document\nNew");
    m_commands.SetText(kFileOpen, "Open an existing document\nOpen");
    m_commands.SetText(kFilePrintSetup, "Change the printer and printing options\nPrint Setup");
    m_commands.SetText(kFileRecentFile, "Open this document");
    m_commands.SetText(kAppExit, "Quit the application\nExit");
    m_commands.SetText(kConnect, "Start connection with the console\nConnect");
    m_commands.SetText(kCloseConnection, "Close the connection\nClose");
    m_commands.SetText(kDemodEnable,
                       "Enable demodulation of the selected channels\nEnable Demodulation");

    // No document files exist: New and Open bring the channel grid forward and create nothing.
    m_commands.Add(
        kFileNew, [this](unsigned) { BringChannelsForward(); }, always);
    m_commands.Add(
        kFileOpen, [this](unsigned) { BringChannelsForward(); }, always);
    m_commands.Add(
        kAppExit, [this](unsigned) { close(); }, always);
    m_commands.Add(
        kConnect, [this](unsigned) { OnConnect(); },
        [this](unsigned, CommandState& state) { state.enabled = m_pConnection->CanConnect(); });
    m_commands.Add(
        kCloseConnection, [this](unsigned) { m_pConnection->Close(); },
        [this](unsigned, CommandState& state) { state.enabled = m_pConnection->CanClose(); });
    m_commands.Add(
        kDemodEnable, [this](unsigned) { OnDemodEnable(); },
        [this](unsigned, CommandState& state) {
            state.enabled = m_pConnection->IsConnected();
            state.checked = m_pConnection->IsConnected() && m_bDemodEnable;
        });
    RegisterPaneRules();
}

void CMainFrame::RegisterPaneRules() {
    using namespace CommandId;
    m_commands.Add(kPaneFftSize, nullptr, [this](unsigned, CommandState& state) {
        state.enabled = m_pConnection->IsConnected();
        state.text = "FFT Size: " + WithThousands(m_router.CurrentFft().first);
    });
    m_commands.Add(kPaneResBw, nullptr, [this](unsigned, CommandState& state) {
        state.enabled = m_pConnection->IsConnected();
        state.text = StrFormat("Res BW: %.1f", m_router.ResolutionBw());
    });
    m_commands.Add(kPaneCpu, nullptr, [this](unsigned, CommandState& state) {
        state.text = StrFormat("CPU: %d%%", m_nCpuPercent);
    });
    // "Connected" only once the connection has completed, not while the request waits.
    m_commands.Add(kPaneConnected, nullptr, [this](unsigned, CommandState& state) {
        state.enabled = m_pConnection->IsLinkOpen();
    });
    m_commands.Add(kPaneListening, nullptr, [this](unsigned, CommandState& state) {
        state.enabled = g_bUdpListening.load(std::memory_order_acquire);
        state.text = "Listening: " + m_strUDP;
    });
}

void CMainFrame::CreateRibbon() {
    const auto lists = [this](unsigned listId) {
        return m_pFrameCommands->ListItems(listId, GetChannelDefns());
    };
    // The monitors found at start (none where the window system places windows itself).
    m_pRibbon = new CRibbonBar(MakeRibbonModel(m_pPlacement->MonitorCount()), m_commands,
                               *m_pUpdater, lists, this);
    setMenuWidget(m_pRibbon);
    connect(m_pRibbon, &CRibbonBar::layoutCellChosen, this, [this](int cell) {
        if (m_pGridView != nullptr) {
            m_pGridView->OnLayoutCell(cell);
        }
        m_pUpdater->RunPass();
    });
}

void CMainFrame::CreateStatusBar() {
    m_pStatusBar = new CMainStatusBar(this);
    setStatusBar(m_pStatusBar);
    m_pUpdater->AddPass([this] { m_pStatusBar->UpdatePanes(m_commands); });
    // No line with the bar's window handle: a Qt child widget has no native window of its own,
    // and asking for one (winId) would make the bar a native window and change how it paints;
    // the frame's own window does not exist yet at this point either.
    GetLogfile().Write("", "Indicators     =  %d", 6);
}

void CMainFrame::CreateTabClient() {
    m_pTabClient = new CMDITabClient(this);
    m_pTabClient->setObjectName(QStringLiteral("MDIClient"));
    m_pTabClient->SetFixedTabWidth(kFixedTabWidth);
    setCentralWidget(m_pTabClient);
    connect(m_pTabClient, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        // The active view's commands come before the frame's. While the frame itself is not the
        // active window no child is active; the last active child keeps its commands.
        if (window != nullptr) {
            m_commands.SetActiveView(window == m_pLogfile
                                         ? static_cast<const void*>(m_pLogfile->View())
                                     : window == m_pChannels ? m_pGridView
                                                             : nullptr);
        }
        if (window != nullptr && window == m_pLogfile) {
            m_pLogfile->View()->AutoSizeColumns();
            m_pLogfile->View()->EnsureLastVisible();
        }
        m_pUpdater->RunPass();
    });
}

void CMainFrame::CreateWaterfallDock() {
    m_pWaterfallDock = new QDockWidget(tr("Waterfall"), this);
    m_pWaterfallDock->setObjectName(QStringLiteral("Waterfall"));
    // The main spectrum panel: the router posts the centre frequency, the sample rate and every
    // spectrum frame to it.
    m_pSpectrumPanel = new CSpectrumPanel(m_pWaterfallDock);
    m_pSpectrumPanel->SetPalette(m_pFrameCommands->Palette());
    m_pSpectrumPanel->SetHighQuality(m_pFrameCommands->HighQuality());
    m_pWaterfallDock->setWidget(m_pSpectrumPanel);
    m_router.SetSpectrumPanel(&m_pSpectrumPanel->MessageWindow());
    addDockWidget(Qt::BottomDockWidgetArea, m_pWaterfallDock);
}

void CMainFrame::OpenDocuments() {
    m_pGridEngine = std::make_unique<CWorkerChannelEngine>(m_threads);
    m_pGridConsole = std::make_unique<CConsoleLinkPort>(*m_pConnection, m_router);
    m_pGridSettings = std::make_unique<COptionsGridSettings>();
    m_pDefnsWriter =
        std::make_unique<CDefnsWriter>(CChannelDefns::FilePathIn(GetFolderPaths().GetUserFolder()));
    m_pGridView = new CKestrelView(*m_pGridEngine, *m_pGridConsole, *m_pGridSettings,
                                   GetChannelDefns(), *m_pDefnsWriter);
    m_pGridView->setObjectName(QStringLiteral("ChannelGrid"));
    m_pUpdater->AddPass([this] {
        if (m_pGridView != nullptr) {
            m_pGridView->UpdateSoundcardStates();
        }
    });
    m_pChannels = new CChildFrame(m_pGridView);
    connect(m_pGridView, &CKestrelView::titleChanged, m_pChannels, &QWidget::setWindowTitle);
    m_pGridView->RegisterCommands(m_commands);
    m_router.AddView(m_pGridView);
    m_pTabClient->addSubWindow(m_pChannels);
    m_pChannels->showMaximized();
    m_pGridView->InitialUpdate();

    m_pLogfile = new CLogfileFrame;
    CLogfileView* view = m_pLogfile->View();
    if (const QFont* font = GetAppFont()) {
        view->setFont(*font);
    }
    view->RegisterCommands(m_commands);
    for (const auto& [action, id] : m_pLogfile->Actions()) {
        m_pUpdater->Bind(action, id);
    }
    m_pTabClient->addSubWindow(m_pLogfile);
    m_pLogfile->showMaximized();
    view->InitialUpdate();
    m_pRibbon->UpdateTexts();  // the views' commands have their texts now
}

void CMainFrame::ShowFrame() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const QSize size(area.width() * 3 / 4, area.height() * 3 / 4);
        setGeometry(QRect(area.topLeft() + QPoint((area.width() - size.width()) / 2,
                                                  (area.height() - size.height()) / 2),
                          size));
    }
    if (m_pPlacement->RestoreWindowPlacement()) {
        showMaximized();
    } else {
        show();
    }
    raise();
    activateWindow();
    // Once the window has its size: the dock 800 wide and a quarter of the client height (up
    // to 400) high, and the channel grid in front.
    QTimer::singleShot(0, this, [this] {
        const int client = height() - menuWidget()->height() - statusBar()->height();
        const int height = std::min(client / 4, kDockMaxHeight);
        resizeDocks({m_pWaterfallDock}, {kDockWidth}, Qt::Horizontal);
        resizeDocks({m_pWaterfallDock}, {height}, Qt::Vertical);
        BringChannelsForward();
    });
}

void CMainFrame::BringChannelsForward() {
    if (m_pChannels != nullptr) {
        m_pTabClient->setActiveSubWindow(m_pChannels);
        m_pChannels->showMaximized();
    }
}

void CMainFrame::AutoConnectAtStart() {
    if (m_pConnection->BeginAutoConnect()) {
        PostCommand(this, CommandId::kConnect);
    }
}

void CMainFrame::OnConnect() {
    ConsoleConnectSettings settings;
    if (!RunConnectDialog(settings)) {
        return;
    }
    m_strUDP = settings.udpPort;
    m_pConnection->Connect(settings);
}

bool CMainFrame::RunConnectDialog(ConsoleConnectSettings& settings) {
    if (!m_pPasswords) {
        // Keyring items are named after the settings file, so two profiles never share one. The
        // keyring answers through GLib's main context: without an event loop that runs it, the
        // keyring is left alone rather than waited for in vain.
        KeyringUse keyring = KeyringUse::kAsk;
        if (!QtLoopRunsGlibSources()) {
            keyring = KeyringUse::kLeaveAlone;
            GetLogfile().Write(CConnectSettings::kLogSource,
                               "The keyring is not used: the event loop does not run GLib's "
                               "sources (is QT_NO_GLIB set?); the password is sealed with the key "
                               "file");
        }
        m_pPasswords = MakePasswordVault(CQtSettingsStore().FileName(),
                                         GetFolderPaths().GetUserFolder(), keyring);
    }
    const QFont* font = GetAppFont();
    CConnectDlg dialog(this, m_pConnection->IsAutoConnectPending(), *m_pPasswords,
                       font != nullptr ? *font : this->font());
    if (dialog.exec() != QDialog::Accepted) {
        // Cancel, Esc or the close box: whatever the dialog was waiting for, the automatic
        // connect is over.
        m_pConnection->CancelAutoConnect();
        return false;
    }
    settings = dialog.Fields();
    return true;
}

void CMainFrame::OnDemodEnable() {
    m_bDemodEnable = !m_bDemodEnable;
    Options::Set(Options::kMainDemodEnable, m_bDemodEnable);
    m_threads.DataMain().SetDemodulation(m_bDemodEnable);
}

bool CMainFrame::event(QEvent* event) {
    if (auto* posted = dynamic_cast<CWindowMessageEvent*>(event)) {
        // Queue sizes, send status and lost sync need nothing here.
        m_router.Handle(posted->Message());
        return true;
    }
    if (event->type() == CCommandEvent::Type()) {
        m_pUpdater->Execute(static_cast<CCommandEvent*>(event)->Id());
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) {
        return;
    }
    const bool minimised = isMinimized();
    if (m_pUpdater != nullptr) {
        m_pUpdater->SetHeld(minimised);
    }
    if (m_pSpectrumPanel != nullptr) {
        m_pSpectrumPanel->SetUnseen(minimised);
    }
    if (m_pGridView != nullptr) {
        m_pGridView->SetUnseen(minimised);
    }
}

void CMainFrame::keyPressEvent(QKeyEvent* event) {
    // Only keys that nothing inside the frame used come here: an Esc that closes a menu or ends
    // an edit does not leave full screen.
    if (event->matches(QKeySequence::Cancel) && m_pPlacement->IsFullScreen()) {
        PostCommand(this, CommandId::kFullScreen);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    Shutdown();
    event->accept();
}

void CMainFrame::Shutdown() {
    if (m_bShutDown) {
        return;
    }
    m_bShutDown = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    AppRunningFlag().store(false, std::memory_order_release);
    AppClosingFlag().store(true, std::memory_order_release);
    if (m_pConnection->IsConnected()) {
        m_pConnection->Disconnect();
        m_threads.Listener().StopListening();
    }
    m_pPlacement->SaveWindowPlacement();
    m_cpuTimer.stop();
    for (auto& [id, timer] : m_timers) {
        timer->stop();
    }
    m_threads.StopAll();
    if (m_pDefnsWriter != nullptr) {
        m_pDefnsWriter->Close();  // the last save, for at most its bound (logged past it)
    }
    QGuiApplication::restoreOverrideCursor();
}

void CMainFrame::ShowErrorBox(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);  // outside text never renders as markup
    box.exec();
}

void CMainFrame::StartTimer(unsigned id, unsigned ms) {
    QTimer*& timer = m_timers[id];
    if (timer == nullptr) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    timer->start(static_cast<int>(ms));
}

void CMainFrame::StopTimer(unsigned id) {
    if (const auto it = m_timers.find(id); it != m_timers.end()) {
        it->second->stop();
    }
}

void CMainFrame::OnConsoleLinkChanged(bool open) {
    // A set applied while the link was closed sends its centre frequency once the link opens.
    if (open && m_pGridView != nullptr) {
        m_pGridView->Model().OnLinkOpened();
    }
    m_pUpdater->RunPass();
}

void CMainFrame::OnTimer(unsigned id) {
    m_pConnection->OnTimer(id);
}

void CMainFrame::UpdateCpuUsage() {
    const CpuReading reading = m_cpuMeter.Sample(ProcessCpuTimeNs(), MonotonicMs());
    m_nCpuPercent = reading.percent;
    m_pStatusBar->SetCpuBar(reading.barPosition);
}

}  // namespace kestrel
