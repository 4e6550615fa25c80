/*
 * Drives CQtSocketEvents with a real loopback TCP connection and checks the order of its reports:
 * writable when the connection completes, then readable when a byte arrives. The callback gives up
 * its own watches from inside the reports, and the test counts reports to see that no more follow.
 */
#include "platform/QtSocketEvents.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <vector>

namespace kestrel {
namespace {

struct Report {
    std::uint64_t id;
    bool readable;
    bool writable;
};

bool RunUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A connection made the way the console connection makes it: non-blocking, still under way.
TEST(QtSocketEventsTest, ReportsCompletionThenDataAndStopsWhenToldFromInsideAReport) {
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    // The port was bound as 0, so the system chose one; this fetches it for the connect below.
    ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);

    std::vector<Report> reports;
    // The callback needs the object it is passed to, so it goes through this pointer, which must
    // be set before the first Watch().
    CQtSocketEvents* events = nullptr;
    CQtSocketEvents source([&](std::uint64_t id, bool readable, bool writable) {
        reports.push_back({id, readable, writable});
        if (writable) {
            // An idle connected socket stays writable, so a watch left on would keep reporting.
            events->WatchWrite(id, false);  // connected: writability is of no more interest
        }
        if (readable) {
            events->Unwatch(id);
        }
    });
    events = &source;
    ASSERT_TRUE(source.Watch(client, 7, true));
    ASSERT_TRUE(RunUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports[0].id, 7U);
    EXPECT_TRUE(reports[0].writable);

    // The listen backlog completed the connection already, which is why the writable report could
    // come before this accept.
    const int accepted = ::accept(server, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(reports.size(), 1U) << "no writability reports once told to stop";
    ASSERT_EQ(::send(accepted, "x", 1, 0), 1);
    ASSERT_TRUE(RunUntil([&] { return reports.size() == 2; }));
    EXPECT_TRUE(reports[1].readable);
    // Unwatched from inside the report: the unread byte raises nothing more.
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(reports.size(), 2U);
    ::close(accepted);
    ::close(client);
    ::close(server);
}

}  // namespace
}  // namespace kestrel
