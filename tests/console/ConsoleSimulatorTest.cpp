/*
 * Runs the console simulator on real loopback sockets and plays the client. Commands go out as
 * frames on a TCP connection; samples and signal reports come back as datagrams on the UDP port
 * that the Start command names. Begin has to come first in a test, since it starts the simulator
 * and opens both sockets. One test follows a stream through a retune, a second Start and a Stop,
 * the other a Start with a bad password.
 */
#include "tools/console-sim/ConsoleSimulator.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "console/ConsoleFrame.h"
#include "tests/console/ConsoleTestSupport.h"

namespace kestrel {
namespace {

using sim::CConsoleSimulator;

// A control connection and a datagram socket, as the program has them.
class ConsoleSimulatorTest : public ::testing::Test {
  protected:
    // Port 0 lets the system pick a free port, for the simulator and for the UDP socket alike, so
    // both are read back afterwards. The simulator must be started before Port() is asked for and
    // the control connection made.
    void Begin(sim::SimulatorOptions options) {
        options.tcpPort = 0;
        simulator = std::make_unique<CConsoleSimulator>(std::move(options));
        std::string error;
        ASSERT_TRUE(simulator->Start(error)) << error;
        udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = testing::Ipv4("127.0.0.1");
        socklen_t length = sizeof local;
        ASSERT_EQ(::bind(udp, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
        ASSERT_EQ(::getsockname(udp, reinterpret_cast<sockaddr*>(&local), &length), 0);
        udpPort = ntohs(local.sin_port);
        control = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to = local;
        to.sin_port = htons(static_cast<std::uint16_t>(simulator->Port()));
        ASSERT_EQ(::connect(control, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    }
    void TearDown() override {
        ::close(control);
        ::close(udp);
    }

    void Command(const std::string& name,
                 const std::vector<std::pair<std::string, std::string>>& attributes) const {
        const std::string frame =
            CConsoleSimulator::Frame(CConsoleSimulator::CommandText(name, attributes));
        // With MSG_NOSIGNAL a connection the simulator has closed gives a failed send; without it
        // SIGPIPE would end the whole test program.
        ASSERT_EQ(::send(control, frame.data(), frame.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(frame.size()));
    }

    // The next datagram, or an empty one after the time-out.
    std::vector<std::uint8_t> Receive(int timeoutMs = 3000) const {
        pollfd entry{udp, POLLIN, 0};
        if (::poll(&entry, 1, timeoutMs) <= 0) {
            return {};
        }
        std::vector<std::uint8_t> bytes(8192);
        const ssize_t n = ::recv(udp, bytes.data(), bytes.size(), 0);
        bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return bytes;
    }

    // Passes over signal reports mixed in with the samples. An empty receive also ends the loop,
    // so a silent stream costs one time-out instead of holding the test here.
    ConsoleDatagramHeader NextSamples() const {
        for (;;) {
            const auto bytes = Receive();
            ConsoleDatagramHeader header;
            EXPECT_TRUE(ReadDatagramHeader(bytes.data(), bytes.size(), header));
            if (bytes.empty() || header.kind != kKindSignal) {
                return header;
            }
        }
    }

    std::unique_ptr<CConsoleSimulator> simulator;
    int udp = -1;
    int control = -1;
    int udpPort = 0;
};

TEST_F(ConsoleSimulatorTest, StreamsFollowsTheCommandsAndReports) {
    sim::SimulatorOptions options;
    options.scene.sampleRate = 48000;
    options.scene.bytesPerValue = 3;
    options.signal = {7100000, 2700, 1};
    Begin(options);
    Command("Start", {{"UDPPort", std::to_string(udpPort)}, {"Password", "x"}});

    const auto first = Receive();
    ASSERT_EQ(first.size(), kSignalDatagramBytes) << "a report opens the stream";
    const ConsoleSignalRecord record = ReadSignalRecord(first.data() + kDatagramHeaderBytes);
    EXPECT_EQ(record.frequency, 7100000);
    EXPECT_EQ(record.bandwidth, 2700);
    EXPECT_EQ(record.mode, 1);
    ConsoleDatagramHeader header = NextSamples();
    EXPECT_EQ(header.kind, kKind24Bit);
    EXPECT_EQ(header.sampleRate, 48000U);
    EXPECT_EQ(header.centreFrequency, 10000000U);
    // 1358 values are 679 pairs of 6 bytes, 4074 in all. One more pair would make 4080, which no
    // longer fits in 4095 once the header is added.
    EXPECT_EQ(header.valueCount, 1358U) << "as many whole 24-bit pairs as fit in 4095 bytes";
    EXPECT_EQ(header.sequence, 0U);

    Command("SetFrequency", {{"Frequency", "14250000"}});
    Command("Start", {{"UDPPort", std::to_string(udpPort)}, {"Password", "x"}});
    std::uint32_t last = header.sequence;
    // Datagrams made before the retune still carry the old centre, so the loop reads on until the
    // new one shows. Its limit of 200 datagrams holds about 2.8 s of samples (200 * 679 / 48000).
    for (int i = 0; i < 200 && header.centreFrequency != 14250000U; ++i) {
        header = NextSamples();
        EXPECT_EQ(header.sequence, last + 1) << "a second Start keeps the stream going";
        last = header.sequence;
    }
    EXPECT_EQ(header.centreFrequency, 14250000U);

    Command("Stop", {});
    // Start, SetFrequency, Start and Stop make four. Without this wait the drain below could begin
    // before the Stop has arrived.
    ASSERT_TRUE(simulator->WaitForCommands(
        [](const auto& commands) { return commands.size() == 4; }, std::chrono::seconds(5)));
    // Datagrams sent before the Stop may still be queued in the socket, so they are read off
    // first.
    while (!Receive(300).empty()) {
    }
    EXPECT_TRUE(Receive(500).empty()) << "nothing after Stop";
}

TEST_F(ConsoleSimulatorTest, AWrongPasswordIsAnsweredWithAnErrorAndNoStream) {
    sim::SimulatorOptions options;
    options.password = "right";
    // The log callback holds both of these locals by reference, while the simulator belongs to the
    // fixture and outlives them. Stop therefore has to come before the test returns, and before
    // logged is read without the lock.
    std::mutex logLock;
    std::vector<std::string> logged;
    options.log = [&](const std::string& line) {
        const std::lock_guard<std::mutex> guard(logLock);
        logged.push_back(line);
    };
    Begin(options);
    Command("Start", {{"UDPPort", std::to_string(udpPort)}, {"Password", "wrong"}});
    std::string reply;
    char buffer[4096];
    pollfd entry{control, POLLIN, 0};
    while (reply.size() < kFrameHeaderBytes + 2 && ::poll(&entry, 1, 3000) > 0) {
        const ssize_t n = ::recv(control, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    CFrameReader reader;
    reader.Append(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size());
    std::string text;
    ASSERT_EQ(reader.Next(text), CFrameReader::Event::kFrame);
    EXPECT_NE(text.find("Command=\"Error\" Message=\"Invalid password\""), std::string::npos)
        << text;
    EXPECT_TRUE(Receive(500).empty());

    // The simulator's own log names the command but never shows a password.
    simulator->Stop();
    ASSERT_FALSE(logged.empty());
    // The expected line has Password ahead of UDPPort, though the command lists them the other way
    // round, and eight asterisks for a five-letter password.
    EXPECT_NE(std::find(logged.begin(), logged.end(),
                        "received Command=\"Start\" Password=\"********\" UDPPort=\"" +
                            std::to_string(udpPort) + "\""),
              logged.end());
    for (const std::string& line : logged) {
        EXPECT_EQ(line.find("wrong"), std::string::npos) << line;
        EXPECT_EQ(line.find("right"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace kestrel
