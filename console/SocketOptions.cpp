/*
 * Wraps setsockopt for one attached socket. The time-out setters meet in SetTimeoutMs, which
 * builds the timeval, and the bool setters end in Report, which turns a failed call into a log
 * line and false. SetSocketOption and GetSocketOption bypass Report and leave errno to the caller.
 */
#include "console/SocketOptions.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/time.h>

#include <cerrno>

#include "console/SocketError.h"
#include "core/Logfile.h"

namespace kestrel {
namespace {

constexpr long long kMsPerSecond = 1000;
constexpr long long kUsPerMs = 1000;

}  // namespace

bool CSocketOptions::SetNoDelay() {
    const int on = 1;
    return Report(setsockopt(m_nSocket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on), "TCP_NODELAY");
}

bool CSocketOptions::SetRecvTimeoutSeconds(int seconds) {
    // kMsPerSecond is long long, so the product cannot overflow an int.
    return SetTimeoutMs(SO_RCVTIMEO, "SO_RCVTIMEO", seconds * kMsPerSecond);
}

bool CSocketOptions::SetRecvTimeoutMs(int milliseconds) {
    return SetTimeoutMs(SO_RCVTIMEO, "SO_RCVTIMEO", milliseconds);
}

bool CSocketOptions::SetSendTimeoutSeconds(int seconds) {
    return SetTimeoutMs(SO_SNDTIMEO, "SO_SNDTIMEO", seconds * kMsPerSecond);
}

bool CSocketOptions::SetSendTimeoutMs(int milliseconds) {
    return SetTimeoutMs(SO_SNDTIMEO, "SO_SNDTIMEO", milliseconds);
}

bool CSocketOptions::SetOption(int option, const char* label, int value) {
    switch (option) {
        case SO_RCVTIMEO:
        case SO_SNDTIMEO:
            return SetTimeoutMs(option, label, value);
        case SO_LINGER: {
            // The one number fills both fields: 5 gives {1, 5}, and 0 gives {0, 0}.
            const linger lingering{value != 0 ? 1 : 0, value};
            return Report(SetSocketOption(option, &lingering, sizeof lingering), label);
        }
        case SO_RCVLOWAT:
        case SO_SNDLOWAT:
            return true;
        default:
            return Report(SetSocketOption(option, &value, sizeof value), label);
    }
}

int CSocketOptions::GetSocketOption(int option, void* buffer, socklen_t* length) const {
    return getsockopt(m_nSocket, SOL_SOCKET, option, buffer, length);
}

int CSocketOptions::SetSocketOption(int option, const void* value, socklen_t length) const {
    return setsockopt(m_nSocket, SOL_SOCKET, option, value, length);
}

bool CSocketOptions::SetTimeoutMs(int option, const char* label, long long milliseconds) {
    if (milliseconds < 0) {
        // No system call has failed here, so errno is set by hand for Report to read.
        errno = EINVAL;
        return Report(-1, label);
    }
    // 2500 ms becomes 2 s and 500000 us. A value of 0 gives a zero timeval, which Linux takes as
    // no time-out at all.
    const timeval timeout{static_cast<time_t>(milliseconds / kMsPerSecond),
                          static_cast<suseconds_t>((milliseconds % kMsPerSecond) * kUsPerMs)};
    return Report(SetSocketOption(option, &timeout, sizeof timeout), label);
}

bool CSocketOptions::Report(int result, const char* label) const {
    if (result == 0) {
        return true;
    }
    // errno is read before the logging calls, which could overwrite it.
    const CSocketError error(ErrnoValue{errno});
    GetLogfile().Write("Socket", "Error setting %s on socket %d - %s", label, m_nSocket,
                       error.Text().c_str());
    return false;
}

}  // namespace kestrel
