/*
 * Receives the console's datagrams over UDP, passes them to the stream decoder and forwards its
 * results to the main window and the sample sink. StartListening and StopListening only post
 * messages; Process acts on them. Open binds the socket and runs the first ReceiveLoop pass, and
 * each pass that may go on posts the next, so that other messages get a turn in between. The
 * listening flag ends a running pass, while the generation number makes passes left over from an
 * earlier start do nothing.
 */
#include "console/UdpListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "console/SocketError.h"
#include "console/SocketOptions.h"
#include "core/AppState.h"
#include "core/RegisteredMessages.h"

namespace kestrel {

// Set by Open once the socket is bound; cleared by StopListening, Open and Close. ReceiveLoop
// tests it on every turn.
std::atomic<bool> g_bUdpListening{false};

namespace {

constexpr const char* kSource = "UDP Listener";
constexpr int kErrorPauseMs = 1000;

bool IsListening() {
    return g_bUdpListening.load(std::memory_order_acquire);
}

// Takes the address in network byte order, as Datagram::from holds it, so no conversion is needed.
std::string AddressText(std::uint32_t address) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr in{};
    in.s_addr = address;
    inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

}  // namespace

CUdpListener::CUdpListener() : m_stream(*this, this) {}

CUdpListener::~CUdpListener() {
    // The thread must be gone before the socket and the stream go.
    Stop();
}

// Either pointer may be null: OnBlock and OnStreamReport check before use. Neither is owned, so
// both must outlive the listening.
void CUdpListener::SetDataMain(ISampleSink* dataMain, std::atomic<std::uint32_t>* sampleRate) {
    m_pDataMain = dataMain;
    m_pSampleRate = sampleRate;
}

void CUdpListener::StartListening(int port) {
    PostValue(TM_UDP_START, port);
}

void CUdpListener::StopListening() {
    // Clearing the flag before posting lets a running pass end at its next turn; the posted
    // message then closes the socket.
    g_bUdpListening.store(false, std::memory_order_release);
    Post(TM_UDP_STOP);
}

// The generation is stamped when the message is posted. If a start is handled before it, the pass
// finds a newer number and returns.
void CUdpListener::Listen(int ms) {
    Post(TM_UDP_LISTEN, ms, m_nGeneration.load(std::memory_order_acquire));
}

void CUdpListener::Process(CThreadMsg& item) {
    switch (item.type) {
        case TM_UDP_LISTEN:
            ReceiveLoop(item.p1, item.p2);
            break;
        case TM_UDP_START:
            // Closing first sends held reports and discards staged data of the previous run, even
            // when the new port then turns out unusable.
            Close();
            Open(item.p1);
            break;
        case TM_UDP_STOP:
            Close();
            break;
        default:
            break;
    }
}

void CUdpListener::Open(int port) {
    Log(kSource, "Starting UDP listener on port %u...", static_cast<unsigned>(port));
    m_nLogCount = 0;
    m_nDropLines = 0;
    m_nSenderLines = 0;
    g_bUdpListening.store(false, std::memory_order_release);
    m_socket.Reset();
    m_batch.Clear();
    // Port 0 is let through: the system then picks a free port, which getsockname reads back
    // below.
    if (port < 0 || port > 65535) {
        Log(kSource, "Invalid UDP port %d", port);
        return;
    }

    m_socket.Reset(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!m_socket.IsOpen()) {
        Log(kSource, "Error creating socket - %s", CSocketError(ErrnoValue{errno}).Text().c_str());
        return;
    }
    CSocketOptions options;
    options.Attach(m_socket.Get());
    // Without a time-out, a silent socket would block the thread and the loop could not see a stop
    // or the program closing.
    options.SetRecvTimeoutMs(kPassMs);
    SizeReceiveBuffer();

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t length = sizeof address;
    if (::bind(m_socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(m_socket.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        Log(kSource, "Error binding to port %u - %s", static_cast<unsigned>(port),
            CSocketError(ErrnoValue{errno}).Text().c_str());
        m_socket.Reset();
        return;
    }
    m_nBoundPort.store(ntohs(address.sin_port), std::memory_order_release);

    Log(kSource, "UDP listener ready");
    // fetch_add returns the old value, hence the + 1: going from 4 to 5 turns queued passes
    // stamped 4 into no-ops. This happens before the flag is raised and the first pass runs.
    const std::int32_t generation = m_nGeneration.fetch_add(1, std::memory_order_acq_rel) + 1;
    g_bUdpListening.store(true, std::memory_order_release);
    ReceiveLoop(kPassMs, generation);
}

// Asks for 16 MB and halves the request after each failure, down to 64 KB. A privileged process
// may pass the system's limit (SO_RCVBUFFORCE); otherwise Linux clamps the request to its limit
// without failing, which the size read back shows.
void CUdpListener::SizeReceiveBuffer() {
    CSocketOptions options;
    options.Attach(m_socket.Get());
    int size = kFirstBufferBytes;
    do {
        const int forced = options.SetSocketOption(SO_RCVBUFFORCE, &size, sizeof size);
        if (forced != 0 && options.SetSocketOption(SO_RCVBUF, &size, sizeof size) != 0) {
            Log(kSource, "Error setting receive buffer size to %d KB - %s", size / 1024,
                CSocketError(ErrnoValue{errno}).Text().c_str());
            size /= 2;
            // In a do-while loop, continue goes to the condition: a refused 64 KB request halves
            // to 32 KB and ends the loop, leaving the system's default size.
            continue;
        }
        Log(kSource, "Setting receive buffer size to %d KB", size / 1024);
        int actual = 0;
        socklen_t length = sizeof actual;
        // Linux doubles the requested size for its own bookkeeping, so the figure read back can be
        // larger than the request.
        if (options.GetSocketOption(SO_RCVBUF, &actual, &length) == 0) {
            Log(kSource, "Getting receive buffer size, %d KB", actual / 1024);
        } else {
            Log(kSource, "Error getting receive buffer size - %s",
                CSocketError(ErrnoValue{errno}).Text().c_str());
        }
        break;
    } while (size >= 65536);

    int actual = 0;
    socklen_t length = sizeof actual;
    if (options.GetSocketOption(SO_RCVBUF, &actual, &length) == 0) {
        Log(kSource, "Receive buffer size %d KB", actual / 1024);
    }
}

void CUdpListener::Close() {
    // Held reports go out now, whatever their interval, as no further pass would send them.
    PostDueReports(true);
    m_socket.Reset();
    m_batch.Clear();
    m_nBoundPort.store(0, std::memory_order_release);
    m_stream.DiscardStaged();
    g_bUdpListening.store(false, std::memory_order_release);
}

// Both addresses are in network byte order and are compared as they are. Until the console's
// address is known (0), every sender is refused. Both kinds of refusal share one limit on log
// lines, reset by Open.
bool CUdpListener::AcceptSender(std::uint32_t from) {
    const std::uint32_t console = m_nConsoleAddress.load(std::memory_order_acquire);
    if (console != 0 && from == console) {
        return true;
    }
    if (m_nSenderLines < kMaxDropLines) {
        ++m_nSenderLines;
        if (console == 0) {
            Log(kSource, "Datagram from %s dropped, the console's address is not known yet",
                AddressText(from).c_str());
        } else {
            Log(kSource, "Datagram from %s dropped, the console is at %s",
                AddressText(from).c_str(), AddressText(console).c_str());
        }
    }
    return false;
}

void CUdpListener::LogDrop(std::size_t size, const char* reason) {
    if (m_nDropLines < kMaxDropLines) {
        ++m_nDropLines;
        Log(kSource, "Datagram of %zu bytes dropped, %s", size, reason);
    }
}

// Runs one pass of about ms milliseconds. The time is checked only after a datagram has been
// taken, so a quiet socket ends the pass through the receive time-out instead.
void CUdpListener::ReceiveLoop(int ms, std::int32_t generation) {
    if (generation != m_nGeneration.load(std::memory_order_acquire)) {
        return;  // a pass of an earlier start: the current start runs its own
    }
    const auto started = std::chrono::steady_clock::now();
    bool reported = false;
    bool queueNext = true;

    while (!IsAppClosing()) {
        if (!IsListening()) {
            break;
        }
        if (!m_socket.IsOpen()) {
            Log(kSource, "Invalid socket (1)");
            // Another pass would meet the same closed socket, so none is queued.
            queueNext = false;
            break;
        }
        PostDueReports(false);
        // Datagrams already in the batch are taken without polling: the socket itself may be
        // empty, and poll would then wait for nothing.
        if (!m_batch.HasWaiting() && !WaitForDatagram()) {
            continue;  // a held report is due first
        }
        CDatagramBatch::Datagram datagram;
        if (m_batch.Next(m_socket.Get(), datagram) < 0) {
            // Copied at once, since logging may change errno.
            const int error = errno;
            if (error == EINTR) {
                continue;
            }
            if (error == EAGAIN || error == EWOULDBLOCK) {  // the receive time-out
                // Accepted datagrams count towards the same limit further down, so after enough
                // traffic time-outs are no longer logged until the next start.
                if (m_nLogCount < kMaxTimeoutLines) {
                    Log(kSource, "Timeout");
                    ++m_nLogCount;
                }
                break;
            }
            Log(kSource, "recv() failed, error: %s, socket = %d",
                CSocketError(ErrnoValue{error}).Text().c_str(), m_socket.Get());
            // The next pass is still queued after this failure; the pause keeps a lasting error
            // from spinning the thread and flooding the log.
            std::this_thread::sleep_for(std::chrono::milliseconds(kErrorPauseMs));
            break;
        }
        const std::size_t size = datagram.size;
        if (AcceptSender(datagram.from)) {
            // An empty datagram ends only this pass. The socket stays open, the next pass is
            // queued, and datagrams left in the batch wait for it.
            if (size == 0) {
                Log(kSource, "Client closed connection");
                break;
            }
            // size is the whole length on the wire, so a datagram cut to fit the buffer is
            // recognised here and never decoded in part.
            if (size > kMaxDatagramBytes) {
                LogDrop(size, "longer than 4095 bytes");
            } else {
                if (m_nLogCount < kMaxTimeoutLines) {
                    ++m_nLogCount;
                }
                if (m_stream.Handle(datagram.data, size, reported) ==
                    CDatagramStream::Result::kTooShort) {
                    LogDrop(size, "too short");
                }
            }
        }
        // A full batch of 32 suggests that more are queued, so the next receive follows at once;
        // after a batch of 5, the pause comes once the fifth is handled.
        if (!m_batch.HasWaiting() && m_batch.LastCount() < CDatagramBatch::kBatch) {
            // The stream's datagrams arrive one by one: a short pause lets a few gather, so the
            // next receive takes many at once rather than waking for each.
            std::this_thread::sleep_for(kGatherPause);
        }
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        if (elapsed.count() >= ms) {
            break;
        }
    }

    // Closing, stopping or a newer start breaks the chain of passes here; a time-out or a receive
    // error does not.
    if (queueNext && !IsAppClosing() && IsListening() &&
        generation == m_nGeneration.load(std::memory_order_acquire)) {
        Post(TM_UDP_LISTEN, ms, generation);
    }
}

// With flush, held reports go out before their interval has ended; otherwise only those already
// due.
void CUdpListener::PostDueReports(bool flush) {
    const auto now = CMessageThrottle::Clock::now();
    for (CMessageThrottle* reports : {&m_signalReports, &m_syncReports}) {
        if (auto due = flush ? reports->TakeHeld() : reports->TakeDue(now)) {
            PostToMainWindow(std::move(*due));
        }
    }
}

// Returns false only when poll ran out of time, meaning that a held report is due. A poll error
// counts as true, so that the receive meets the failure and reports it.
bool CUdpListener::WaitForDatagram() {
    std::optional<CMessageThrottle::Clock::time_point> due = m_signalReports.DueAt();
    if (const auto syncDue = m_syncReports.DueAt(); syncDue && (!due || *syncDue < *due)) {
        due = syncDue;
    }
    if (!due) {
        return true;  // nothing held: the receive itself waits, up to its time-out
    }
    // Rounded up: 2.3 ms waits 3. Rounding down would wake too early and poll again with 0 until
    // the report was due.
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(*due - CMessageThrottle::Clock::now());
    pollfd entry{m_socket.Get(), POLLIN, 0};
    // A due time already past gives a negative wait, which poll would take as waiting without end;
    // hence the floor of 0.
    const int ready = ::poll(&entry, 1, static_cast<int>(std::max<std::int64_t>(wait.count(), 0)));
    return ready != 0;
}

void CUdpListener::OnSignal(const ConsoleSignalRecord& record) {
    if (auto now =
            m_signalReports.Offer({.id = RegMsgZUZ::nMsgCurrSignal,
                                   .payload = std::make_unique<ConsoleSignalPayload>(record)},
                                  CMessageThrottle::Clock::now())) {
        PostToMainWindow(std::move(*now));
    }
}

// Uses a throttle of its own, so a flood of signal reports cannot replace a held sync loss.
void CUdpListener::OnSyncLost() {
    if (auto now =
            m_syncReports.Offer({.id = RegMsgZUZ::nMsgSyncLost}, CMessageThrottle::Clock::now())) {
        PostToMainWindow(std::move(*now));
    }
}

void CUdpListener::OnStreamReport(std::uint32_t centreFrequency, std::uint32_t sampleRate) {
    PostToMainWindow({.id = RegMsgZUZ::nMsgCurrFrequency, .lParam = centreFrequency});
    PostToMainWindow({.id = RegMsgZUZ::nMsgCurrSampleRate, .lParam = sampleRate});
    if (m_pSampleRate != nullptr) {
        // Relaxed order is enough for the number alone; it does not publish other data to the
        // reader.
        m_pSampleRate->store(sampleRate, std::memory_order_relaxed);
    }
}

void CUdpListener::OnBlock(std::unique_ptr<RawSampleBlock> block, std::size_t bytes,
                           int bytesPerValue) {
    // Without a sink, the block is freed when the unique_ptr goes out of scope.
    if (m_pDataMain != nullptr) {
        m_pDataMain->PostSamples(std::move(block), bytes, bytesPerValue);
    }
}

}  // namespace kestrel
