/*
 * Brings the program up in stages and takes it down in reverse. The constructor makes the worker
 * pool that the frame later borrows by reference, so the pool has to outlive the frame.
 * InitInstance readies the process-wide services, builds the frame and starts the workers; Run
 * enters the event loop only for a caller that got true from it. The destructor undoes this in a
 * fixed order, and GetApp gives other code the one live object.
 */
#include "shell/ui/KestrelApp.h"

#include <QApplication>
#include <QMessageBox>

#include "core/AppState.h"
#include "core/FolderPaths.h"
#include "core/Format.h"
#include "core/Logfile.h"
#include "core/RegistryOptions.h"
#include "core/VersionInfo.h"
#include "definitions/ChannelDefns.h"
#include "engine/SinCosDll.h"
#include "shell/CrashReporter.h"
#include "shell/SystemReport.h"
#include "shell/ui/MainFrame.h"
#include "shell/ui/SplashScreenWnd.h"

namespace kestrel {
namespace {
CKestrelApp* g_pApp = nullptr;
}

CKestrelApp* GetApp() {
    return g_pApp;
}

CKestrelApp::CKestrelApp(CSingleInstance::ProcessStarter startProcess)
    : m_startProcess(std::move(startProcess)), m_pThreads(std::make_unique<CWorkerThreads>()) {
    g_pApp = this;
    // The flags are process-wide and the frame's Shutdown leaves the closing flag set, so a second
    // application object in the same process has to clear it.
    AppRunningFlag().store(false, std::memory_order_release);
    AppClosingFlag().store(false, std::memory_order_release);
}

CKestrelApp::~CKestrelApp() {
    CSplashScreenWnd::HideSplashScreen();
    CSplashScreenWnd::EnableSplashScreen(false);
    if (m_pMainFrame) {
        // Does nothing if the frame was already closed, as Shutdown runs its steps once.
        m_pMainFrame->Shutdown();
        m_pMainFrame.reset();
    }
    // The options object is global and would otherwise keep a pointer to m_settings, which dies
    // with this object.
    GetRegistryOptions().SetStore(nullptr);
    g_pApp = nullptr;
    // The workers go first (each Demod closes its soundcard), then the instance is released;
    // only then may a new program start.
    m_pThreads.reset();
    m_instance.RestartIfRequested(QString::fromStdString(GetFolderPaths().GetProgramFile()),
                                  m_startProcess);
}

bool CKestrelApp::InitInstance(const AppStartOptions& options) {
    // The frame reads saved options while it is being built, so the store must be in place before
    // then.
    GetRegistryOptions().SetStore(&m_settings);
    // The vector library picks its kernels before any worker can race for them.
    GetSinCosDll().Load();
    CFolderPaths& folders = GetFolderPaths();
    folders.CreateCommonFolder();
    folders.CreateUserFolder();
    const CVersionInfo version;
    InstallCrashReporter(folders.GetUserFolder(), version.GetProductName(),
                         version.GetVersionText());
    LogSystemReport();

    // A second instance ends here with status 0, before definitions, frame or workers exist.
    if (options.singleInstance && !m_instance.CheckInstance([this] { RaiseMainFrame(); })) {
        m_nExitStatus = 0;
        return false;
    }
    // The result is kept until the frame exists, because the error box needs it as parent; a
    // missing file is passed over without a box.
    const CDefnsFileResult defns = GetChannelDefns().Load();

    CSplashScreenWnd::EnableSplashScreen(true);
    m_pMainFrame = std::make_unique<CMainFrame>(*m_pThreads);
    m_pMainFrame->OpenDocuments();
    m_pMainFrame->ShowFrame();
    if (defns.status != DefnsFileStatus::kOk && defns.status != DefnsFileStatus::kMissing) {
        ReportDefinitionsFile(defns.strError);
    }
    if (!StartWorkers()) {
        // Closing runs the frame's Shutdown, which stops the workers that did start.
        m_pMainFrame->close();
        m_nExitStatus = kWorkerStartFailed;
        return false;
    }
    // This only posts the Connect command, so the dialog opens once Run is processing events.
    m_pMainFrame->AutoConnectAtStart();
    return true;
}

bool CKestrelApp::StartWorkers() {
    if (m_pThreads->StartAll(GetFolderPaths().GetUserFolder())) {
        return true;
    }
    // Relies on StartAll listing at least one name when it returns false; only the first is shown.
    const std::string& name = m_pThreads->FailedToStart().front();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Start"),
                    QString::fromStdString(
                        StrFormat("The worker thread \"%s\" did not start; Kestrel closes. See "
                                  "the logfile.",
                                  name.c_str())),
                    QMessageBox::Ok, m_pMainFrame.get());
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return false;
}

void CKestrelApp::ReportDefinitionsFile(const std::string& text) {
    // Once the window is up and the event loop runs, so the start-up goes on meanwhile; the
    // splash would hide the box and take the click meant for it.
    QMetaObject::invokeMethod(
        m_pMainFrame.get(),
        [frame = m_pMainFrame.get(), text] {
            CSplashScreenWnd::HideSplashScreen();
            QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"),
                            QString::fromStdString(text), QMessageBox::Ok, frame);
            box.setTextFormat(Qt::PlainText);
            box.exec();
        },
        Qt::QueuedConnection);
}

int CKestrelApp::Run() {
    QApplication::exec();
    return m_nExitStatus;
}

void CKestrelApp::RaiseMainFrame() {
    // The guard holds this callback from before the frame is built, so a call may find none.
    if (!m_pMainFrame) {
        return;
    }
    if (m_pMainFrame->isMinimized()) {
        // Only the minimised state goes: a maximised or full-screen window comes back so.
        m_pMainFrame->setWindowState(m_pMainFrame->windowState() & ~Qt::WindowMinimized);
    }
    m_pMainFrame->raise();
    m_pMainFrame->activateWindow();
    GetLogfile().WriteText("Kestrel", "Brought forward by a second start");
}

}  // namespace kestrel
