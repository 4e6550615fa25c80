/*
 * Runs the sending thread against one end of a local socket pair while the test reads the other
 * end. Each Send is checked in two places: the bytes that reach the peer, and the status and log
 * messages posted to a recording window that stands in as the main window. Statuses come from
 * another thread, so the tests wait for their number before they look at the values. A status of 1
 * goes with a frame sent whole, 0 with one that failed.
 */
#include "console/CommsThread.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "console/ConsoleFrame.h"
#include "console/ConsoleXml.h"
#include "console/SocketError.h"
#include "core/AppState.h"
#include "core/RegisteredMessages.h"
#include "tests/console/ConsoleTestSupport.h"
#include "tests/support/RecordingWindow.h"

namespace kestrel {
namespace {

using testing::CRecordingWindow;
using testing::WaitUntil;

class CommsThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The closing flag and the main window are global, so they are set for each test, and
        // before Start, as the thread reports to that window.
        AppClosingFlag() = false;
        SetMainWindow(&window);
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        socket = std::make_shared<CConsoleSocket>(pair[0]);
        peer = pair[1];
        // After 10 seconds recv returns an error, ReadFrom comes back short and the size check
        // fails.
        const timeval bound{10, 0};  // a test that goes wrong fails instead of hanging
        ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        comms.SetName("TCP/IP Comms");
        comms.SetSocket(socket);
        ASSERT_TRUE(comms.Start());
    }
    void TearDown() override {
        // The thread is stopped before its peer is closed and its window taken away, so it cannot
        // report to a window that is going.
        comms.Stop();
        ::close(peer);
        SetMainWindow(nullptr);
    }

    // Returns fewer bytes than asked when the peer closes, an error comes or the time runs out, so
    // callers check the size first. It never asks for more than is left, which keeps the next
    // frame in the socket. The pause makes a slow reader.
    std::string ReadFrom(std::size_t bytes, int pauseMs = 0) const {
        std::string got;
        char buffer[4096];
        while (got.size() < bytes) {
            const ssize_t n = ::recv(peer, buffer, std::min(sizeof buffer, bytes - got.size()), 0);
            if (n <= 0) {
                break;
            }
            got.append(buffer, static_cast<std::size_t>(n));
            if (pauseMs > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            }
        }
        return got;
    }

    std::vector<std::int64_t> Statuses() const {
        return window.LParams(RegMsgZUZ::nMsgCommsStatus);
    }

    CRecordingWindow window;
    CCommsThread comms;
    ConsoleSocketPtr socket;
    int peer = -1;
};

TEST_F(CommsThreadTest, SetFrequencyGoesOutAsOneExactFrame) {
    CConsoleXml command;
    // tm_year counts from 1900 and tm_mon from 0, so 126 and an untouched month give the January
    // in the expected text.
    std::tm created{};
    created.tm_mday = 1;
    created.tm_year = 126;
    command.SetCreated(created);
    const std::string text = command.SetFrequency(146520000);
    EXPECT_EQ(text,
              "<Vantreco xml:lang=\"EN\" Description=\"Vantreco interface XML\" "
              "Created=\"01-Jan-2026 00:00\"><Defn Command=\"SetFrequency\" "
              "Frequency=\"146520000\"/></Vantreco>");
    comms.Send(text);
    // A frame is 24 bytes of header, then two bytes for each character and for the closing zero.
    // "after" takes 24 + 2 * 6 = 36.
    const std::size_t total = 24 + 2 * (text.size() + 1);
    const std::string frame = ReadFrom(total);
    ASSERT_EQ(frame.size(), total);
    // The first header word is the length of the whole frame, header included.
    const std::uint32_t words[6] = {
        static_cast<std::uint32_t>(total), 0, kFrameMark, kFrameMark, 0, 0};
    EXPECT_EQ(std::memcmp(frame.data(), words, sizeof words), 0);
    EXPECT_EQ(Utf16LeToUtf8(reinterpret_cast<const std::uint8_t*>(frame.data()) + 24, total - 24),
              text);
    EXPECT_EQ(frame.substr(total - 2), std::string(2, '\0'));
    ASSERT_TRUE(WaitUntil([&] { return Statuses().size() == 1; }));
    EXPECT_EQ(Statuses()[0], 1);
}

TEST_F(CommsThreadTest, AFrameThatOnlyPartlyFitsIsCompletedAsRoomAppears) {
    int small = 4096;
    ASSERT_EQ(::setsockopt(socket->Fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    const std::string text(30000, 'k');
    comms.Send(text);
    // That is 24 + 2 * 30001 = 60026 bytes, far more than the small send buffer takes at once. At
    // 4096 bytes a read, the peer needs at least 15 reads with a pause after each.
    const std::size_t first = 24 + 2 * (text.size() + 1);
    const std::string got = ReadFrom(first, 2);
    ASSERT_EQ(got.size(), first);
    EXPECT_EQ(Utf16LeToUtf8(reinterpret_cast<const std::uint8_t*>(got.data()) + 24, first - 24),
              text);
    ASSERT_TRUE(WaitUntil([&] { return Statuses().size() == 1; }));
    comms.Send("after");
    const std::string next = ReadFrom(24 + 12);
    EXPECT_EQ(Utf16LeToUtf8(reinterpret_cast<const std::uint8_t*>(next.data()) + 24, 12), "after")
        << "the next frame starts where the last one ended";
    ASSERT_TRUE(WaitUntil([&] { return Statuses().size() == 2; }));
    // One status for each Send, however many writes the frame took.
    EXPECT_EQ(Statuses(), (std::vector<std::int64_t>{1, 1}));
}

TEST_F(CommsThreadTest, AFrameThatCannotBeCompletedShutsTheConnectionDown) {
    // Shortens the wait for room, so the failure comes well inside WaitUntil's patience.
    comms.SetFrameCompletionMs(300);
    int small = 4096;
    ASSERT_EQ(::setsockopt(socket->Fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    comms.Send(std::string(30000, 'k'));  // the peer never reads
    ASSERT_TRUE(WaitUntil([&] { return Statuses().size() == 1; }));
    EXPECT_EQ(Statuses()[0], 0);
    // Part of the frame may be out already, and a new frame after it would be read as its rest, so
    // the connection cannot go on.
    EXPECT_TRUE(socket->IsShutDown());
    const auto lines = window.LogLines(RegMsgZUZ::nMsgSendLogfile);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().second.rfind("Async send failure after ", 0), 0U) << lines.back().second;
}

TEST_F(CommsThreadTest, SendsToAClosedConnectionFailWithoutASignal) {
    // Writing to a socket shut down this way gives EPIPE, and by default a SIGPIPE that would end
    // the test program. Reaching the checks below shows that none was raised.
    socket->ShutdownBoth();
    comms.Send("first");
    comms.Send("second");
    ASSERT_TRUE(WaitUntil([&] { return Statuses().size() == 2; }));
    EXPECT_EQ(Statuses(), (std::vector<std::int64_t>{0, 0}));
    const auto lines = window.LogLines(RegMsgZUZ::nMsgSendLogfile);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].first, "");
    EXPECT_EQ(lines[0].second, "Async send failure, socket = " + std::to_string(socket->Fd()) +
                                   ": " + CSocketError(ErrnoValue{EPIPE}).Text());
}

}  // namespace
}  // namespace kestrel
