/*
 * Turns a socket failure into a code and a line of text. An errno value is first mapped to its
 * Winsock number, which then selects a fixed text; a Winsock number looks for its text directly.
 * Where the table has no text, both constructors fall back on FromSystem, which needs an errno
 * value, so a Winsock number is mapped backwards first. A code that ends without a text gets a
 * generic line and Known turns false.
 */
#include "console/SocketError.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>

#include "core/Format.h"
#include "core/Win32Error.h"

namespace kestrel {
namespace {

struct TableEntry {
    int code;
    const char* text;
};

// The search is linear, so the order of rows is free. The array size must grow with the rows: too
// small does not compile, too large leaves entries with code 0 and a null text.
constexpr std::array<TableEntry, 50> kTexts = {{
    {6, "Specified event object handle is invalid."},
    {8, "Insufficient memory available."},
    {87, "One or more parameters are invalid."},
    {995, "Overlapped operation aborted."},
    {996, "Overlapped I/O event object not in signaled state."},
    {997, "Overlapped operations will complete later."},
    {10004, "Interrupted function call."},
    {10013, "Permission denied."},
    {10014, "Bad address."},
    {10022, "Invalid argument."},
    {10024, "Too many open files."},
    {10035, "Resource temporarily unavailable."},
    {10036, "Operation now in progress."},
    {10037, "Operation already in progress."},
    {10038, "Socket operation on non-socket."},
    {10039, "Destination address required."},
    {10040, "Message too long."},
    {10041, "Protocol wrong type for socket."},
    {10042, "Bad protocol option."},
    {10043, "Protocol not supported."},
    {10044, "Socket type not supported."},
    {10045, "Operation not supported."},
    {10046, "Protocol family not supported."},
    {10047, "Address family not supported by protocol family."},
    {10048, "Address already in use."},
    {10049, "Cannot assign requested address."},
    {10050, "Network is down."},
    {10051, "Network is unreachable."},
    {10052, "Network dropped connection on reset."},
    {10053, "Software caused connection abort."},
    {10054, "Connection reset by peer."},
    {10055, "No buffer space available."},
    {10056, "Socket is already connected."},
    {10057, "Socket is not connected."},
    {10058, "Cannot send after socket shutdown."},
    {10060, "Connection timed out."},
    {10061, "Connection refused."},
    {10064, "Host is down."},
    {10065, "No route to host."},
    {10067, "Too many processes."},
    {10091, "Network subsystem is unavailable."},
    {10092, "WINSOCK.DLL version out of range."},
    {10093, "Successful WSAStartup not yet performed."},
    {10101, "Graceful shutdown in progress."},
    {10107, "System call failure."},
    {10109, "Class type not found."},
    {11001, "Host not found."},
    {11002, "Non-authoritative host not found."},
    {11003, "This is a non-recoverable error."},
    {11004, "Valid name, no data record of requested type."},
}};

// One row serves both directions of the mapping. No number may appear twice in either column: the
// searches stop at the first match, and a value mapped there and back would no longer return to
// itself.
struct NumberPair {
    int errnoValue;
    int winsock;
};

// Linux errno values and the Winsock numbers of the same failures. EWOULDBLOCK equals EAGAIN
// and ENOTSUP equals EOPNOTSUPP on Linux, so each has one row.
constexpr std::array<NumberPair, 41> kErrnoToWinsock = {{
    {EINTR, 10004},           {EBADF, 10009},        {EACCES, 10013},
    {EFAULT, 10014},          {EINVAL, 10022},       {EMFILE, 10024},
    {EAGAIN, 10035},          {EINPROGRESS, 10036},  {EALREADY, 10037},
    {ENOTSOCK, 10038},        {EDESTADDRREQ, 10039}, {EMSGSIZE, 10040},
    {EPROTOTYPE, 10041},      {ENOPROTOOPT, 10042},  {EPROTONOSUPPORT, 10043},
    {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},   {EPFNOSUPPORT, 10046},
    {EAFNOSUPPORT, 10047},    {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049},
    {ENETDOWN, 10050},        {ENETUNREACH, 10051},  {ENETRESET, 10052},
    {ECONNABORTED, 10053},    {ECONNRESET, 10054},   {ENOBUFS, 10055},
    {EISCONN, 10056},         {ENOTCONN, 10057},     {ESHUTDOWN, 10058},
    {ETOOMANYREFS, 10059},    {ETIMEDOUT, 10060},    {ECONNREFUSED, 10061},
    {ELOOP, 10062},           {ENAMETOOLONG, 10063}, {EHOSTDOWN, 10064},
    {EHOSTUNREACH, 10065},    {ENOTEMPTY, 10066},    {EUSERS, 10068},
    {EDQUOT, 10069},          {ESTALE, 10070},
}};

// Returns null for a number without a row, which callers take as the sign to ask the system
// instead. EBADF, for example, maps to 10009, which has no text here.
const char* TableText(int code) {
    const auto* entry = std::find_if(std::begin(kTexts), std::end(kTexts),
                                     [code](const TableEntry& e) { return e.code == code; });
    return entry == std::end(kTexts) ? nullptr : entry->text;
}

}  // namespace

// 0 can stand for "no counterpart" because no row uses it as a Winsock number.
int WinsockNumberFromErrno(int errnoValue) {
    const auto* pair =
        std::find_if(std::begin(kErrnoToWinsock), std::end(kErrnoToWinsock),
                     [errnoValue](const NumberPair& p) { return p.errnoValue == errnoValue; });
    return pair == std::end(kErrnoToWinsock) ? 0 : pair->winsock;
}

// Some numbers have a text but no errno value, such as 10067, so 0 from here does not mean that
// the number is unknown to the table above.
int ErrnoFromWinsockNumber(int winsockNumber) {
    const auto* pair =
        std::find_if(std::begin(kErrnoToWinsock), std::end(kErrnoToWinsock),
                     [winsockNumber](const NumberPair& p) { return p.winsock == winsockNumber; });
    return pair == std::end(kErrnoToWinsock) ? 0 : pair->errnoValue;
}

// There are three outcomes. ECONNREFUSED becomes 10061 with the table's text. EBADF becomes 10009
// but takes the system's text, since the table has none. ENOENT has no Winsock number, so both its
// code and its text stay the system's.
CSocketError::CSocketError(ErrnoValue error) : m_nCode(error.value) {
    const int winsock = WinsockNumberFromErrno(error.value);
    if (winsock != 0) {
        m_nCode = winsock;
        if (const char* text = TableText(winsock)) {
            m_strText = text;
            return;
        }
    }
    FromSystem(error.value);
}

// The code stays the number given, wherever the text comes from: 10009 finds no table text, maps
// back to EBADF and gets the system's words, while Code still returns 10009.
CSocketError::CSocketError(WinsockNumber error) : m_nCode(error.value) {
    if (const char* text = TableText(error.value)) {
        m_strText = text;
        return;
    }
    // A Winsock number outside the table gets the system's text for the same failure.
    const int errnoValue = ErrnoFromWinsockNumber(error.value);
    if (errnoValue != 0) {
        FromSystem(errnoValue);
        return;
    }
    m_bKnown = false;
    m_strText = StrFormat("Unknown Windows socket error %d", m_nCode);
}

// Expects m_nCode to be set already, because the fallback line prints it. That code may be a
// Winsock number while the argument is the errno value the system is asked about.
void CSocketError::FromSystem(int errnoValue) {
    const CWin32Error system(errnoValue);
    if (system.Valid()) {
        m_strText = system.Text();
        return;
    }
    m_bKnown = false;
    m_strText = StrFormat("Unknown Windows socket error %d", m_nCode);
}

}  // namespace kestrel
