#pragma once
// A sound server stopped with SIGSTOP for as long as the object lives: it keeps its connections
// and answers nothing, as a hung server does. It is continued when the object goes, and also
// when the test program dies first, however it dies (a fatal signal, or the SIGKILL of a test
// runner's time limit, which no handler sees): a watchdog process started before the stop waits
// on a pipe that only this program holds open, and continues the server once the pipe closes.
// Tests freeze a server of their own (CPrivateSoundServer), except tests that run alone: the test
// services' shared one (scripts/with-test-services.sh, the default) serves other tests running at
// the same time.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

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
        m_pid = static_cast<pid_t>(pid);
        if (!StartWatchdog()) {
            m_pid = 0;
            return;
        }
        m_bFrozen = kill(m_pid, SIGSTOP) == 0 && WaitForState('T');
    }
    ~CFrozenSoundServer() {
        if (m_pid <= 0) {
            return;
        }
        // The watchdog continues it: once it has, no late word of the watchdog's can continue
        // a server that is stopped again after this.
        close(m_nWatchdogPipe);
        if (!WaitForState(0)) {
            kill(m_pid, SIGCONT);
            WaitForState(0);
        }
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
    // Starts the watchdog: a shell that reads the pipe until it closes, then continues the
    // server. setsid forks it off and leaves at once: a test runner that kills the program
    // kills its children too, and a Ctrl-C reaches the whole process group. Spawned, not forked:
    // a fork of a program that streams many megabytes a second would copy every page it writes
    // for as long as the watchdog lives. The pipe's write end closes on exec, so that only this
    // program holds it open.
    bool StartWatchdog() {
        int fds[2] = {-1, -1};
        if (pipe2(fds, O_CLOEXEC) != 0) {
            return false;
        }
        std::string script = "cat >/dev/null; kill -CONT " + std::to_string(m_pid);
        std::array<char*, 6> argv = {
            const_cast<char*>("setsid"), const_cast<char*>("-f"), const_cast<char*>("sh"),
            const_cast<char*>("-c"),     script.data(),           nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        pid_t setsid = 0;
        const bool spawned =
            posix_spawnp(&setsid, "setsid", &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[0]);
        int status = 0;
        if (!spawned || waitpid(setsid, &status, 0) != setsid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            close(fds[1]);
            return false;
        }
        m_nWatchdogPipe = fds[1];
        return true;
    }

    // Waits (up to a second) until the process's state is 'T' (stopped), or, for 0, anything but.
    bool WaitForState(char wanted) const {
        const std::string path = "/proc/" + std::to_string(m_pid) + "/stat";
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

    pid_t m_pid = 0;
    int m_nWatchdogPipe = -1;
    bool m_bFrozen = false;
};

}  // namespace kestrel::testing
