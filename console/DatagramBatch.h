#pragma once
// Datagrams taken from a socket many at a time (one recvmmsg for up to kBatch of them) and handed
// out one by one in the order they arrived. At 8 MS/s the console sends thousands of datagrams a
// second; one system call each was most of what the listener cost. Datagrams received but not
// yet taken wait for the next Next, whatever the caller did in between.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kestrel {

class CDatagramBatch {
  public:
    static constexpr std::size_t kBatch = 32;

    struct Datagram {
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;    // its whole length; only the first maxBytes are in data
        std::uint32_t from = 0;  // the sender's IPv4 address, network byte order
    };

    // maxBytes: how much of each datagram is kept.
    explicit CDatagramBatch(std::size_t maxBytes);
    ~CDatagramBatch();
    CDatagramBatch(const CDatagramBatch&) = delete;
    CDatagramBatch& operator=(const CDatagramBatch&) = delete;

    // The next datagram: one received earlier, else what the socket has, waiting for the first
    // as the socket's receive time-out says. Returns 0, or -1 with errno set (nothing received).
    int Next(int socket, Datagram& datagram);
    // Whether datagrams received earlier wait to be taken.
    bool HasWaiting() const { return m_nNext < m_nCount; }
    // How many datagrams the last receive took.
    std::size_t LastCount() const { return m_nCount; }
    // Forgets what waits (the socket they came from is gone).
    void Clear() { m_nNext = m_nCount = 0; }

  private:
    struct Headers;  // the system call's arrays

    const std::size_t m_nMaxBytes;
    std::vector<std::uint8_t> m_buffers;
    std::unique_ptr<Headers> m_pHeaders;
    std::size_t m_nCount = 0;
    std::size_t m_nNext = 0;
};

}  // namespace kestrel
