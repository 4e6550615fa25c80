#pragma once
// Shared pieces of the console link's tests: datagram builders, a Data Main stand-in that keeps
// the blocks it is given, a UDP sender bound to a chosen loopback address, and waiting helpers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/ConsoleDatagram.h"
#include "core/RawSampleBlock.h"
#include "core/SampleSink.h"

namespace kestrel::testing {

inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A datagram of the console's stream: the header (kind, sequence number, value count; centre
// frequency 7.1 MHz at 192000 Hz) and payloadBytes of fill.
inline std::vector<std::uint8_t> Datagram(std::uint16_t kind, std::uint32_t sequence,
                                          std::uint32_t valueCount, std::size_t payloadBytes,
                                          std::uint8_t fill = 0x11) {
    std::vector<std::uint8_t> bytes(kDatagramHeaderBytes + payloadBytes, fill);
    ConsoleDatagramHeader header;
    header.kind = kind;
    header.centreFrequency = 7100000;
    header.sampleRate = 192000;
    header.valueCount = valueCount;
    header.sequence = sequence;
    WriteDatagramHeader(header, bytes.data());
    return bytes;
}

// A signal report datagram for the given frequency.
inline std::vector<std::uint8_t> SignalDatagram(std::int32_t frequency) {
    std::vector<std::uint8_t> bytes(kSignalDatagramBytes, 0);
    ConsoleDatagramHeader header;
    header.kind = kKindSignal;
    WriteDatagramHeader(header, bytes.data());
    WriteSignalRecord({frequency, 3000, 2}, bytes.data() + kDatagramHeaderBytes);
    return bytes;
}

inline std::uint32_t Ipv4(const char* text) {
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

// Stands in for Data Main: keeps each raw block's bytes and width, and the spectrum sizes.
class CBlockCollector : public ISampleSink {
  public:
    struct Block {
        std::vector<std::uint8_t> bytes;
        int width = 0;
    };

    std::vector<Block> Blocks() const {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_blocks;
    }
    std::size_t Count() const {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_blocks.size();
    }

    std::vector<std::pair<int, int>> FftSizes() const {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_fftSizes;
    }

    void PostSamples(std::unique_ptr<RawSampleBlock> block, std::size_t bytes,
                     int bytesPerValue) override {
        const std::lock_guard<std::mutex> guard(m_lock);
        Block kept;
        kept.width = bytesPerValue;
        if (block != nullptr && block->Size() == bytes) {
            kept.bytes.assign(block->Data(), block->Data() + block->Size());
        }
        m_blocks.push_back(std::move(kept));
    }
    void PostFftSize(int n, int overlap) override {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_fftSizes.emplace_back(n, overlap);
    }

  private:
    mutable std::mutex m_lock;
    std::vector<Block> m_blocks;
    std::vector<std::pair<int, int>> m_fftSizes;
};

// A UDP socket bound to a loopback address, sending to 127.0.0.1.
class CUdpSender {
  public:
    explicit CUdpSender(const char* from = "127.0.0.1") {
        m_nSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = Ipv4(from);
        (void)::bind(m_nSocket, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    ~CUdpSender() { ::close(m_nSocket); }
    CUdpSender(const CUdpSender&) = delete;
    CUdpSender& operator=(const CUdpSender&) = delete;

    bool Send(int port, const std::vector<std::uint8_t>& bytes) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = Ipv4("127.0.0.1");
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        return ::sendto(m_nSocket, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to),
                        sizeof to) == static_cast<ssize_t>(bytes.size());
    }

  private:
    int m_nSocket = -1;
};

// A free TCP or UDP port on the loopback interface (free when asked; good enough for tests).
inline int FreePort(int type) {
    const int fd = ::socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = Ipv4("127.0.0.1");
    socklen_t length = sizeof address;
    (void)::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A TCP listener on loopback whose backlog is full: listening with backlog 0, it holds one
// connection unaccepted, so the kernel drops the handshake of the next connect, which then stays
// unanswered (retried by the connecting side) until TakeWaiting makes room.
class CFullBacklogListener {
  public:
    CFullBacklogListener() {
        m_nListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = Ipv4("127.0.0.1");
        socklen_t length = sizeof address;
        m_bReady = ::bind(m_nListen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                   ::listen(m_nListen, 0) == 0 &&
                   ::getsockname(m_nListen, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        m_nPort = ntohs(address.sin_port);
        const timeval bound{10, 0};  // a test that goes wrong fails instead of hanging
        ::setsockopt(m_nListen, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        m_nWaiting = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_bReady = m_bReady && ::connect(m_nWaiting, reinterpret_cast<sockaddr*>(&address),
                                         sizeof address) == 0;
    }
    ~CFullBacklogListener() {
        for (const int fd : {m_nListen, m_nWaiting, m_nTaken}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    CFullBacklogListener(const CFullBacklogListener&) = delete;
    CFullBacklogListener& operator=(const CFullBacklogListener&) = delete;

    bool Ready() const { return m_bReady; }
    int Port() const { return m_nPort; }
    // Accepts the connection that fills the backlog; the next handshake that arrives completes.
    bool TakeWaiting() {
        m_nTaken = ::accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
        return m_nTaken >= 0;
    }
    // The next completed connection (within 10 s), or -1; the caller closes it.
    int Accept() const { return ::accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC); }

  private:
    int m_nListen = -1;
    int m_nWaiting = -1;
    int m_nTaken = -1;
    int m_nPort = 0;
    bool m_bReady = false;
};

}  // namespace kestrel::testing
