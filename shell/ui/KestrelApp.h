#pragma once
// The application object: built in main after the QApplication (or inside a test process), it
// owns the 18 workers, the settings store, the single-instance guard and the main frame, runs
// the start-up in the program's order and, when it is destroyed, ends the program's life:
// frame, workers (each Demod closes its soundcard), instance, and then a requested restart.
#include <memory>
#include <string>

#include "platform/QtSettingsStore.h"
#include "shell/WorkerThreads.h"
#include "shell/ui/SingleInstance.h"

namespace kestrel {

class CMainFrame;

struct AppStartOptions {
    // Tests that run the application inside their own process leave the guard out.
    bool singleInstance = true;
};

class CKestrelApp {
  public:
    // The exit status of a start-up that stopped because a worker did not start.
    static constexpr int kWorkerStartFailed = 1;

    // startProcess starts the program again when a restart was asked for.
    explicit CKestrelApp(
        CSingleInstance::ProcessStarter startProcess = CSingleInstance::StartDetached);
    ~CKestrelApp();
    CKestrelApp(const CKestrelApp&) = delete;
    CKestrelApp& operator=(const CKestrelApp&) = delete;

    // The start-up. True when the program is to run; false when it is to end at once, with
    // ExitStatus (0 for a second instance).
    bool InitInstance(const AppStartOptions& options = {});
    // The event loop until the frame has closed; returns the exit status.
    int Run();
    int ExitStatus() const { return m_nExitStatus; }

    // The Restart command: the frame then closes as usual and the program starts again.
    void RequestRestart() { m_instance.RequestRestart(); }

    CWorkerThreads& Threads() { return *m_pThreads; }
    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    CSingleInstance& Instance() { return m_instance; }

  private:
    bool StartWorkers();
    // A definitions file that could not be read at start: said once in a box, besides the log.
    void ReportDefinitionsFile(const std::string& text);
    void RaiseMainFrame();

    CSingleInstance m_instance;
    CSingleInstance::ProcessStarter m_startProcess;
    CQtSettingsStore m_settings;
    std::unique_ptr<CWorkerThreads> m_pThreads;  // gone before a restart starts
    std::unique_ptr<CMainFrame> m_pMainFrame;
    int m_nExitStatus = 0;
};

// The application object, or null outside its life.
CKestrelApp* GetApp();

}  // namespace kestrel
