/*
 * Tests that socket options set through CSocketOptions really reach the kernel, by reading them
 * back from real UDP and TCP sockets. The fixture opens both sockets and points the log at a
 * recording window, so a test can also check that success logs nothing and that each failure logs
 * one line. An options object works on whatever descriptor Attach() gave it; the sockets
 * themselves are opened and closed by the fixture.
 */
#include "console/SocketOptions.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "console/SocketError.h"
#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "tests/support/RecordingWindow.h"

namespace kestrel {
namespace {

using testing::CRecordingWindow;

class SocketOptionsTest : public ::testing::Test {
  protected:
    // Both sockets are opened before either is checked, and TearDown runs even if a check here
    // fails.
    void SetUp() override {
        m_nUdp = socket(AF_INET, SOCK_DGRAM, 0);
        m_nTcp = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(m_nUdp, 0);
        ASSERT_GE(m_nTcp, 0);
        GetLogfile().SetWindow(&m_log);
    }
    void TearDown() override {
        // The logfile outlives the fixture, so it must drop its pointer to m_log before that
        // member is destroyed.
        GetLogfile().SetWindow(nullptr);
        close(m_nUdp);
        close(m_nTcp);
    }

    timeval ReadTimeout(int socket, int option) const {
        timeval value{};
        socklen_t length = sizeof value;
        EXPECT_EQ(getsockopt(socket, SOL_SOCKET, option, &value, &length), 0);
        return value;
    }

    // The kernel keeps time-outs in clock ticks, so a value may read back up to a tick longer.
    static double Ms(const timeval& value) {
        return static_cast<double>(value.tv_sec) * 1000.0 +
               static_cast<double>(value.tv_usec) / 1000.0;
    }
    // At 100 ticks a second one tick lasts 10 ms; faster clocks stay within that.
    static constexpr double kTickMs = 10.0;

    std::size_t LogLineCount() const { return m_log.CountOf(RegMsgZUZ::nMsgAddText); }

    int m_nUdp = -1;
    int m_nTcp = -1;
    CRecordingWindow m_log;
};

TEST_F(SocketOptionsTest, TimeoutsReadBackAsSet) {
    CSocketOptions options;
    options.Attach(m_nUdp);

    EXPECT_TRUE(options.SetRecvTimeoutSeconds(2));
    const timeval fromSeconds = ReadTimeout(m_nUdp, SO_RCVTIMEO);
    EXPECT_TRUE(options.SetRecvTimeoutMs(2000));
    const timeval fromMs = ReadTimeout(m_nUdp, SO_RCVTIMEO);
    // Both values went through the same rounding to ticks, so they can be compared exactly, unlike
    // the checks against a nominal time.
    EXPECT_EQ(fromSeconds.tv_sec, fromMs.tv_sec);
    EXPECT_EQ(fromSeconds.tv_usec, fromMs.tv_usec);
    EXPECT_NEAR(Ms(fromMs), 2000.0, kTickMs);

    EXPECT_TRUE(options.SetRecvTimeoutMs(1500));
    EXPECT_NEAR(Ms(ReadTimeout(m_nUdp, SO_RCVTIMEO)), 1500.0, kTickMs);

    // The console connection asks for 60000 seconds; that must not overflow.
    EXPECT_TRUE(options.SetSendTimeoutSeconds(60000));
    // 60000 s is 60,000,000 ms, which fits in 32 bits; as microseconds, 60,000,000,000, it would
    // not.
    EXPECT_NEAR(Ms(ReadTimeout(m_nUdp, SO_SNDTIMEO)), 60000000.0, kTickMs);
    // For a time-out the plain number given to SetOption is in milliseconds.
    EXPECT_TRUE(options.SetOption(SO_SNDTIMEO, "SO_SNDTIMEO", 250));
    EXPECT_NEAR(Ms(ReadTimeout(m_nUdp, SO_SNDTIMEO)), 250.0, kTickMs);
    EXPECT_EQ(LogLineCount(), 0U);
}

TEST_F(SocketOptionsTest, AReceiveTimesOutInsteadOfBlocking) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose. Nothing sends there, so only the time-out is expected to end
    // the receive.
    ASSERT_EQ(bind(m_nUdp, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    CSocketOptions options;
    options.Attach(m_nUdp);
    ASSERT_TRUE(options.SetRecvTimeoutMs(50));
    char buffer[16];
    EXPECT_EQ(recv(m_nUdp, buffer, sizeof buffer, 0), -1);
    // On Linux a receive time-out reads as "would block", not as Winsock's 10060.
    EXPECT_EQ(CSocketError(ErrnoValue{errno}).Code(), 10035);
}

TEST_F(SocketOptionsTest, LingerNoDelayAndBuffers) {
    CSocketOptions options;
    options.Attach(m_nTcp);

    linger value{};
    socklen_t length = sizeof value;
    // The single number fills both fields of the linger structure: 5 switches lingering on with 5
    // seconds, while 0 switches it off.
    EXPECT_TRUE(options.SetOption(SO_LINGER, "SO_LINGER", 5));
    ASSERT_EQ(options.GetSocketOption(SO_LINGER, &value, &length), 0);
    EXPECT_EQ(value.l_onoff, 1);
    EXPECT_EQ(value.l_linger, 5);
    EXPECT_TRUE(options.SetOption(SO_LINGER, "SO_LINGER", 0));  // 0: lingering off
    ASSERT_EQ(options.GetSocketOption(SO_LINGER, &value, &length), 0);
    EXPECT_EQ(value.l_onoff, 0);

    EXPECT_TRUE(options.SetNoDelay());
    int noDelay = 0;
    // getsockopt overwrites the length with the size it returned, so it is set anew for a value of
    // another type.
    length = sizeof noDelay;
    ASSERT_EQ(getsockopt(m_nTcp, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
    EXPECT_EQ(noDelay, 1);

    EXPECT_TRUE(options.SetOption(SO_RCVBUF, "SO_RCVBUF", 65536));
    int size = 0;
    length = sizeof size;
    ASSERT_EQ(options.GetSocketOption(SO_RCVBUF, &size, &length), 0);
    EXPECT_GE(size, 65536);  // Linux reports the doubled size
    EXPECT_EQ(LogLineCount(), 0U);
}

TEST_F(SocketOptionsTest, LowWaterMarksAreLeftAtTheirDefaults) {
    CSocketOptions options;
    options.Attach(m_nTcp);
    int before = 0;
    socklen_t length = sizeof before;
    ASSERT_EQ(options.GetSocketOption(SO_RCVLOWAT, &before, &length), 0);

    // Setting a low-water mark reports success, yet the value read back is unchanged and nothing
    // is logged. Linux does not let SO_SNDLOWAT be changed at all.
    EXPECT_TRUE(options.SetOption(SO_RCVLOWAT, "SO_RCVLOWAT", 16));
    EXPECT_TRUE(options.SetOption(SO_SNDLOWAT, "SO_SNDLOWAT", 16));
    int after = 0;
    ASSERT_EQ(options.GetSocketOption(SO_RCVLOWAT, &after, &length), 0);
    EXPECT_EQ(after, before);
    EXPECT_EQ(LogLineCount(), 0U);
}

TEST_F(SocketOptionsTest, FailuresAreLoggedAndLeaveTheSettingAlone) {
    CSocketOptions options;
    options.Attach(m_nUdp);
    ASSERT_TRUE(options.SetRecvTimeoutMs(700));
    // The refused value must not replace the 700 ms set before.
    EXPECT_FALSE(options.SetRecvTimeoutMs(-1));
    EXPECT_NEAR(Ms(ReadTimeout(m_nUdp, SO_RCVTIMEO)), 700.0, kTickMs);

    CSocketOptions closed;
    // -1 is not a valid descriptor, so each call fails with EBADF, which maps to 10009. Together
    // with the refused time-out that makes three log lines, in the order of the calls.
    closed.Attach(-1);
    EXPECT_FALSE(closed.SetNoDelay());
    EXPECT_FALSE(closed.SetOption(SO_RCVBUF, "SO_RCVBUF", 4096));

    const auto lines = m_log.LogLines(RegMsgZUZ::nMsgAddText);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0].first, "Socket");
    EXPECT_EQ(lines[0].second, "Error setting SO_RCVTIMEO on socket " + std::to_string(m_nUdp) +
                                   " - Invalid argument.");
    EXPECT_EQ(lines[1].second, std::string("Error setting TCP_NODELAY on socket -1 - ") +
                                   CSocketError(WinsockNumber{10009}).Text());
    // Only the start is compared; the error text after it has been covered by the lines above.
    EXPECT_EQ(lines[2].second.rfind("Error setting SO_RCVBUF on socket -1 - ", 0), 0U);
}

}  // namespace
}  // namespace kestrel
