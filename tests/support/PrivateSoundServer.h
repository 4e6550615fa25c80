#pragma once
// A PulseAudio server of a test's own, beside the test services' shared one, for what must not
// happen to the shared one (stopping it, starting it again): a daemon with one null sink in a
// runtime folder of its own, named in PULSE_SERVER for as long as the object lives. Stop and
// Start again, with another sink, stand for a server that restarts.
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/TempDir.h"

namespace kestrel::testing {

class CPrivateSoundServer {
  public:
    CPrivateSoundServer() : m_runtime(m_folder / "runtime") {
        std::filesystem::create_directory(m_runtime);
        chmod(m_runtime.c_str(), 0700);
        if (const char* previous = std::getenv("PULSE_SERVER")) {
            m_previous = previous;
        }
        setenv("PULSE_SERVER", ("unix:" + (m_runtime / "pulse" / "native").string()).c_str(), 1);
    }
    ~CPrivateSoundServer() {
        Stop();
        if (m_previous) {
            setenv("PULSE_SERVER", m_previous->c_str(), 1);
        } else {
            unsetenv("PULSE_SERVER");
        }
    }
    CPrivateSoundServer(const CPrivateSoundServer&) = delete;
    CPrivateSoundServer& operator=(const CPrivateSoundServer&) = delete;

    // Whether the pulseaudio program is there to start.
    static bool Available() { return std::system("command -v pulseaudio >/dev/null 2>&1") == 0; }

    // Starts the daemon with one null sink; returns once it answers (within 10 s), or false.
    bool Start(const std::string& sinkName, const std::string& description) {
        const std::string runtime = "XDG_RUNTIME_DIR='" + m_runtime.string() + "' ";
        const std::string command =
            runtime +
            "pulseaudio --daemonize=yes -n --exit-idle-time=-1 --disallow-exit "
            "--load=module-native-protocol-unix --load='module-null-sink sink_name=" +
            sinkName + " rate=48000 channels=1 sink_properties=device.description=" + description +
            "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            return false;
        }
        for (int i = 0; i < 100; ++i) {
            if (std::system("pactl info >/dev/null 2>&1") == 0) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    std::string PidFile() const { return (m_runtime / "pulse" / "pid").string(); }

    // Ends the daemon and waits (up to 5 s, then kills it) until it has gone.
    void Stop() {
        std::ifstream file(m_runtime / "pulse" / "pid");
        long pid = 0;
        if (!(file >> pid) || pid <= 0) {
            return;
        }
        kill(static_cast<pid_t>(pid), SIGTERM);
        for (int i = 0; i < 50 && IsRunning(pid); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (IsRunning(pid)) {
            kill(static_cast<pid_t>(pid), SIGKILL);
        }
        std::filesystem::remove(m_runtime / "pulse" / "pid");
    }

  private:
    // A daemon that has ended may stay a zombie where nobody reaps it.
    static bool IsRunning(long pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string number;
        std::string name;
        char state = 0;
        return static_cast<bool>(stat >> number >> name >> state) && state != 'Z';
    }

    CTempDir m_folder;
    std::filesystem::path m_runtime;
    std::optional<std::string> m_previous;
};

}  // namespace kestrel::testing
