#pragma once
// Sets options on a socket it does not own. Linux wants time-outs as struct timeval and
// lingering as struct linger: a plain 4-byte value there fails and leaves a receive blocking for
// ever, so the setters convert. The low-water marks are never set: Linux honours them, and a
// reply shorter than the mark would wait. A failed option keeps the socket's previous setting;
// the failure is logged and returned, and callers may carry on. A receive that runs into its
// time-out fails with EAGAIN (Winsock number 10035), not with ETIMEDOUT.
#include <sys/socket.h>

namespace kestrel {

class CSocketOptions {
  public:
    void Attach(int socket) { m_nSocket = socket; }

    bool SetNoDelay();
    bool SetRecvTimeoutSeconds(int seconds);
    bool SetRecvTimeoutMs(int milliseconds);
    bool SetSendTimeoutSeconds(int seconds);
    bool SetSendTimeoutMs(int milliseconds);

    // Sets a SOL_SOCKET option from one number; the label names it in the log. SO_RCVTIMEO and
    // SO_SNDTIMEO take milliseconds, SO_LINGER seconds (0: lingering off). SO_RCVLOWAT and
    // SO_SNDLOWAT are left at the system's defaults and report success.
    bool SetOption(int option, const char* label, int value);

    // The plain SOL_SOCKET calls: 0 on success, else -1 with errno set.
    int GetSocketOption(int option, void* buffer, socklen_t* length) const;
    int SetSocketOption(int option, const void* value, socklen_t length) const;

  private:
    bool SetTimeoutMs(int option, const char* label, long long milliseconds);
    bool Report(int result, const char* label) const;

    int m_nSocket = -1;
};

}  // namespace kestrel
