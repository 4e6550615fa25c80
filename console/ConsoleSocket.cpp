/*
 * Holds one descriptor, numbers it from a process-wide counter, and closes it only in the
 * destructor.
 */
#include "console/ConsoleSocket.h"

#include <sys/socket.h>
#include <unistd.h>

namespace kestrel {
namespace {
std::atomic<std::uint64_t> g_nextSocketId{1};
}  // namespace

CConsoleSocket::CConsoleSocket(int fd)
    : m_nFd(fd), m_nId(g_nextSocketId.fetch_add(1, std::memory_order_relaxed)) {}

CConsoleSocket::~CConsoleSocket() {
    if (m_nFd >= 0) {
        ::close(m_nFd);
    }
}

int CConsoleSocket::ShutdownSend() {
    return ::shutdown(m_nFd, SHUT_WR) == 0 ? 0 : -1;
}

void CConsoleSocket::ShutdownBoth() {
    // Set before the call, so IsShutDown is already true when the shutdown makes sends fail.
    m_bShutDown.store(true, std::memory_order_release);
    ::shutdown(m_nFd, SHUT_RDWR);
}

}  // namespace kestrel
