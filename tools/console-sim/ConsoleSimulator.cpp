/*
 * Plays a console on the network: it accepts TCP clients, decodes their framed XML commands and
 * streams sample datagrams over UDP to the port a client names. Start prepares the samples and
 * launches the accept thread; each connection then has a reader thread, which alone starts and
 * joins that connection's streamer. m_lock guards the connection list and the received commands,
 * while each connection's writeLock guards writing to its socket and closing it. The options can
 * add deliberate faults to replies and datagrams. Stop raises a flag that the loops poll, then
 * joins the threads.
 */
#include "tools/console-sim/ConsoleSimulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <pugixml.hpp>

#include "console/ConsoleFrame.h"

namespace kestrel::sim {

namespace {

// Bounds how long a thread waiting on a socket takes to notice a stop.
constexpr int kPollMs = 100;
constexpr std::size_t kShortDatagramBytes = 12;
// Also the size of the streamer's buffer, so it must not be less than a header plus the largest
// payload.
constexpr std::size_t kOversizedDatagramBytes = 5000;

// Builds a new string character by character, so the ampersand of an inserted entity is not
// escaped again. Apostrophes may stay because CommandText puts its values in double quotes.
std::string XmlEscape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Reads exactly size bytes, waking every kPollMs to see whether to stop.
bool ReadExactly(int fd, std::uint8_t* out, std::size_t size, const std::atomic<bool>& stop) {
    std::size_t got = 0;
    while (got < size) {
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, kPollMs);
        // Checked before the poll result, so a stop wins even when data is waiting.
        if (stop.load()) {
            return false;
        }
        if (ready <= 0) {
            continue;
        }
        const ssize_t n = ::recv(fd, out + got, size - got, 0);
        // Zero means that the peer closed its side; a partly read block then counts as a failure
        // too.
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// Repeats until everything is sent, since send may take only part. MSG_NOSIGNAL turns a write to a
// closed connection into an error return instead of a signal that would end the process.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Writes all the bytes, chunk bytes per write with a short pause between writes (0: at once).
void WriteInChunks(int fd, const std::string& bytes, std::size_t chunk) {
    if (chunk == 0) {
        WriteAll(fd, bytes.data(), bytes.size());
        return;
    }
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        // The last piece may be shorter: 10 bytes in chunks of 4 go out as 4, 4 and 2.
        WriteAll(fd, bytes.data() + at, std::min(chunk, bytes.size() - at));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A received command for the log: its attributes, with the password's value masked.
std::string LogText(const ReceivedCommand& command) {
    if (command.attributes.empty()) {
        return "received a frame of " + std::to_string(command.frame.size()) +
               " bytes that holds no command";
    }
    std::string text = "received";
    for (const auto& [name, value] : command.attributes) {
        // Only the log text is masked; the recorded command keeps the real value, which
        // HandleCommand compares.
        text += " " + name + "=\"" + (name == "Password" ? "********" : value) + "\"";
    }
    return text;
}

// Returns a descriptor that the caller must close, or -1. An empty address leaves the choice of
// source address to the system.
int UdpSocketFrom(const std::string& address) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    // A large send buffer absorbs the bursts in which StreamLoop catches up. The system may grant
    // less, and the socket works all the same.
    int size = 4 * 1024 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    if (!address.empty()) {
        // The port stays zero, so the system picks a free one and only the source address is
        // fixed.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1 ||
            ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

}  // namespace

// A missing attribute and an empty one look the same to the caller: both give an empty string.
std::string ReceivedCommand::Attribute(const std::string& name) const {
    const auto found = attributes.find(name);
    return found == attributes.end() ? std::string() : found->second;
}

// State shared by a client's reader and streamer and by threads that write to the client. The
// thread functions hold it by shared pointer, so it outlives its removal from the list.
struct CConsoleSimulator::Connection {
    // Keeps the bytes of one message together and stops the descriptor from being closed in the
    // middle of a write.
    std::mutex writeLock;
    int fd = -1;  // closed only by the connection's reader, under writeLock
    in_addr peer{};
    std::thread reader;
    std::thread streamer;
    std::atomic<bool> streaming{false};
    // Set before the reader is woken; it makes the reader close with a reset instead of an orderly
    // end.
    std::atomic<bool> reset{false};
    std::atomic<int> udpPort{0};
    std::atomic<std::uint32_t> centre{0};
    // Not atomic: the reader writes it before creating the streamer thread, and that creation
    // makes the value visible there.
    std::chrono::steady_clock::time_point resetAt{};
};

CConsoleSimulator::CConsoleSimulator(SimulatorOptions options) : m_options(std::move(options)) {}

// The threads use this object through its pointer, so they must end before its members are
// destroyed.
CConsoleSimulator::~CConsoleSimulator() {
    Stop();
}

// Checks the options and loads the samples before opening the socket. On failure it returns false
// with the reason in error, and no thread has been started.
bool CConsoleSimulator::Start(std::string& error) {
    const int width = m_options.scene.bytesPerValue;
    if (width != 2 && width != 3) {
        error = "the sample width must be 16 or 24 bits";
        return false;
    }
    if (m_options.scene.sampleRate < 48000 || m_options.scene.sampleRate > 10000000) {
        error = "the sample rate must lie between 48 kHz and 10 MHz";
        return false;
    }
    // Dividing by the size of a pair first and doubling afterwards keeps the count even. With 100
    // bytes of room, 16-bit samples give 25 pairs or 50 values, and 24-bit samples give 16 pairs
    // or 32 values.
    const int maxValues = static_cast<int>((kMaxDatagramBytes - kDatagramHeaderBytes) /
                                           (2 * static_cast<std::size_t>(width)) * 2);
    if (m_options.valuesPerDatagram == 0) {
        m_options.valuesPerDatagram = maxValues;
    }
    // An odd count would split an I/Q pair across datagrams, and StreamLoop takes half the count
    // as its number of pairs.
    if (m_options.valuesPerDatagram < 2 || m_options.valuesPerDatagram > maxValues ||
        m_options.valuesPerDatagram % 2 != 0) {
        error = "values per datagram must be an even number from 2 to " + std::to_string(maxValues);
        return false;
    }
    if (!m_options.iqFile.empty()) {
        if (!m_scene.LoadFile(m_options.iqFile, width, error)) {
            return false;
        }
    } else {
        m_scene.Synthesise(m_options.scene);
    }

    m_nListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Lets the port be bound again while connections of an earlier run still linger in the system.
    const int on = 1;
    ::setsockopt(m_nListen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(m_options.tcpPort));
    socklen_t length = sizeof address;
    if (::inet_pton(AF_INET, m_options.bindAddress.c_str(), &address.sin_addr) != 1 ||
        ::bind(m_nListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_nListen, 8) != 0 ||
        ::getsockname(m_nListen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error = "cannot listen on " + m_options.bindAddress + ":" +
                std::to_string(m_options.tcpPort) + ": " + std::strerror(errno);
        ::close(m_nListen);
        m_nListen = -1;
        return false;
    }
    // When the requested port is 0 the system chooses one, and getsockname above has put the real
    // number here.
    m_nPort = ntohs(address.sin_port);
    // Must be cleared before the thread starts, or after an earlier Stop the accept loop would end
    // at once.
    m_bStop = false;
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return true;
}

void CConsoleSimulator::Stop() {
    // Only the first call does the work; a later or simultaneous one returns at once, without
    // waiting for the threads.
    if (m_bStop.exchange(true)) {
        return;
    }
    // Joined first, so that no new connection can enter the list after it is taken below.
    if (m_acceptThread.joinable()) {
        m_acceptThread.join();
    }
    std::vector<std::shared_ptr<Connection>> connections;
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        // Taken out under the lock but joined without it: a reader needs m_lock to record its last
        // command, and holding it here would deadlock.
        connections.swap(m_connections);
    }
    for (const auto& connection : connections) {
        if (connection->reader.joinable()) {
            // The reader joins its own streamer before it ends, so this wait covers both threads.
            connection->reader.join();
        }
    }
    if (m_nListen >= 0) {
        ::close(m_nListen);
        m_nListen = -1;
    }
}

// Lines come from the accept, reader and streamer threads with no common lock, so the callback
// must cope with concurrent calls.
void CConsoleSimulator::Log(const std::string& line) const {
    if (m_options.log) {
        m_options.log(line);
    }
}

void CConsoleSimulator::AcceptLoop() {
    while (!m_bStop.load()) {
        pollfd entry{m_nListen, POLLIN, 0};
        if (::poll(&entry, 1, kPollMs) <= 0) {
            continue;
        }
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int fd =
            ::accept4(m_nListen, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // Without this the system could hold back small writes and merge them, which would undo
        // replies sent in small chunks.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        connection->peer = peer.sin_addr;
        connection->centre = m_options.centreFrequency;
        ++m_nConnections;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        Log(std::string("connection from ") + text);
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            // A closed connection stays in the list with fd at -1 until Stop, which is why the
            // code that writes to clients checks fd first.
            m_connections.push_back(connection);
        }
        // The thread is stored after the connection is listed. Stop reads this member only after
        // joining the accept thread, so it cannot miss it.
        connection->reader = std::thread([this, connection] { ServeConnection(connection); });
    }
}

void CConsoleSimulator::ServeConnection(const std::shared_ptr<Connection>& connection) {
    for (;;) {
        std::uint8_t header[kFrameHeaderBytes];
        if (!ReadExactly(connection->fd, header, sizeof header, m_bStop)) {
            break;
        }
        std::uint32_t total = 0;
        // After a bad header there is no way to tell where the next frame begins, so the
        // connection ends.
        if (!ReadFrameHeader(header, total)) {
            Log("bad frame header; closing the connection");
            break;
        }
        // The total counts the header as well, so the subtraction relies on an accepted total
        // being at least the header's size.
        std::string body(total - kFrameHeaderBytes, '\0');
        if (!ReadExactly(connection->fd, reinterpret_cast<std::uint8_t*>(body.data()), body.size(),
                         m_bStop)) {
            break;
        }
        ReceivedCommand command;
        command.frame.assign(reinterpret_cast<const char*>(header), sizeof header);
        command.frame += body;
        command.text =
            Utf16LeToUtf8(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
        pugi::xml_document document;
        // Text that does not parse, or that has no Defn element, leaves the attributes empty; the
        // frame is still logged and recorded.
        if (document.load_string(command.text.c_str())) {
            for (const pugi::xml_attribute& attribute :
                 document.document_element().child("Defn").attributes()) {
                command.attributes[attribute.name()] = attribute.value();
            }
        }
        Log(LogText(command));
        // Handled before it is recorded, so once WaitForCommands sees a command, its reply has
        // been attempted and its stream started or stopped.
        HandleCommand(connection, command);
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_commands.push_back(std::move(command));
        }
        m_changed.notify_all();
    }

    // The streamer may call shutdown on the descriptor, so it must have ended before the close,
    // after which the number could belong to another socket.
    connection->streaming = false;
    if (connection->streamer.joinable()) {
        connection->streamer.join();
    }
    const std::lock_guard<std::mutex> guard(connection->writeLock);
    if (connection->reset.load()) {
        // Lingering switched on with a time of zero makes close drop unsent data and send a reset.
        const linger abort{1, 0};  // close with a reset
        ::setsockopt(connection->fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    ::close(connection->fd);
    // Cleared under writeLock, so a writer that was waiting for the lock sees that the socket is
    // gone.
    connection->fd = -1;
    Log("connection closed");
}

// Runs on the connection's reader thread, which is therefore the only one to start or join the
// streamer. Other command names have no effect here but are still recorded.
void CConsoleSimulator::HandleCommand(const std::shared_ptr<Connection>& connection,
                                      const ReceivedCommand& command) {
    const std::string name = command.Command();
    if (name == "Start") {
        // An empty configured password accepts every client.
        if (!m_options.password.empty() && command.Attribute("Password") != m_options.password) {
            SendReply(*connection, "Invalid password");
            return;
        }
        // A missing or non-numeric port converts to 0 and is refused below.
        const long port = std::strtol(command.Attribute("UDPPort").c_str(), nullptr, 10);
        if (port <= 0 || port > 65535) {
            SendReply(*connection, "Invalid UDP port");
            return;
        }
        connection->udpPort = static_cast<int>(port);
        // A Start during a running stream only changes the port, which the streamer reads again on
        // each pass of its outer loop.
        if (!connection->streaming.exchange(true)) {
            // A streamer that gave up by itself is finished but still joinable, and assigning over
            // a joinable thread would terminate the program.
            if (connection->streamer.joinable()) {
                connection->streamer.join();
            }
            connection->resetAt = std::chrono::steady_clock::now() +
                                  std::chrono::milliseconds(m_options.abruptCloseMs);
            connection->streamer = std::thread([this, connection] { StreamLoop(connection); });
        }
        if (!m_options.say.empty()) {
            SendReply(*connection, m_options.say);
        }
    } else if (name == "Stop") {
        connection->streaming = false;
        // Waiting here means that the stream sends nothing more once Stop has been handled.
        if (connection->streamer.joinable()) {
            connection->streamer.join();
        }
    } else if (name == "SetFrequency") {
        // Changes only the frequency in later datagram headers; the samples stay the same. A
        // missing value gives 0.
        connection->centre = static_cast<std::uint32_t>(
            std::strtoul(command.Attribute("Frequency").c_str(), nullptr, 10));
    }
}

// Sends the message as an Error command, changed by the configured fault. For the damaged kinds
// the intact frame follows, so a client that finds its place again can still read it.
void CConsoleSimulator::SendReply(Connection& connection, const std::string& message) {
    const std::string frame = Frame(CommandText("Error", {{"Message", message}}));
    std::string bytes;
    std::size_t chunk = 0;
    switch (m_options.replyFault) {
        case ReplyFault::kNone:
            bytes = frame;
            break;
        case ReplyFault::kBadMark: {
            std::string bad = frame;
            // Flips the lowest bit of one byte in the copy and leaves the good frame untouched.
            bad[12] = static_cast<char>(bad[12] ^ 0x01);
            bytes = bad + frame;
            break;
        }
        case ReplyFault::kShortTotal: {
            const ConsoleFrameHeader bad = BuildFrameHeader(20);
            bytes = std::string(bad.begin(), bad.end()) + frame;
            break;
        }
        case ReplyFault::kLongTotal: {
            // Announces one byte more than the limit and follows it with only 100 filler bytes.
            const ConsoleFrameHeader bad = BuildFrameHeader(kMaxFrameBytes + 1);
            bytes = std::string(bad.begin(), bad.end()) + std::string(100, 'x') + frame;
            break;
        }
        case ReplyFault::kSplit:
            bytes = frame;
            // Three bytes per write spread even the header over several reads.
            chunk = 3;
            break;
        case ReplyFault::kCoalesce:
            // Three frames go out together, so the client must separate them by their totals.
            bytes = Frame(CommandText("Status", {{"Message", "ready"}})) + frame +
                    Frame(CommandText("Status", {}));
            break;
    }
    const std::lock_guard<std::mutex> guard(connection.writeLock);
    if (connection.fd >= 0) {
        WriteInChunks(connection.fd, bytes, chunk);
    }
}

void CConsoleSimulator::SendToClients(const std::string& bytes, std::size_t chunk) {
    std::vector<std::shared_ptr<Connection>> connections;
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        // The list is copied so that a slow, chunked write does not hold m_lock and block readers
        // from recording commands.
        connections = m_connections;
    }
    for (const auto& connection : connections) {
        const std::lock_guard<std::mutex> guard(connection->writeLock);
        if (connection->fd >= 0) {
            WriteInChunks(connection->fd, bytes, chunk);
        }
    }
}

void CConsoleSimulator::ResetClients() {
    // Takes m_lock first and writeLock second; other code that needs both must keep this order to
    // avoid a deadlock.
    const std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& connection : m_connections) {
        const std::lock_guard<std::mutex> write(connection->writeLock);
        if (connection->fd >= 0) {
            connection->reset = true;
            ::shutdown(connection->fd, SHUT_RD);  // wakes the reader, which resets
        }
    }
}

void CConsoleSimulator::StreamLoop(const std::shared_ptr<Connection>& connection) {
    const int fd = UdpSocketFrom(m_options.udpSource);
    const int foreign = m_options.foreignEvery > 0 ? UdpSocketFrom(m_options.foreignAddress) : -1;
    if (fd < 0) {
        Log("cannot open the datagram socket from '" + m_options.udpSource + "'");
        // Clearing the flag lets a later Start try again with a new thread.
        connection->streaming = false;
        return;
    }
    const int width = m_options.scene.bytesPerValue;
    const std::size_t values = static_cast<std::size_t>(m_options.valuesPerDatagram);
    const std::size_t payload = values * static_cast<std::size_t>(width);
    const std::uint64_t pairs = values / 2;
    const double rate = m_options.scene.sampleRate;
    const std::uint16_t kind = width == 2 ? kKind16Bit : kKind24Bit;
    std::vector<std::uint8_t> datagram(kOversizedDatagramBytes, 0);
    std::uint32_t sequence = 0;
    std::uint64_t sent = 0;
    std::uint64_t position = 0;
    const auto start = std::chrono::steady_clock::now();
    auto nextReport = start;
    Log("streaming to port " + std::to_string(connection->udpPort.load()));

    // True for every n-th index, and never when n is zero or less. Indexes count from 1, so n = 3
    // picks 3, 6, 9.
    const auto every = [](int n, std::uint64_t i) {
        return n > 0 && i % static_cast<unsigned>(n) == 0;
    };
    while (connection->streaming.load() && !m_bStop.load()) {
        const auto now = std::chrono::steady_clock::now();
        if (m_options.abruptCloseMs > 0 && now >= connection->resetAt) {
            connection->reset = true;
            ::shutdown(connection->fd, SHUT_RD);
            break;
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr = connection->peer;
        to.sin_port = htons(static_cast<std::uint16_t>(connection->udpPort.load()));
        const auto* target = reinterpret_cast<const sockaddr*>(&to);

        if (m_options.signalReports && now >= nextReport) {
            ConsoleDatagramHeader header;
            header.kind = kKindSignal;
            WriteDatagramHeader(header, datagram.data());
            WriteSignalRecord(m_options.signal, datagram.data() + kDatagramHeaderBytes);
            ::sendto(fd, datagram.data(), kSignalDatagramBytes, 0, target, sizeof to);
            // Advances from the planned time and not from now, so delays do not add up.
            nextReport += std::chrono::seconds(1);
        }

        const double elapsed = std::chrono::duration<double>(now - start).count();
        // The target comes from the whole elapsed time, so a late wake-up is made good by a burst.
        // At 48000 pairs per second and 240 pairs per datagram, 0.5 s gives 100 + 1 = 101; the
        // extra one sends the first datagram at once.
        const auto due =
            static_cast<std::uint64_t>(elapsed * rate / static_cast<double>(pairs)) + 1;
        if (sent >= due) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        while (sent < due && connection->streaming.load()) {
            const std::uint64_t index = sent + 1;
            if (every(m_options.gapEvery, index)) {
                // Skips a number without dropping samples: with a gap every 3 the sequence runs 0,
                // 1, 3, 4, 5, 7.
                ++sequence;
            }
            ConsoleDatagramHeader header;
            header.kind = every(m_options.widthlessEvery, index) ? 0x0001 : kind;
            header.centreFrequency = connection->centre.load();
            header.sampleRate = m_options.scene.sampleRate;
            // The header may claim twice the values while the payload keeps its size, so the
            // datagram looks cut short.
            header.valueCount = static_cast<std::uint32_t>(
                every(m_options.truncatedEvery, index) ? 2 * values : values);
            header.sequence = sequence++;
            WriteDatagramHeader(header, datagram.data());
            m_scene.Copy(position, datagram.data() + kDatagramHeaderBytes, payload);
            position += payload;
            const std::size_t size = kDatagramHeaderBytes + payload;
            // A datagram refused for want of buffer space was not sent: it goes again, or the
            // program would see a gap that the console never made.
            while (::sendto(fd, datagram.data(), size, 0, target, sizeof to) < 0 &&
                   (errno == ENOBUFS || errno == EINTR) && connection->streaming.load() &&
                   !m_bStop.load()) {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            // The same bytes from another source address, which a client can tell apart only by
            // the sender.
            if (every(m_options.foreignEvery, index) && foreign >= 0) {
                ::sendto(foreign, datagram.data(), size, 0, target, sizeof to);
            }
            // Extra datagrams reuse the buffer, sequence number included, and do not count as
            // sent, so they leave the pacing alone.
            if (every(m_options.shortEvery, index)) {
                ::sendto(fd, datagram.data(), kShortDatagramBytes, 0, target, sizeof to);
            }
            if (every(m_options.oversizedEvery, index)) {
                ::sendto(fd, datagram.data(), kOversizedDatagramBytes, 0, target, sizeof to);
            }
            ++sent;
            // sent paces this stream alone, while this count runs on across all streams.
            ++m_nDatagrams;
        }
    }
    ::close(fd);
    if (foreign >= 0) {
        ::close(foreign);
    }
    Log("streaming stopped after " + std::to_string(sent) + " datagrams");
}

std::vector<ReceivedCommand> CConsoleSimulator::Commands() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_commands;
}

bool CConsoleSimulator::WaitForCommands(
    const std::function<bool(const std::vector<ReceivedCommand>&)>& done,
    std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_lock);
    // The predicate runs with m_lock held, so it must not call Commands() or anything else that
    // takes that lock. The result is false if it still does not hold at the timeout.
    return m_changed.wait_for(lock, timeout, [&] { return done(m_commands); });
}

std::string CConsoleSimulator::Frame(const std::string& utf8Text) {
    const std::string text = Utf8ToUtf16Le(utf8Text);
    // The total is in bytes after conversion and includes the header: 10 ASCII characters add 20
    // bytes to it.
    const ConsoleFrameHeader header =
        BuildFrameHeader(static_cast<std::uint32_t>(kFrameHeaderBytes + text.size()));
    return std::string(header.begin(), header.end()) + text;
}

std::string CConsoleSimulator::CommandText(
    const std::string& command, const std::vector<std::pair<std::string, std::string>>& extra) {
    std::string text =
        "<Vantreco xml:lang=\"EN\" Description=\"Vantreco interface XML\"><Defn Command=\"" +
        XmlEscape(command) + "\"";
    for (const auto& [name, value] : extra) {
        // Only the value is escaped, so callers must pass names that are already valid in XML.
        text += " " + name + "=\"" + XmlEscape(value) + "\"";
    }
    return text + "/></Vantreco>";
}

}  // namespace kestrel::sim
