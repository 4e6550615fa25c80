/*
 * Turns queued command texts into framed UTF-16 messages on the worker's own thread and puts them
 * on the console's socket. A text goes from Send through the message queue to Process, which
 * builds header and body and hands both to one gathered send. The socket is shared with the thread
 * that sets it, so m_lock guards it. The main window gets one status message per text, sent or
 * not.
 */
#include "console/CommsThread.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <chrono>

#include "console/ConsoleFrame.h"
#include "console/SocketError.h"
#include "core/AppState.h"
#include "core/RegisteredMessages.h"

namespace kestrel {

// Stopping is not left to the base destructor: by then m_lock, m_socket and this class's Process
// are already gone.
CCommsThread::~CCommsThread() {
    Stop();
}

// The socket is picked when a text is sent, not when it is queued, so texts still waiting go to
// the new one.
void CCommsThread::SetSocket(ConsoleSocketPtr socket) {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_socket = std::move(socket);
}

void CCommsThread::Send(std::string text) {
    PostString(TM_SEND_TEXT, std::move(text));
}

void CCommsThread::Process(CThreadMsg& item) {
    if (item.type == TM_SEND_TEXT) {
        SendFramed(item.s1);
    }
}

void CCommsThread::SendFramed(const std::string& text) {
    ConsoleSocketPtr socket;
    {
        // Held only for the copy, so SetSocket never waits for a slow send.
        const std::lock_guard<std::mutex> guard(m_lock);
        socket = m_socket;
    }
    const std::string body = Utf8ToUtf16Le(text);
    // The length in the header counts the header's own bytes too.
    const ConsoleFrameHeader header =
        BuildFrameHeader(static_cast<std::uint32_t>(kFrameHeaderBytes + body.size()));
    bool sent = false;
    // Tested before the socket, so an oversized text reports its size even when there is no
    // connection.
    if (body.size() + kFrameHeaderBytes > kMaxFrameBytes) {
        Log("", "Async send failure, socket = %d: %s", socket ? socket->Fd() : -1,
            CSocketError(WinsockNumber{10040}).Text().c_str());
    } else if (socket == nullptr) {
        Log("", "Async send failure, socket = %d: %s", -1,
            CSocketError(WinsockNumber{10038}).Text().c_str());
    } else {
        sent = SendAll(*socket, std::string(header.begin(), header.end()), body);
    }
    PostToMainWindow({.id = RegMsgZUZ::nMsgCommsStatus, .lParam = sent ? 1 : 0});
}

// One gathered send of header and text. A frame is never left half-written: once part of it
// is out, the rest follows as room appears; if it cannot within the bound, the connection is
// shut down, which the UI thread sees as the console closing.
bool CCommsThread::SendAll(CConsoleSocket& socket, const std::string& header,
                           const std::string& body) {
    // sendmsg takes non-const pointers but never writes through them.
    const iovec parts[2] = {{const_cast<char*>(header.data()), header.size()},
                            {const_cast<char*>(body.data()), body.size()}};
    const std::size_t total = header.size() + body.size();
    std::size_t done = 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_nFrameCompletionMs.load());
    while (done < total) {
        msghdr message{};
        iovec rest[2];
        int count = 0;
        // Skips what is already out. With a header of 8 bytes, a body of 100 and done at 50, the
        // header is passed over, offset becomes 42 and the body's last 58 bytes remain.
        std::size_t offset = done;
        for (const iovec& part : parts) {
            if (offset >= part.iov_len) {
                offset -= part.iov_len;
                continue;
            }
            rest[count].iov_base = static_cast<char*>(part.iov_base) + offset;
            rest[count].iov_len = part.iov_len - offset;
            offset = 0;
            ++count;
        }
        message.msg_iov = rest;
        message.msg_iovlen = static_cast<std::size_t>(count);
        // MSG_DONTWAIT returns EAGAIN instead of blocking when the buffer is full; MSG_NOSIGNAL
        // turns a broken connection into an error instead of SIGPIPE.
        const ssize_t result = ::sendmsg(socket.Fd(), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (result > 0) {
            done += static_cast<std::size_t>(result);
            continue;
        }
        const int error = errno;
        if (result < 0 && error == EINTR) {
            continue;
        }
        // Nothing is out yet, so the stream still stands at a frame boundary: the text is given up
        // at once, even for a full buffer, and the connection stays usable.
        if (done == 0) {
            Log("", "Async send failure, socket = %d: %s", socket.Fd(),
                CSocketError(ErrnoValue{error}).Text().c_str());
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The deadline counts from the start of the frame and is not extended by progress. What
        // poll returns does not matter, as the next sendmsg shows the socket's state.
        if ((error == EAGAIN || error == EWOULDBLOCK) && left.count() > 0) {
            pollfd entry{socket.Fd(), POLLOUT, 0};
            ::poll(&entry, 1, static_cast<int>(left.count()));
            continue;
        }
        Log("", "Async send failure after %zu of %zu bytes, socket = %d: %s", done, total,
            socket.Fd(), CSocketError(ErrnoValue{error}).Text().c_str());
        // Without this the console would take the next frame's bytes for the rest of this one.
        socket.ShutdownBoth();
        return false;
    }
    return true;
}

}  // namespace kestrel
