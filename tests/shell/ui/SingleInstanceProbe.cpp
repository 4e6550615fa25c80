// single-instance-probe: the program's single-instance guard in a small process of its own, for
// the tests that start real processes.
//   hold PIDFILE   take the instance, write the pid, say "holding", say "raised" at every raise
//   restart        take the instance, then end with a restart of this program
//   -MultiOK       (the restarted program) as hold, with the pid file named by PROBE_PIDFILE
// A process that cannot take the instance ends with status 3; a holder ends after 60 s.
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

#include "shell/ui/SingleInstance.h"

namespace {

int Hold(const std::string& pidFile) {
    kestrel::CSingleInstance instance;
    if (!instance.CheckInstance([] {
            std::printf("raised\n");
            std::fflush(stdout);
        })) {
        return 3;
    }
    std::ofstream(pidFile) << getpid() << "\n";
    std::printf("holding\n");
    std::fflush(stdout);
    QTimer::singleShot(60000, [] { QCoreApplication::quit(); });
    return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    // As the program does: a restarted copy may write to a pipe whose reader has gone.
    (void)std::signal(SIGPIPE, SIG_IGN);
    const QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "hold" && argc > 2) {
        return Hold(argv[2]);
    }
    if (mode == kestrel::CSingleInstance::kRestartSwitch) {
        const char* pidFile = std::getenv("PROBE_PIDFILE");
        return Hold(pidFile != nullptr ? pidFile : "/dev/null");
    }
    if (mode == "restart") {
        kestrel::CSingleInstance instance;
        if (!instance.CheckInstance({})) {
            return 3;
        }
        instance.RequestRestart();
        instance.RestartIfRequested(QCoreApplication::applicationFilePath());
        return 0;
    }
    std::fprintf(stderr, "usage: single-instance-probe hold PIDFILE | restart\n");
    return 2;
}
