#pragma once
// A sound server that takes connections into its backlog and never speaks: a socket in a
// temporary folder, named in PULSE_SERVER for as long as the object lives.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace kestrel::testing {

class CSilentSoundServer {
  public:
    explicit CSilentSoundServer(const std::filesystem::path& folder) {
        if (const char* previous = std::getenv("PULSE_SERVER")) {
            m_previous = previous;
        }
        const std::string path = (folder / "silent-server").string();
        m_nSocket = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        m_bListening =
            m_nSocket >= 0 &&
            bind(m_nSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(m_nSocket, 5) == 0;
        setenv("PULSE_SERVER", ("unix:" + path).c_str(), 1);
    }
    ~CSilentSoundServer() {
        if (m_previous) {
            setenv("PULSE_SERVER", m_previous->c_str(), 1);
        } else {
            unsetenv("PULSE_SERVER");
        }
        if (m_nSocket >= 0) {
            close(m_nSocket);
        }
    }
    CSilentSoundServer(const CSilentSoundServer&) = delete;
    CSilentSoundServer& operator=(const CSilentSoundServer&) = delete;

    bool IsListening() const { return m_bListening; }

  private:
    int m_nSocket = -1;
    bool m_bListening = false;
    std::optional<std::string> m_previous;
};

}  // namespace kestrel::testing
