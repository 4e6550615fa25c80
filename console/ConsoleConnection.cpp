/*
 * Runs one TCP control connection as a state machine on timer ticks and socket events. Connect
 * checks the ports and cycles the UDP listener, then BeginOpen and FinishOpen start a non-blocking
 * connect; OnSocketReady later sees its outcome and from then on passes data to OnRead. m_step
 * tells which wait is under way, m_bConnecting that the request is unanswered, m_bConnected that
 * there is something to close, and m_bLinkOpen that the link really works. Teardown goes through
 * ReleaseSocket, except in the destructor. Error boxes let events in, so state is settled before
 * one is shown.
 */
#include "console/ConsoleConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>

#include "console/ConsoleText.h"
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

// The flag is atomic because the listener's side changes it while the steps here poll it. The
// acquire load pairs with a release store, such as the one in AdvanceStep.
bool Listening() {
    return g_bUdpListening.load(std::memory_order_acquire);
}

}  // namespace

// Leaves port untouched on failure, so a caller's earlier value survives. For " 8080 " the two
// loops shrink the range to the four digits, which build up as 8, 80, 808, 8080.
bool ParsePortText(const std::string& text, int& port) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    // The cast matters: std::isspace and std::isdigit are undefined for negative values, which a
    // plain char above 127 can have.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])) != 0) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0) {
        --end;
    }
    // Five characters at most keep the value at or below 99999, so the sum below cannot overflow
    // an int. Leading zeros count too: "00080" gives 80, while "000080" is refused.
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
                                       ISampleSink* dataMain,
                                       std::shared_ptr<IHostResolver> resolver)
    : m_ui(ui),
      m_events(events),
      m_comms(comms),
      m_listener(listener),
      m_pDataMain(dataMain),
      m_lookup(resolver != nullptr ? std::move(resolver)
                                   : std::make_shared<CSystemHostResolver>()) {}

// Touches only the event source and the socket. Going through Disconnect would also log and call
// back into the user interface while this object is being destroyed.
CConsoleConnection::~CConsoleConnection() {
    if (m_socket != nullptr) {
        m_events.Unwatch(m_socket->Id());
        m_socket->ShutdownBoth();
    }
}

void CConsoleConnection::LoadAutoConnect() {
    m_bAutoConnect = Options::Get(Options::kMainAutoConnect);
}

// The pending mark stays set until Connect or CancelAutoConnect clears it, so one start-up
// confirms the dialog by itself at most once.
bool CConsoleConnection::BeginAutoConnect() {
    if (m_bAutoConnect) {
        m_bAutoConnectPending = true;
    }
    return m_bAutoConnect;
}

// Writes the option through at once. When a failed attempt turns auto-connect off, the next
// program start therefore does not try again by itself.
void CConsoleConnection::SetAutoConnect(bool on) {
    m_bAutoConnect = on;
    Options::Set(Options::kMainAutoConnect, on);
}

void CConsoleConnection::Connect(const ConsoleConnectSettings& settings) {
    if (IsBusy()) {
        return;  // Connect is disabled while a Connect or Close goes through its steps
    }
    m_bAutoConnectPending = false;
    m_strAddress = settings.address;
    m_strTcpPort = settings.tcpPort;
    m_strUdpPort = settings.udpPort;
    m_strPassword = settings.password;
    m_bConnected = false;
    // Stored before the ports are checked; the invalid-port branch below sets it back to off.
    SetAutoConnect(settings.autoConnect);

    // Both ports are checked before any socket is opened.
    int tcpPort = 0;
    // The UDP port goes straight into m_nUdpPort for StartListener. The TCP port is only tested
    // here and is parsed again from its text when the socket is opened. If both are bad, the UDP
    // port is the one reported, because the TCP text is then not looked at.
    const bool udpValid = ParsePortText(m_strUdpPort, m_nUdpPort);
    if (!udpValid || !ParsePortText(m_strTcpPort, tcpPort)) {
        const std::string text =
            StrFormat("Invalid %s port \"%s\" - a port is a number from 1 to 65535",
                      udpValid ? "TCP" : "UDP", (udpValid ? m_strTcpPort : m_strUdpPort).c_str());
        GetLogfile().WriteText(kConnectionSource, text);
        SetAutoConnect(false);
        m_ui.ShowErrorBox(text, kConnectionCaption);
        return;
    }

    // A listener still running holds its earlier port, so it has to stop before it can start on
    // the new one. StartListener then follows from AdvanceStep instead of from here.
    if (Listening()) {
        m_listener.StopListening();
        EnterStep(Step::kStoppingListener, kListenerWait);
        return;
    }
    StartListener();
}

void CConsoleConnection::StartListener() {
    // Keep-alive ticks from an earlier connection end here; OnConnectComplete starts them again
    // once the new link is open.
    m_ui.StopTimer(kKeepAliveTimer);
    GetLogfile().Write("UDP Listener", "Starting port %s", m_strUdpPort.c_str());
    BlankLine();
    m_listener.StartListening(m_nUdpPort);
    EnterStep(Step::kStartingListener, kListenerWait);
}

// Looks at the new step at once instead of waiting for the first tick, so a condition already met
// costs no 10 ms. This means one call can run through several steps, nested, and the step may
// already be over when it returns. Callers therefore do nothing after it.
void CConsoleConnection::EnterStep(Step step, std::chrono::milliseconds bound) {
    const bool ticking = m_step != Step::kIdle;
    m_step = step;
    m_stepDeadline = std::chrono::steady_clock::now() + bound;
    // The tick timer runs on from one step to the next and is started only when leaving kIdle.
    if (!ticking) {
        m_ui.StartTimer(kStepTimer, kStepTickMs);
    }
    AdvanceStep();
}

void CConsoleConnection::EndSteps() {
    if (m_step != Step::kIdle) {
        m_step = Step::kIdle;
        m_ui.StopTimer(kStepTimer);
    }
}

// Uses the steady clock, so setting the system time neither shortens nor stretches a bound.
bool CConsoleConnection::StepTimedOut() const {
    return std::chrono::steady_clock::now() >= m_stepDeadline;
}

void CConsoleConnection::OnTimer(unsigned id) {
    if (id == kKeepAliveTimer) {
        OnKeepAliveTimer();
    } else if (id == kStepTimer) {
        AdvanceStep();
    } else if (id == kConnectTimer) {
        OnConnectTimer();
    }
}

// One look at what the current step waits for; moves on when it has come or the bound is past.
void CConsoleConnection::AdvanceStep() {
    switch (m_step) {
        case Step::kIdle:
            m_ui.StopTimer(kStepTimer);  // a tick that was already on its way
            break;
        case Step::kStoppingListener:
            if (!Listening() || StepTimedOut()) {
                // After a timeout the flag may still be true from the old listener. The next step
                // waits for the same flag to become true, so without this reset it would take the
                // old listener for the new one and go on at once.
                g_bUdpListening.store(false, std::memory_order_release);
                StartListener();
            }
            break;
        case Step::kStartingListener:
            if (Listening()) {
                BeginOpen();
            } else if (StepTimedOut()) {
                // Back to idle before the box, so ticks arriving while it is open find no step to
                // repeat. m_bConnected is still false, which makes Connect available again.
                EndSteps();
                m_ui.ShowErrorBox("Failed to start UDP listener, see logfile", "Start");
            }
            break;
        case Step::kResolving:
            // An empty optional means the lookup is still running, and the step stays as it is
            // until a later tick or the deadline.
            if (std::optional<HostAnswer> answer = m_lookup.TakeAnswer()) {
                OnOpened(answer->found
                             ? FinishOpen(answer->address)
                             : OpenOutcome{false,
                                           StrFormat("Error getting host info for \"%s\" - %s",
                                                     m_strAddress.c_str(), answer->error.c_str())});
            } else if (StepTimedOut()) {
                m_lookup.Abandon();  // a late answer is dropped
                OnOpened({false, StrFormat("Error getting host info for \"%s\" - no answer "
                                           "within 5 seconds",
                                           m_strAddress.c_str())});
            }
            break;
        case Step::kClosing:
            // A sender that is not running will never empty its queue, so waiting for the full
            // 5000 ms would gain nothing.
            if (m_comms.GetQueueLength() == 0 || !m_comms.IsRunning() || StepTimedOut()) {
                FinishClose();
            }
            break;
    }
}

// Ends Connect's steps: on success the frame's FFT size goes to Data Main and "Start" is
// queued; a failure turns auto-connect off and is logged and shown. The steps end before the
// box: the box lets the frame's events in, and a step run under it would start over.
void CConsoleConnection::OnOpened(const OpenOutcome& outcome) {
    EndSteps();
    // True as soon as the request is under way, before the console has answered. That enables
    // Close, which can then cancel the attempt.
    m_bConnected = outcome.opened;
    if (!outcome.opened) {
        SetAutoConnect(false);
        // An empty text means FinishOpen has already logged the failure and no box is wanted.
        if (!outcome.errorBox.empty()) {
            GetLogfile().WriteText(kConnectionSource, outcome.errorBox);
            m_ui.ShowErrorBox(outcome.errorBox, kConnectionCaption);
        }
        return;
    }
    if (m_pDataMain != nullptr) {
        const auto [size, overlap] = m_ui.CurrentFft();
        m_pDataMain->PostFftSize(size, overlap);
    }
    // The request is still unanswered at this point, so Send puts this "Start" in m_held. It
    // leaves when OnConnectComplete empties that list.
    QueueStart(true);
}

// Builds "Start", logs it with the password masked, and queues it.
void CConsoleConnection::QueueStart(bool blankLineAfter) {
    // The time is taken once, so the text sent and the masked text in the log carry the same
    // creation time.
    const std::tm created = GetXMLHeaderFacts().localTime;
    CConsoleXml command;
    command.SetCreated(created);
    const std::string text = command.Start(m_strUdpPort, m_strPassword);
    GetLogfile().WriteText("Start", StartTextForLog(m_strUdpPort, created));
    if (blankLineAfter) {
        BlankLine();
    }
    Send(text);
    // Starts the count again, so the first ten "Ack" commands after each "Start" are logged.
    m_nAckCount = 0;
}

// Held texts keep their order. Close and the keep-alive call the sender directly, which is right
// only because they do so when no request is pending.
void CConsoleConnection::Send(std::string text) {
    if (m_bConnecting) {
        m_held.push_back(std::move(text));
        return;
    }
    m_comms.Send(std::move(text));
}

void CConsoleConnection::BeginOpen() {
    int port = 0;
    // The result can be ignored: Connect has accepted this text, and nothing else changes it.
    ParsePortText(m_strTcpPort, port);
    GetLogfile().Write(kConnectionSource, "Address ..: %s", m_strAddress.c_str());
    GetLogfile().Write("", "Port .....: %d", port & 0xFFFF);
    BlankLine();

    Disconnect();
    GetLogfile().WriteText(kConnectionSource, "Connecting");
    ReleaseSocket();

    in_addr dotted{};
    // A dotted address needs no lookup and goes on to the connect within the same call. A name
    // takes the kResolving step, and AdvanceStep calls FinishOpen with the answer.
    if (::inet_pton(AF_INET, m_strAddress.c_str(), &dotted) == 1) {
        OnOpened(FinishOpen(dotted.s_addr));
        return;
    }
    m_lookup.Start(m_strAddress);
    EnterStep(Step::kResolving, kLookupWait);
}

CConsoleConnection::OpenOutcome CConsoleConnection::FinishOpen(std::uint32_t address) {
    const std::string& host = m_strAddress;
    int port = 0;
    ParsePortText(m_strTcpPort, port);
    in_addr resolved{};
    // The value is already in network byte order, as inet_pton leaves it, so it must not be
    // swapped again. The port below is in host order and does need htons.
    resolved.s_addr = address;
    m_listener.SetConsoleAddress(resolved.s_addr);

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return {false, StrFormat("Error creating socket - %s",
                                 CSocketError(ErrnoValue{errno}).Text().c_str())};
    }
    // Held only by this local pointer until everything has succeeded. Each early return after this
    // drops it and leaves m_socket null, so no half-opened socket is seen by the other methods.
    auto socket = std::make_shared<CConsoleSocket>(fd);

    CSocketOptions options;
    options.Attach(fd);
    options.SetNoDelay();
    options.SetRecvTimeoutSeconds(kSocketTimeoutSeconds);
    options.SetSendTimeoutSeconds(kSocketTimeoutSeconds);
    // The receive buffer has to be set before connect, because TCP agrees on its window scaling
    // during the handshake.
    options.SetOption(SO_RCVBUF, "SO_RCVBUF", kSocketBufferBytes);
    options.SetOption(SO_SNDBUF, "SO_SNDBUF", kSocketBufferBytes);
    options.SetOption(SO_LINGER, "SO_LINGER", 0);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = resolved;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    // On a non-blocking socket EINPROGRESS is the normal result: the handshake goes on in the
    // background. An immediate success takes the same path, and OnSocketReady then finds no error.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS &&
        errno != EWOULDBLOCK) {
        const CSocketError error(ErrnoValue{errno});
        return {false, StrFormat("Error %d connecting to %s port %u - %s", error.Code(),
                                 host.c_str(), static_cast<unsigned>(port), error.Text().c_str())};
    }
    GetLogfile().Write(kConnectionSource, "Connected to %s:%d", host.c_str(), port);
    BlankLine();

    // Write readiness is watched because that is how a non-blocking connect reports its end. On
    // failure the empty outcome makes OnOpened turn auto-connect off without showing a box.
    if (!m_events.Watch(fd, socket->Id(), true)) {
        GetLogfile().Write(kConnectionSource, "Async select failure: %s",
                           CSocketError(ErrnoValue{errno}).Text().c_str());
        return {};
    }
    m_socket = std::move(socket);
    // A frame left incomplete by the previous connection must not be joined to the first bytes of
    // this one.
    m_reader.Reset();
    m_bConnecting = true;
    m_ui.StartTimer(kConnectTimer, static_cast<unsigned>(kConnectWait.count()));
    return {true, {}};
}

// Returns true once per request. ReleaseSocket relies on this to tell a cancelled or failed
// attempt, whose held commands must go, from the end of a completed connection.
bool CConsoleConnection::EndConnecting() {
    if (!m_bConnecting) {
        return false;
    }
    m_bConnecting = false;
    m_ui.StopTimer(kConnectTimer);
    return true;
}

void CConsoleConnection::ReleaseSocket() {
    if (m_socket == nullptr) {
        return;
    }
    // Unwatching comes first, while the socket and its id still exist. The reset gives up only
    // this object's share: OnRead's local copy, for one, keeps the socket object alive until that
    // call ends.
    m_events.Unwatch(m_socket->Id());
    m_socket->ShutdownBoth();
    m_socket.reset();
    if (EndConnecting() && !m_held.empty()) {
        GetLogfile().Write(kConnectionSource,
                           "%zu command(s) for the console dropped: the connection did not "
                           "complete",
                           m_held.size());
        m_held.clear();
    }
    // Reports a change only if the link was open; an attempt that never completed gives no
    // notification.
    SetLinkOpen(false);
}

void CConsoleConnection::SetLinkOpen(bool open) {
    if (m_bLinkOpen != open) {
        m_bLinkOpen = open;
        m_ui.OnConsoleLinkChanged(open);
    }
}

void CConsoleConnection::Disconnect() {
    if (m_socket == nullptr) {
        return;
    }
    // The status is taken before ReleaseSocket, which clears m_socket.
    const int status = m_socket->ShutdownSend();
    ReleaseSocket();
    GetLogfile().Write(kConnectionSource, "Sending disconnect, status = %d", status);
    BlankLine();
}

void CConsoleConnection::Close() {
    if (!m_bConnected || IsBusy()) {
        return;
    }
    if (m_bConnecting) {
        CloseNow();  // nothing has reached the console, so no "Stop" is owed
        return;
    }
    CConsoleXml command;
    const std::string text = command.Stop();
    GetLogfile().WriteText("Stop", text);
    BlankLine();
    m_comms.Send(text);
    m_comms.Post(TM_DRAIN);           // the queue is empty once "Stop" has been sent
    m_ui.StopTimer(kKeepAliveTimer);  // no "Ack" follows "Stop"
    // With an empty queue this can finish the whole close before Close returns. Otherwise the
    // ticks look again for up to 5000 ms.
    EnterStep(Step::kClosing, kCloseDrainWait);
}

void CConsoleConnection::FinishClose() {
    EndSteps();
    if (m_comms.GetQueueLength() != 0) {
        GetLogfile().Write(kConnectionSource, "\"Stop\" not sent within %lld ms, closing anyway",
                           static_cast<long long>(kCloseDrainWait.count()));
    }
    CloseNow();
}

// For a request still under way, Disconnect also stops the connect timer and drops the held
// commands, by way of ReleaseSocket.
void CConsoleConnection::CloseNow() {
    m_bConnected = false;
    Disconnect();
    m_listener.StopListening();
    m_ui.StopTimer(kKeepAliveTimer);
}

void CConsoleConnection::OnKeepAliveTimer() {
    // OnClose leaves the timer running when the console ends the connection, and those ticks must
    // send nothing.
    if (!m_bLinkOpen) {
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
        // SO_ERROR holds the result of the finished connect: 0 when connected, else the errno
        // value. Readiness alone does not tell, since a refused connection also wakes the socket.
        if (::getsockopt(m_socket->Fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
            error = errno;
        }
        // Left on, the write watch would report readiness again and again with nothing to write.
        m_events.WatchWrite(id, false);  // a connected socket is always writable
        OnConnectComplete(error);
        // After a failure the socket is released. The null check also covers a success whose
        // callbacks closed the connection again. Otherwise control goes on to the read below,
        // because data may have arrived together with the completion.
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
        // Clears m_bConnecting first, so that the QueueStart below reaches the sender instead of
        // going back into m_held.
        EndConnecting();
        // The sender gets the socket only now, so nothing is ever sent on a connection that
        // has not completed; what waited goes first, in order.
        m_comms.SetSocket(m_socket);
        for (std::string& text : m_held) {
            m_comms.Send(std::move(text));
        }
        m_held.clear();
        SetLinkOpen(true);
        // A further "Start", after the one OnOpened queued and the loop above has just passed on.
        QueueStart(false);
        m_ui.StartTimer(kKeepAliveTimer, kKeepAliveMs);
        return;
    }
    const CSocketError error(ErrnoValue{errnoValue});
    const std::string text = StrFormat("Error connecting to %s:%s - %s", m_strAddress.c_str(),
                                       m_strTcpPort.c_str(), error.Text().c_str());
    if (m_socket != nullptr) {
        m_socket->ShutdownSend();
        // Also ends the connect timer and drops the held commands with a log line. All of this is
        // done before the box at the end, which may let the user start a new Connect.
        ReleaseSocket();
        m_bConnected = false;
        GetLogfile().WriteText(kConnectionSource, "Closing...");
        m_listener.StopListening();
    }
    m_ui.ShowErrorBox(text, "Error");
}

// A request the console has not answered in time fails as a refused one would.
void CConsoleConnection::OnConnectTimer() {
    if (!m_bConnecting) {
        m_ui.StopTimer(kConnectTimer);  // a tick that was already on its way
        return;
    }
    OnConnectComplete(ETIMEDOUT);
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
    // This copy keeps the socket object alive through the loop, and lets the check after it tell
    // whether m_socket is still the same one.
    const ConsoleSocketPtr socket = m_socket;
    std::string firstError;
    bool hasError = false;
    bool closed = false;
    std::uint8_t buffer[16384];
    // The bound is tested before each recv. With full buffers that makes 262144 / 16384 = 16
    // reads; after short reads the last one may pass the bound by less than one buffer.
    for (std::size_t total = 0; total < kMaxReadPerEvent;) {
        const ssize_t received = ::recv(socket->Fd(), buffer, sizeof buffer, MSG_DONTWAIT);
        // Zero bytes is TCP's orderly end of stream, not an empty read; having no data shows up as
        // EAGAIN.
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
            // These errors mean the connection is gone, so they end it just as an orderly close
            // does.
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
        // One recv can bring several frames or only part of one. The inner loop takes frames until
        // the reader needs more bytes, and the reader keeps the remainder for the next Append.
        for (auto event = m_reader.Next(message); event != CFrameReader::Event::kNeedMore;
             event = m_reader.Next(message)) {
            if (event == CFrameReader::Event::kLostStep) {
                GetLogfile().WriteText(
                    "Read", "Frame header rejected, skipping to the next frame from the console");
                continue;
            }
            GetLogfile().WriteText("Read", "Message = " + EscapeControlCharacters(message));
            const ConsoleReply reply = ParseConsoleReply(message);
            // Only the first "Error" reply of this event gets a box; later ones are in the log
            // through the line above.
            if (reply.command == "Error" && !hasError) {
                hasError = true;
                firstError = EscapeControlCharacters(reply.message);
            }
        }
    }
    // Reached after the frames received before the close have been handled. An "Error" reply sent
    // just before the console hung up is thus still shown, with the connection already cleaned up
    // behind the box.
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
    // While the box is open, socket events can run OnRead again and lead back here. The flag makes
    // that inner call return instead of stacking a second box.
    m_bErrorBoxOpen = true;
    m_ui.ShowErrorBox(message, "Error");
    m_bErrorBoxOpen = false;
}

}  // namespace kestrel
