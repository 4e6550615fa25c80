#include "shell/ui/SingleInstance.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <cstdio>

#include "core/FolderPaths.h"
#include "core/UniqueFd.h"

namespace kestrel {
namespace {

constexpr const char* kRaiseRequest = "raise\n";

// The user's own private folder: created 0700 when missing, refused when someone else owns it,
// when it is a link, or when others may enter it.
bool IsPrivateFolder(const QByteArray& path) {
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info {};
    return lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// A local socket's path has room for 107 bytes, and a runtime folder can be longer than that.
// The socket is reached through an open descriptor of the folder instead: the short path leads
// into the same folder, so the socket keeps the folder's protection (a name in the abstract
// namespace would have none, and another user could take it first).
QString SocketPathThrough(const CUniqueFd& folder) {
    return QStringLiteral("/proc/self/fd/%1/%2")
        .arg(folder.Get())
        .arg(QLatin1String(CSingleInstance::kName));
}

}  // namespace

CSingleInstance::~CSingleInstance() {
    ReleaseInstance();
}

QString CSingleInstance::RuntimeFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/') &&
        QDir(QString::fromLocal8Bit(runtime)).exists()) {
        return QString::fromLocal8Bit(runtime);
    }
    const std::string temp = GetFolderPaths().GetTempFolder();
    if (temp.empty()) {
        return {};
    }
    const QByteArray own =
        QByteArray::fromStdString(temp) + "/" + kName + "-" + QByteArray::number(geteuid());
    return IsPrivateFolder(own) ? QString::fromLocal8Bit(own) : QString();
}

bool CSingleInstance::CheckInstance(std::function<void()> onRaise) {
    const QString folder = RuntimeFolder();
    if (folder.isEmpty()) {
        (void)std::fprintf(stderr,
                           "kestrel: no private runtime folder for the single-instance lock\n");
        return false;
    }
    CUniqueFd folderFd(
        ::open(folder.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.IsOpen()) {
        (void)std::fprintf(stderr, "kestrel: the runtime folder %s cannot be opened\n",
                           qPrintable(folder));
        return false;
    }
    const QString socketPath = SocketPathThrough(folderFd);
    auto lock = std::make_unique<QLockFile>(folder + QLatin1Char('/') + QLatin1String(kName) +
                                            QStringLiteral(".lock"));
    lock->setStaleLockTime(0);  // only the death of its owner frees the lock
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError) {
            AskToRaise(socketPath);
        } else {
            (void)std::fprintf(stderr, "kestrel: the single-instance lock in %s cannot be made\n",
                               qPrintable(folder));
        }
        return false;
    }
    // A server that died left its socket behind; the lock's holder clears it.
    QLocalServer::removeServer(socketPath);
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath)) {
        (void)std::fprintf(stderr, "kestrel: cannot listen in %s: %s\n", qPrintable(folder),
                           qPrintable(server->errorString()));
    }
    connect(server.get(), &QLocalServer::newConnection, this, &CSingleInstance::OnConnection);
    m_folder = std::move(folderFd);
    m_pLock = std::move(lock);
    m_pServer = std::move(server);
    m_onRaise = std::move(onRaise);
    return true;
}

void CSingleInstance::AskToRaise(const QString& serverPath) {
    // A running copy that is not listening yet simply is not asked.
    QLocalSocket socket;
    socket.connectToServer(serverPath);
    if (!socket.waitForConnected(kRaiseWaitMs)) {
        return;
    }
    socket.write(kRaiseRequest);
    socket.waitForBytesWritten(kRaiseWaitMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(kRaiseWaitMs);
    }
}

void CSingleInstance::OnConnection() {
    while (QLocalSocket* socket = m_pServer->nextPendingConnection()) {
        // The request may be in before the signals are connected, and the peer may be gone
        // again: read what is there now, on each arrival and at the end.
        const auto serve = [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine(64) == kRaiseRequest && m_onRaise) {
                    m_onRaise();
                }
            }
            if (socket->bytesAvailable() > 64) {
                socket->abort();  // not one of ours
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, serve);
        connect(socket, &QLocalSocket::disconnected, this, [socket, serve] {
            serve();
            socket->deleteLater();
        });
        serve();
    }
}

void CSingleInstance::ReleaseInstance() {
    if (m_pServer) {
        m_pServer->close();
        m_pServer.reset();
    }
    if (m_pLock) {
        m_pLock->unlock();
        m_pLock.reset();
    }
    m_folder.Reset();
}

bool CSingleInstance::StartDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

void CSingleInstance::RestartIfRequested(const QString& programFile,
                                         const ProcessStarter& startProcess) {
    ReleaseInstance();
    if (!m_bRestart) {
        return;
    }
    if (!startProcess(programFile, {QLatin1String(kRestartSwitch)})) {
        (void)std::fprintf(stderr, "kestrel: the restart could not start %s\n",
                           qPrintable(programFile));
    }
}

}  // namespace kestrel
