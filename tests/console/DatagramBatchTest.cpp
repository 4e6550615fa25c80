// Datagrams taken many at a time: each comes out whole (or with its whole length when longer
// than kept), in order, with its sender; those not taken yet wait; a receive time-out is an
// error like recvfrom's. Real sockets on loopback.
#include "console/DatagramBatch.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "core/UniqueFd.h"

namespace kestrel {
namespace {

class DatagramBatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_receiver.Reset(::socket(AF_INET, SOCK_DGRAM, 0));
        m_sender.Reset(::socket(AF_INET, SOCK_DGRAM, 0));
        ASSERT_TRUE(m_receiver.IsOpen() && m_sender.IsOpen());
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(m_receiver.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address),
                  0);
        socklen_t length = sizeof m_address;
        ASSERT_EQ(::getsockname(m_receiver.Get(), reinterpret_cast<sockaddr*>(&m_address), &length),
                  0);
        timeval timeout{0, 200000};  // a generous bound for a datagram sent on loopback
        ASSERT_EQ(::setsockopt(m_receiver.Get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout),
                  0);
    }

    // A datagram of size bytes, each byte the datagram's number.
    void Send(std::size_t size, std::uint8_t number) {
        const std::vector<std::uint8_t> bytes(size, number);
        ASSERT_EQ(::sendto(m_sender.Get(), bytes.data(), bytes.size(), 0,
                           reinterpret_cast<const sockaddr*>(&m_address), sizeof m_address),
                  static_cast<ssize_t>(size));
    }

    CUniqueFd m_receiver;
    CUniqueFd m_sender;
    sockaddr_in m_address{};
};

TEST_F(DatagramBatchTest, DatagramsComeOutOneByOneInOrderWithTheirWholeLength) {
    CDatagramBatch batch(100);
    const std::size_t count = CDatagramBatch::kBatch + 8;  // more than one batch
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i < count; ++i) {
        sizes.push_back(i == 3 ? 0 : i == 5 ? 150 : 10 + i);  // an empty one, one cut short
        Send(sizes.back(), static_cast<std::uint8_t>(i));
    }
    for (std::size_t i = 0; i < count; ++i) {
        CDatagramBatch::Datagram datagram;
        ASSERT_EQ(batch.Next(m_receiver.Get(), datagram), 0) << i;
        EXPECT_EQ(datagram.size, sizes[i]) << i;
        EXPECT_EQ(datagram.from, htonl(INADDR_LOOPBACK));
        const std::size_t kept = std::min<std::size_t>(datagram.size, 100);
        for (std::size_t b = 0; b < kept; ++b) {
            ASSERT_EQ(datagram.data[b], static_cast<std::uint8_t>(i)) << i;
        }
    }
    EXPECT_FALSE(batch.HasWaiting());
    CDatagramBatch::Datagram none;
    EXPECT_EQ(batch.Next(m_receiver.Get(), none), -1);  // the receive time-out
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
}

TEST_F(DatagramBatchTest, WhatWasReceivedWaitsUntilTakenOrCleared) {
    CDatagramBatch batch(64);
    for (std::uint8_t i = 0; i < 4; ++i) {
        Send(8, i);
    }
    CDatagramBatch::Datagram datagram;
    ASSERT_EQ(batch.Next(m_receiver.Get(), datagram), 0);
    EXPECT_EQ(datagram.data[0], 0);
    // Loopback delivers at once: the other three came with the first.
    ASSERT_TRUE(batch.HasWaiting());
    ASSERT_EQ(batch.Next(m_receiver.Get(), datagram), 0);
    EXPECT_EQ(datagram.data[0], 1);
    batch.Clear();  // the other two are forgotten
    EXPECT_FALSE(batch.HasWaiting());
    Send(8, 9);
    ASSERT_EQ(batch.Next(m_receiver.Get(), datagram), 0);
    EXPECT_EQ(datagram.data[0], 9);
}

}  // namespace
}  // namespace kestrel
