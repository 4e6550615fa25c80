#pragma once
// One Kestrel per user: a lock file that only its owner's death frees, and a local server of
// the same name "VantrecoKestrel", both in the user's runtime folder (the server reached through
// an open descriptor of the folder, whatever the folder's path length). A second start asks the
// running one to come forward and ends. The same object ends the program's life: a requested
// restart starts the program file again after the lock and the server have been released.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/UniqueFd.h"

namespace kestrel {

class CSingleInstance : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kName = "VantrecoKestrel";
    static constexpr int kRaiseWaitMs = 1000;
    static constexpr const char* kRestartSwitch = "-MultiOK";

    CSingleInstance() = default;
    ~CSingleInstance() override;
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // $XDG_RUNTIME_DIR, else a folder of the user's own (0700, owned by the user) in TEMP;
    // empty when neither can be had.
    static QString RuntimeFolder();

    // True when this process is the only instance: it then holds the lock and listens, and
    // onRaise runs whenever a later start asks. False when another instance runs (it has been
    // asked to come forward) or the guard could not be set up (said on standard error).
    bool CheckInstance(std::function<void()> onRaise);
    // Gives up the lock and the server.
    void ReleaseInstance();
    bool HoldsInstance() const { return m_pLock != nullptr; }

    // Starts a program on its own, not waited for; false when it could not be started.
    using ProcessStarter =
        std::function<bool(const QString& program, const QStringList& arguments)>;
    static bool StartDetached(const QString& program, const QStringList& arguments);

    void RequestRestart() { m_bRestart = true; }
    bool IsRestartRequested() const { return m_bRestart; }
    // Releases the instance and, when a restart was asked for, starts the program file again
    // with the restart switch; a failed start is one line on standard error.
    void RestartIfRequested(const QString& programFile,
                            const ProcessStarter& startProcess = StartDetached);

  private:
    static void AskToRaise(const QString& serverPath);
    void OnConnection();

    CUniqueFd m_folder;  // the runtime folder, through which the socket's short path leads
    std::unique_ptr<QLockFile> m_pLock;
    std::unique_ptr<QLocalServer> m_pServer;
    std::function<void()> m_onRaise;
    bool m_bRestart = false;
};

}  // namespace kestrel
