#include "console/ConsoleConnection.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <thread>

#include "console/ConsoleXml.h"
#include "console/SocketError.h"
#include "console/SocketOptions.h"
#include "core/Logfile.h"
#include "core/RegistryOptions.h"

namespace kestrel {
namespace {

constexpr const char* kConnectionSource = "Console Connection";
constexpr const char* kConnectionCaption = "Console Connection";
constexpr int kSocketBufferBytes = 1048576;
constexpr int kSocketTimeoutSeconds = 60000;

void BlankLine() {
    GetLogfile().WriteText("", "");
}

bool WaitForListening(bool listening) {
    for (int i = 0; i < CConsoleConnection::kListenerWaitPolls; ++i) {
        if (g_bUdpListening.load(std::memory_order_acquire) == listening) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return g_bUdpListening.load(std::memory_order_acquire) == listening;
}

}  // namespace

bool ParsePortText(const std::string& text, int& port) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])) != 0) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0) {
        --end;
    }
    if (begin == end || end - begin > 5) {
        return false;
    }
    int value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i])) == 0) {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    if (value < 1 || value > 65535) {
        return false;
    }
    port = value;
    return true;
}

CConsoleConnection::CConsoleConnection(IConnectionUi& ui, ISocketEventSource& events,
                                       CCommsThread& comms, CUdpListener& listener,
                                       ISampleSink* dataMain)
    : m_ui(ui), m_events(events), m_comms(comms), m_listener(listener), m_pDataMain(dataMain) {}

CConsoleConnection::~CConsoleConnection() {
    if (m_socket != nullptr) {
        m_events.Unwatch(m_socket->Id());
        m_socket->ShutdownBoth();
    }
}

void CConsoleConnection::LoadAutoConnect() {
    m_bAutoConnect = Options::Get(Options::kMainAutoConnect);
}

bool CConsoleConnection::BeginAutoConnect() {
    if (m_bAutoConnect) {
        m_bAutoConnectPending = true;
    }
    return m_bAutoConnect;
}

void CConsoleConnection::SetAutoConnect(bool on) {
    m_bAutoConnect = on;
    GetRegistryOptions().WriteBool(Options::kMainAutoConnect.name, on);
}

void CConsoleConnection::Connect(const ConsoleConnectSettings& settings) {
    m_bAutoConnectPending = false;
    m_strAddress = settings.address;
    m_strTcpPort = settings.tcpPort;
    m_strUdpPort = settings.udpPort;
    m_strPassword = settings.password;
    m_bConnected = false;
    SetAutoConnect(settings.autoConnect);

    // Both ports are checked before any socket is opened.
    int udpPort = 0;
    int tcpPort = 0;
    const bool udpValid = ParsePortText(m_strUdpPort, udpPort);
    if (!udpValid || !ParsePortText(m_strTcpPort, tcpPort)) {
        const std::string text =
            StrFormat("Invalid %s port \"%s\" - a port is a number from 1 to 65535",
                      udpValid ? "TCP" : "UDP", (udpValid ? m_strTcpPort : m_strUdpPort).c_str());
        GetLogfile().WriteText(kConnectionSource, text);
        SetAutoConnect(false);
        m_ui.ShowErrorBox(text, kConnectionCaption);
        return;
    }

    if (g_bUdpListening.load(std::memory_order_acquire)) {
        m_listener.StopListening();
        WaitForListening(false);
        g_bUdpListening.store(false, std::memory_order_release);
    }
    m_ui.StopTimer(kKeepAliveTimer);
    GetLogfile().Write("UDP Listener", "Starting port %s", m_strUdpPort.c_str());
    BlankLine();
    m_listener.StartListening(udpPort);
    if (!WaitForListening(true)) {
        m_ui.ShowErrorBox("Failed to start UDP listener, see logfile", "Start");
        return;
    }

    m_bConnected = OpenConsoleConnection(m_strAddress, m_strTcpPort);
    if (!m_bConnected) {
        SetAutoConnect(false);
        return;
    }
    if (m_pDataMain != nullptr) {
        const auto [size, overlap] = m_ui.CurrentFft();
        m_pDataMain->PostFftSize(size, overlap);
    }
    QueueStart(true);
}

// Builds "Start", logs it with the password masked, and queues it on the current socket.
void CConsoleConnection::QueueStart(bool blankLineAfter) {
    const std::tm created = GetXMLHeaderFacts().localTime;
    CConsoleXml command;
    command.SetCreated(created);
    const std::string text = command.Start(m_strUdpPort, m_strPassword);
    GetLogfile().WriteText("Start", StartTextForLog(m_strUdpPort, created));
    if (blankLineAfter) {
        BlankLine();
    }
    m_comms.SetSocket(m_socket);
    m_comms.Send(text);
    m_ui.StartTimer(kKeepAliveTimer, kKeepAliveMs);
    m_nAckCount = 0;
}

bool CConsoleConnection::OpenConsoleConnection(const std::string& address,
                                               const std::string& portText) {
    int port = 0;
    ParsePortText(portText, port);
    GetLogfile().Write(kConnectionSource, "Address ..: %s", address.c_str());
    GetLogfile().Write("", "Port .....: %d", port & 0xFFFF);
    BlankLine();

    Disconnect();
    GetLogfile().WriteText(kConnectionSource, "Connecting");
    ReleaseSocket();

    in_addr resolved{};
    if (::inet_pton(AF_INET, address.c_str(), &resolved) != 1) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int result = ::getaddrinfo(address.c_str(), nullptr, &hints, &found);
        if (result != 0 || found == nullptr) {
            const std::string reason = result == EAI_SYSTEM ? CSocketError(ErrnoValue{errno}).Text()
                                                            : gai_strerror(result);
            const std::string text = StrFormat("Error getting host info for \"%s\" - %s",
                                               address.c_str(), reason.c_str());
            GetLogfile().WriteText(kConnectionSource, text);
            m_ui.ShowErrorBox(text, kConnectionCaption);
            return false;
        }
        resolved = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
        ::freeaddrinfo(found);
    }
    m_listener.SetConsoleAddress(resolved.s_addr);

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        const std::string text =
            StrFormat("Error creating socket - %s", CSocketError(ErrnoValue{errno}).Text().c_str());
        GetLogfile().WriteText(kConnectionSource, text);
        m_ui.ShowErrorBox(text, kConnectionCaption);
        return false;
    }
    auto socket = std::make_shared<CConsoleSocket>(fd);

    CSocketOptions options;
    options.Attach(fd);
    options.SetNoDelay();
    options.SetRecvTimeoutSeconds(kSocketTimeoutSeconds);
    options.SetSendTimeoutSeconds(kSocketTimeoutSeconds);
    options.SetOption(SO_RCVBUF, "SO_RCVBUF", kSocketBufferBytes);
    options.SetOption(SO_SNDBUF, "SO_SNDBUF", kSocketBufferBytes);
    options.SetOption(SO_LINGER, "SO_LINGER", 0);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = resolved;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS &&
        errno != EWOULDBLOCK) {
        const CSocketError error(ErrnoValue{errno});
        const std::string text =
            StrFormat("Error %d connecting to %s port %u - %s", error.Code(), address.c_str(),
                      static_cast<unsigned>(port), error.Text().c_str());
        GetLogfile().WriteText(kConnectionSource, text);
        m_ui.ShowErrorBox(text, kConnectionCaption);
        return false;
    }
    GetLogfile().Write(kConnectionSource, "Connected to %s:%d", address.c_str(), port);
    BlankLine();

    if (!m_events.Watch(fd, socket->Id(), true)) {
        GetLogfile().Write(kConnectionSource, "Async select failure: %s",
                           CSocketError(ErrnoValue{errno}).Text().c_str());
        return false;
    }
    m_socket = std::move(socket);
    m_reader.Reset();
    m_bConnecting = true;
    return true;
}

void CConsoleConnection::ReleaseSocket() {
    if (m_socket == nullptr) {
        return;
    }
    m_events.Unwatch(m_socket->Id());
    m_socket->ShutdownBoth();
    m_socket.reset();
    m_bConnecting = false;
}

void CConsoleConnection::Disconnect() {
    if (m_socket == nullptr) {
        return;
    }
    const int status = m_socket->ShutdownSend();
    ReleaseSocket();
    GetLogfile().Write(kConnectionSource, "Sending disconnect, status = %d", status);
    BlankLine();
}

void CConsoleConnection::Close() {
    CConsoleXml command;
    const std::string text = command.Stop();
    GetLogfile().WriteText("Stop", text);
    BlankLine();
    m_comms.Send(text);
    if (!m_comms.WaitQueueEmpty(kCloseDrainMs)) {
        GetLogfile().Write(kConnectionSource, "\"Stop\" not sent within %u ms, closing anyway",
                           kCloseDrainMs);
    }
    m_bConnected = false;
    Disconnect();
    m_listener.StopListening();
    m_ui.StopTimer(kKeepAliveTimer);
}

void CConsoleConnection::OnKeepAliveTimer() {
    if (!m_bConnected) {
        return;
    }
    CConsoleXml command;
    const std::string text = command.Ack();
    if (m_nAckCount < kLoggedAcks) {
        GetLogfile().WriteText("Ack", text);
    }
    ++m_nAckCount;
    m_comms.Send(text);
}

void CConsoleConnection::OnSocketReady(std::uint64_t id, bool readable, bool writable) {
    if (m_socket == nullptr || id != m_socket->Id()) {
        return;  // an event of a socket that is gone
    }
    if (m_bConnecting) {
        if (!readable && !writable) {
            return;
        }
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(m_socket->Fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
            error = errno;
        }
        m_bConnecting = false;
        m_events.WatchWrite(id, false);  // a connected socket is always writable
        OnConnectComplete(error);
        if (error != 0 || m_socket == nullptr) {
            return;
        }
    }
    if (readable) {
        OnRead();
    }
}

void CConsoleConnection::OnConnectComplete(int errnoValue) {
    if (errnoValue == 0) {
        QueueStart(false);
        return;
    }
    const CSocketError error(ErrnoValue{errnoValue});
    const std::string text = StrFormat("Error connecting to %s:%s - %s", m_strAddress.c_str(),
                                       m_strTcpPort.c_str(), error.Text().c_str());
    if (m_socket != nullptr) {
        m_socket->ShutdownSend();
        ReleaseSocket();
        m_bConnected = false;
        GetLogfile().WriteText(kConnectionSource, "Closing...");
        m_listener.StopListening();
    }
    m_ui.ShowErrorBox(text, "Error");
}

void CConsoleConnection::OnClose() {
    if (m_socket == nullptr) {
        return;
    }
    m_socket->ShutdownSend();
    ReleaseSocket();
    m_listener.StopListening();
    m_bConnected = false;
    GetLogfile().WriteText(kConnectionSource, "Closing...");
}

// Reads what the socket holds, a bounded amount per event (the event comes again while data
// remains), and acts on every complete frame. Never waits. Nothing in the loop reaches the user
// interface (log lines are posted), so no event can come in the middle of it; the box, which
// lets events in, is shown after it.
void CConsoleConnection::OnRead() {
    const ConsoleSocketPtr socket = m_socket;
    std::string firstError;
    bool hasError = false;
    bool closed = false;
    std::uint8_t buffer[16384];
    for (std::size_t total = 0; total < kMaxReadPerEvent;) {
        const ssize_t received = ::recv(socket->Fd(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (received == 0) {
            closed = true;
            break;
        }
        if (received < 0) {
            const int error = errno;
            if (error == EINTR) {
                continue;
            }
            if (error == EAGAIN || error == EWOULDBLOCK || error == ENOTSOCK || error == EBADF) {
                break;
            }
            if (error == ECONNRESET || error == ECONNABORTED || error == ETIMEDOUT ||
                error == EPIPE) {
                closed = true;
                break;
            }
            const CSocketError text(ErrnoValue{error});
            GetLogfile().Write("Read", "Async read failure: read = %zu of %zu, %d = %s",
                               m_reader.ReceivedOfCurrent(), m_reader.WantedOfCurrent(),
                               text.Code(), text.Text().c_str());
            break;
        }
        total += static_cast<std::size_t>(received);
        m_reader.Append(buffer, static_cast<std::size_t>(received));
        std::string message;
        for (auto event = m_reader.Next(message); event != CFrameReader::Event::kNeedMore;
             event = m_reader.Next(message)) {
            if (event == CFrameReader::Event::kLostStep) {
                GetLogfile().WriteText(
                    "Read", "Frame header rejected, skipping to the next frame from the console");
                continue;
            }
            GetLogfile().WriteText("Read", "Message = " + message);
            const ConsoleReply reply = ParseConsoleReply(message);
            if (reply.command == "Error" && !hasError) {
                hasError = true;
                firstError = reply.message;
            }
        }
    }
    if (closed && socket == m_socket) {
        OnClose();
    }
    if (hasError) {
        ShowReplyError(firstError);
    }
}

void CConsoleConnection::ShowReplyError(const std::string& message) {
    if (m_bErrorBoxOpen) {
        return;  // one box at a time; the message is in the log
    }
    m_bErrorBoxOpen = true;
    m_ui.ShowErrorBox(message, "Error");
    m_bErrorBoxOpen = false;
}

}  // namespace kestrel
