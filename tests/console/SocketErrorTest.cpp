/*
 * Tests the translation between errno values and Winsock numbers, and the texts shown for both.
 * CSocketError takes either a WinsockNumber or an ErrnoValue, and the type decides how the number
 * is read, since the two ranges overlap. Texts come first from the program's table, then from the
 * system, and last from a fallback naming the number. The table is checked row by row against the
 * separate fixture, and one real refused connection runs the whole path.
 */
#include "console/SocketError.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>

#include "tests/console/SocketErrorFixture.h"

namespace kestrel {
namespace {

TEST(SocketError, ErrnoMapsToTheWinsockNumberOfTheSameFailure) {
    struct Case {
        int errnoValue;
        int winsock;
    };
    // Expected 0 means that no Winsock number exists, which also holds for 0 itself and for
    // negative input.
    const Case cases[] = {
        {EAGAIN, 10035},
        {EWOULDBLOCK, 10035},
        {EINPROGRESS, 10036},
        {ETIMEDOUT, 10060},
        {ECONNREFUSED, 10061},
        {ECONNRESET, 10054},
        {EADDRINUSE, 10048},
        {EINTR, 10004},
        {EACCES, 10013},
        {EINVAL, 10022},
        {EMSGSIZE, 10040},
        {ENOTCONN, 10057},
        {EHOSTUNREACH, 10065},
        {ENETUNREACH, 10051},
        {ENOBUFS, 10055},
        {ESHUTDOWN, 10058},
        {ENOTSUP, 10045},
        {ETOOMANYREFS, 10059},
        // No Winsock number: the system's own text is used.
        {ENOENT, 0},
        {EPIPE, 0},
        {ENOMEM, 0},
        {0, 0},
        {-5, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WinsockNumberFromErrno(c.errnoValue), c.winsock) << c.errnoValue;
        // On Linux EWOULDBLOCK is another name for EAGAIN and ENOTSUP for EOPNOTSUPP, so the way
        // back is not checked under these names.
        if (c.winsock != 0 && c.errnoValue != EWOULDBLOCK && c.errnoValue != ENOTSUP) {
            EXPECT_EQ(ErrnoFromWinsockNumber(c.winsock), c.errnoValue) << c.winsock;
        }
    }
    EXPECT_EQ(ErrnoFromWinsockNumber(10067), 0);  // Linux has no process limit error
    EXPECT_EQ(ErrnoFromWinsockNumber(6), 0);
}

TEST(SocketError, WinsockNumbersReadTheTableThenTheSystem) {
    struct Case {
        int code;
        bool known;
        std::string text;
    };
    // 10059 and 10009 have no row in the table but do map to an errno, so they count as known and
    // take the system's wording, without the table's full stop. Only a number that fails both ways
    // gets the fallback text.
    const Case cases[] = {
        {10060, true, "Connection timed out."},
        {10035, true, "Resource temporarily unavailable."},
        {6, true, "Specified event object handle is invalid."},
        {11004, true, "Valid name, no data record of requested type."},
        // Outside the table: the system's text for the same failure.
        {10059, true, std::strerror(ETOOMANYREFS)},
        {10009, true, std::strerror(EBADF)},
        {12345, false, "Unknown Windows socket error 12345"},
        {-7, false, "Unknown Windows socket error -7"},
    };
    for (const Case& c : cases) {
        const CSocketError error(WinsockNumber{c.code});
        EXPECT_EQ(error.Code(), c.code);
        EXPECT_EQ(error.Known(), c.known) << c.code;
        EXPECT_EQ(error.Text(), c.text) << c.code;
    }
}

TEST(SocketError, EveryRowOfTheTableReadsAsUsersSeeIt) {
    std::istringstream rows(testing::kSocketErrorRows);
    int count = 0;
    for (std::string line; std::getline(rows, line);) {
        // The raw string begins with a line break, so the first line read is empty.
        if (line.empty()) {
            continue;
        }
        // Only the first blank separates: "87 One or more..." splits into 87 and the whole rest of
        // the line.
        const std::size_t blank = line.find(' ');
        const int code = std::stoi(line.substr(0, blank));
        const CSocketError error(WinsockNumber{code});
        EXPECT_TRUE(error.Known()) << code;
        EXPECT_EQ(error.Text(), line.substr(blank + 1)) << code;
        ++count;
    }
    // Without the count, an empty or shortened fixture would pass unnoticed.
    EXPECT_EQ(count, 50);
}

TEST(SocketError, ErrnoValuesNeverPickATableEntryBySharingItsNumber) {
    struct Case {
        int errnoValue;
        int code;
        bool known;
        std::string text;
    };
    // A mapped errno reports its Winsock number as the code, while an unmapped one such as EPIPE
    // keeps its own value. 99999 is unknown to the system too and ends in the fallback text.
    const Case cases[] = {
        {ETIMEDOUT, 10060, true, "Connection timed out."},
        {EWOULDBLOCK, 10035, true, "Resource temporarily unavailable."},
        {ECONNRESET, 10054, true, "Connection reset by peer."},
        // errno 6, 8 and 87 share numbers with table entries but mean other things.
        {6, 6, true, std::strerror(6)},
        {8, 8, true, std::strerror(8)},
        {87, WinsockNumberFromErrno(87), true, std::strerror(87)},
        // Mapped, but outside the table: the system's text, code in Winsock numbers.
        {EBADF, 10009, true, std::strerror(EBADF)},
        {EPIPE, EPIPE, true, std::strerror(EPIPE)},
        {99999, 99999, false, "Unknown Windows socket error 99999"},
    };
    for (const Case& c : cases) {
        const CSocketError error(ErrnoValue{c.errnoValue});
        EXPECT_EQ(error.Code(), c.code) << c.errnoValue;
        EXPECT_EQ(error.Known(), c.known) << c.errnoValue;
        EXPECT_EQ(error.Text(), c.text) << c.errnoValue;
    }
    EXPECT_NE(CSocketError(ErrnoValue{87}).Text(), "One or more parameters are invalid.");
}

TEST(SocketError, ARefusedConnectionOnLoopbackReadsAsRefused) {
    // Find a port nobody listens on: bind, note the port, close.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(probe, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0, so the kernel picks a free one. getsockname writes it into the same
    // address, which the connect below then uses.
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    close(probe);

    const int client = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(client, 0);
    ASSERT_NE(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // errno must be read before close(), which may overwrite it.
    const CSocketError error(ErrnoValue{errno});
    close(client);
    EXPECT_EQ(error.Code(), 10061);
    EXPECT_EQ(error.Text(), "Connection refused.");
}

}  // namespace
}  // namespace kestrel
