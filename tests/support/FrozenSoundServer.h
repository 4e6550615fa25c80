#pragma once
// A sound server stopped with SIGSTOP for as long as the object lives: it keeps its connections
// and answers nothing, as a hung server does. It is continued when the object goes, and also
// when the program dies of a signal first, so that a failure never leaves it frozen. Tests
// freeze a server of their own (CPrivateSoundServer): the test services' shared one
// (scripts/with-test-services.sh, the default) serves other tests running at the same time.
#include <signal.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace kestrel::testing {

class CFrozenSoundServer {
  public:
    // pidFile: the server's pid file; the test services' server's by default.
    explicit CFrozenSoundServer(const std::string& pidFile = SharedPidFile()) {
        std::ifstream file(pidFile);
        long pid = 0;
        if (!(file >> pid) || pid <= 0) {
            return;
        }
        s_pid = static_cast<pid_t>(pid);
        for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
            struct sigaction action {};
            action.sa_handler = &ContinueAndDie;
            sigaction(kFatalSignals[i], &action, &m_previous[i]);
        }
        m_bFrozen = kill(s_pid, SIGSTOP) == 0 && WaitForState('T');
    }
    ~CFrozenSoundServer() {
        if (s_pid <= 0) {
            return;
        }
        kill(s_pid, SIGCONT);
        WaitForState(0);
        for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
            sigaction(kFatalSignals[i], &m_previous[i], nullptr);
        }
        s_pid = 0;
    }
    CFrozenSoundServer(const CFrozenSoundServer&) = delete;
    CFrozenSoundServer& operator=(const CFrozenSoundServer&) = delete;

    // Whether the server was found and has stopped.
    bool IsFrozen() const { return m_bFrozen; }

    static std::string SharedPidFile() {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        return std::string(runtime != nullptr ? runtime : "") + "/pulse/pid";
    }

  private:
    static constexpr std::array<int, 7> kFatalSignals = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE,
                                                         SIGILL,  SIGTERM, SIGINT};

    static void ContinueAndDie(int signal) {
        if (s_pid > 0) {
            kill(s_pid, SIGCONT);
        }
        (void)::signal(signal, SIG_DFL);
        (void)raise(signal);
    }

    // Waits (up to a second) until the process's state is 'T' (stopped), or, for 0, anything but.
    static bool WaitForState(char wanted) {
        const std::string path = "/proc/" + std::to_string(s_pid) + "/stat";
        for (int i = 0; i < 100; ++i) {
            std::ifstream stat(path);
            std::string pid;
            std::string name;
            char state = 0;
            stat >> pid >> name >> state;
            if (wanted != 0 ? state == wanted : state != 'T') {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    static inline volatile pid_t s_pid = 0;
    std::array<struct sigaction, kFatalSignals.size()> m_previous{};
    bool m_bFrozen = false;
};

}  // namespace kestrel::testing
