#pragma once
// The control connection's socket, shared between the UI thread (which reads and closes the
// connection) and the "TCP/IP Comms" thread (which sends). Closing shuts it down at once; the
// descriptor itself is released only when the last holder lets go, so a send still queued can
// never write into a descriptor number that something else has opened meanwhile.
#include <atomic>
#include <cstdint>
#include <memory>

namespace kestrel {

class CConsoleSocket {
  public:
    // Takes ownership of the descriptor.
    explicit CConsoleSocket(int fd);
    ~CConsoleSocket();
    CConsoleSocket(const CConsoleSocket&) = delete;
    CConsoleSocket& operator=(const CConsoleSocket&) = delete;

    int Fd() const { return m_nFd; }
    // A number that no other socket of this process has had; socket events carry it.
    std::uint64_t Id() const { return m_nId; }

    // The disconnect indication: no more sends from this side. Returns 0 or -1.
    int ShutdownSend();
    // Ends both directions; every later send or receive fails.
    void ShutdownBoth();
    bool IsShutDown() const { return m_bShutDown.load(std::memory_order_acquire); }

  private:
    const int m_nFd;
    const std::uint64_t m_nId;
    std::atomic<bool> m_bShutDown{false};
};

using ConsoleSocketPtr = std::shared_ptr<CConsoleSocket>;

}  // namespace kestrel
