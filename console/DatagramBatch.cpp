#include "console/DatagramBatch.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

namespace kestrel {

struct CDatagramBatch::Headers {
    mmsghdr message[kBatch]{};
    iovec part[kBatch]{};
    sockaddr_in from[kBatch]{};
};

CDatagramBatch::CDatagramBatch(std::size_t maxBytes)
    : m_nMaxBytes(maxBytes), m_buffers(kBatch * maxBytes), m_pHeaders(std::make_unique<Headers>()) {
    // Where each datagram goes never changes: set once. The kernel writes only the lengths and
    // flags back, and a receive sets the sender's length afresh.
    Headers& h = *m_pHeaders;
    for (std::size_t i = 0; i < kBatch; ++i) {
        h.part[i] = {m_buffers.data() + i * m_nMaxBytes, m_nMaxBytes};
        h.message[i].msg_hdr.msg_name = &h.from[i];
        h.message[i].msg_hdr.msg_iov = &h.part[i];
        h.message[i].msg_hdr.msg_iovlen = 1;
    }
}

CDatagramBatch::~CDatagramBatch() = default;

int CDatagramBatch::Next(int socket, Datagram& datagram) {
    Headers& h = *m_pHeaders;
    if (!HasWaiting()) {
        for (std::size_t i = 0; i < kBatch; ++i) {
            h.message[i].msg_hdr.msg_namelen = sizeof h.from[i];
        }
        // Waits for the first datagram only; MSG_TRUNC reports each one's whole length.
        const int received =
            ::recvmmsg(socket, h.message, kBatch, MSG_WAITFORONE | MSG_TRUNC, nullptr);
        if (received <= 0) {
            if (received == 0) {
                errno = EAGAIN;
            }
            return -1;
        }
        m_nCount = static_cast<std::size_t>(received);
        m_nNext = 0;
    }
    datagram.data = m_buffers.data() + m_nNext * m_nMaxBytes;
    datagram.size = h.message[m_nNext].msg_len;
    datagram.from = h.from[m_nNext].sin_addr.s_addr;
    ++m_nNext;
    return 0;
}

}  // namespace kestrel
