#pragma once
// Shared pieces of the console link's tests: a Data Main stand-in that keeps the blocks it is
// given, a UDP sender bound to a chosen loopback address, and waiting helpers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/MsgThread.h"
#include "core/RawSampleBlock.h"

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

inline std::uint32_t Ipv4(const char* text) {
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

// Stands in for Data Main: keeps each raw block's bytes and width.
class CBlockCollector : public CMsgThread {
  public:
    struct Block {
        std::vector<std::uint8_t> bytes;
        int width = 0;
    };
    CBlockCollector() : CMsgThread("Data Main") {}
    ~CBlockCollector() override { Stop(); }
    CBlockCollector(const CBlockCollector&) = delete;
    CBlockCollector& operator=(const CBlockCollector&) = delete;

    std::vector<Block> Blocks() const {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_blocks;
    }
    std::size_t Count() const {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_blocks.size();
    }

  protected:
    void Process(CThreadMsg& item) override {
        if (item.type != TM_RAW_DATA) {
            return;
        }
        auto block = TakePayload<RawSampleBlock>(item.payload);
        const std::lock_guard<std::mutex> guard(m_lock);
        Block kept;
        kept.width = item.p2;
        if (block != nullptr && block->Size() == static_cast<std::size_t>(item.p1)) {
            kept.bytes.assign(block->Data(), block->Data() + block->Size());
        }
        m_blocks.push_back(std::move(kept));
    }

  private:
    mutable std::mutex m_lock;
    std::vector<Block> m_blocks;
};

// A UDP socket bound to a loopback address, sending to 127.0.0.1.
class CUdpSender {
  public:
    explicit CUdpSender(const char* from = "127.0.0.1") {
        m_nSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = Ipv4(from);
        ::bind(m_nSocket, reinterpret_cast<sockaddr*>(&local), sizeof local);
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
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

}  // namespace kestrel::testing
