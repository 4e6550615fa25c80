/*
 * Tests the UDP listener end to end over loopback, with datagrams from hand-made senders and from
 * the console simulator. Accepted sample data is staged and reaches the collector as blocks, while
 * frequency, rate, signal and lost-sync reports as well as log lines reach the recording window.
 * The listener works on its own thread, so the tests wait for an effect before checking it, or use
 * Sync() as a barrier. Each test must name the console's address and start the thread before it
 * listens; the fixture does both.
 */
#include "console/UdpListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/RegisteredMessages.h"
#include "tests/console/ConsoleTestSupport.h"
#include "tests/support/RecordingWindow.h"
#include "tools/console-sim/ConsoleSimulator.h"

namespace kestrel {
namespace {

using testing::CBlockCollector;
using testing::CRecordingWindow;
using testing::CUdpSender;
using testing::Ipv4;
using testing::WaitUntil;

using testing::Datagram;
using testing::SignalDatagram;

class UdpListenerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The closing flag and the main window are shared by the whole process, so each test sets
        // them anew before the thread starts.
        AppClosingFlag() = false;
        SetMainWindow(&window);
        listener.SetName("UDP Listener");
        listener.SetDataMain(&collector, &sampleRate);
        listener.SetConsoleAddress(Ipv4("127.0.0.1"));
        ASSERT_TRUE(listener.Start());
    }
    void TearDown() override {
        // The order matters: end the listening, let the queued pass finish, stop the thread, and
        // only then take away the window it posts to.
        listener.StopListening();
        listener.WaitQueueEmpty(5000);
        listener.Stop();
        SetMainWindow(nullptr);
    }

    // Port 0 lets the kernel choose, so tests do not collide with ports in use. StartListening
    // takes effect on the listener's thread; the port returned is valid only once both conditions
    // hold.
    int Listen(int port = 0) {
        listener.StartListening(port);
        EXPECT_TRUE(WaitUntil([&] { return g_bUdpListening.load() && listener.BoundPort() != 0; }));
        return listener.BoundPort();
    }

    std::vector<std::string> Lines(const std::string& prefix) const {
        std::vector<std::string> found;
        // The source is the name given in SetName, so lines logged by others, such as a simulator,
        // are not counted.
        for (const auto& [source, text] : window.LogLines(RegMsgZUZ::nMsgSendLogfile)) {
            if (source == "UDP Listener" && text.rfind(prefix, 0) == 0) {
                found.push_back(text);
            }
        }
        return found;
    }

    // The listener handles datagrams in order: once this signal report is in, all before it are.
    void Sync(const CUdpSender& sender, int port) {
        // The marker goes on counting across tests, so no two of these reports are alike.
        static std::int32_t marker = 1;
        // The count is taken before sending, so a report from an earlier Sync() cannot end the
        // wait. The post itself may come late, as signal reports are limited to about one per 100
        // ms.
        const std::size_t before = window.CountOf(RegMsgZUZ::nMsgCurrSignal);
        ASSERT_TRUE(sender.Send(port, SignalDatagram(marker++)));
        ASSERT_TRUE(WaitUntil([&] { return window.CountOf(RegMsgZUZ::nMsgCurrSignal) > before; }));
    }

    std::vector<std::int64_t> LParams(unsigned id) const { return window.LParams(id); }

    // The listener is given pointers to the collector and to sampleRate. sampleRate is declared
    // after it and so destroyed first, which is why TearDown must have stopped the thread by then.
    CRecordingWindow window;
    CBlockCollector collector;
    CUdpListener listener;
    std::atomic<std::uint32_t> sampleRate{0};
};

TEST_F(UdpListenerTest, StreamFromTheSimulatorGivesBlocksReportsAndSignals) {
    sim::SimulatorOptions options;
    options.tcpPort = 0;
    options.scene.sampleRate = 192000;
    options.scene.bytesPerValue = 2;
    // 1000 values of 2 bytes make 2000 data bytes per datagram, the figure behind the block size
    // expected below.
    options.valuesPerDatagram = 1000;
    options.signal = {7050000, 2400, 3};
    sim::CConsoleSimulator simulator(options);
    std::string error;
    ASSERT_TRUE(simulator.Start(error)) << error;
    const int port = Listen();

    // Ask the simulator to stream, as the program's "Start" would.
    const int control = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = Ipv4("127.0.0.1");
    to.sin_port = htons(static_cast<std::uint16_t>(simulator.Port()));
    ASSERT_EQ(::connect(control, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    const std::string start = sim::CConsoleSimulator::Frame(sim::CConsoleSimulator::CommandText(
        "Start", {{"UDPPort", std::to_string(port)}, {"Password", "x"}}));
    ASSERT_EQ(::send(control, start.data(), start.size(), 0), static_cast<ssize_t>(start.size()));

    ASSERT_TRUE(WaitUntil(
        [&] { return collector.Count() >= 2 && window.CountOf(RegMsgZUZ::nMsgCurrSignal) >= 1; }));
    ::close(control);

    const auto blocks = collector.Blocks();
    // A block holds at most 65536 bytes and datagrams are not split: 32 * 2000 = 64000 fits, 66000
    // would not.
    EXPECT_EQ(blocks[0].bytes.size(), 64000U)
        << "32 datagrams of 2000 bytes; the 33rd does not fit";
    EXPECT_EQ(blocks[0].width, 2);
    EXPECT_EQ(blocks[1].bytes.size(), 64000U);
    EXPECT_EQ(window.CountOf(RegMsgZUZ::nMsgSyncLost), 0U);
    EXPECT_EQ(sampleRate.load(), 192000U);
    ASSERT_EQ(Lines("Receive buffer size ").size(), 1U);
    // The size depends on the system, so only the ending is checked: " KB" must be the last three
    // characters.
    EXPECT_EQ(Lines("Receive buffer size ")[0].find(" KB"),
              Lines("Receive buffer size ")[0].size() - 3);
    EXPECT_EQ(Lines("Setting receive buffer size to 16384 KB").size(), 1U);
    EXPECT_EQ(Lines("UDP listener ready").size(), 1U);
    const auto frequencies = LParams(RegMsgZUZ::nMsgCurrFrequency);
    const auto rates = LParams(RegMsgZUZ::nMsgCurrSampleRate);
    ASSERT_FALSE(frequencies.empty());
    EXPECT_EQ(frequencies[0], 10000000);
    EXPECT_EQ(rates[0], 192000);

    // The messages own their payloads, so this list has to live as long as the record pointer
    // taken from it below.
    const auto messages = window.Take();
    const auto signal = std::find_if(messages.begin(), messages.end(), [](const auto& m) {
        return m.id == RegMsgZUZ::nMsgCurrSignal;
    });
    ASSERT_NE(signal, messages.end());
    const auto* record = dynamic_cast<const ConsoleSignalPayload*>(signal->payload.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->record.frequency, 7050000);
    EXPECT_EQ(record->record.bandwidth, 2400);
    EXPECT_EQ(record->record.mode, 3);
}

TEST_F(UdpListenerTest, SequenceRuleOnTheWire) {
    const int port = Listen();
    const CUdpSender sender;
    // 7 is left out, so 8 arrives where 7 was expected. The count then goes on from 8, and the 9
    // sent later is in order again.
    for (const std::uint32_t sequence : {0U, 1U, 2U, 3U, 4U, 5U, 6U, 8U}) {
        ASSERT_TRUE(sender.Send(port, Datagram(kKind16Bit, sequence, 4, 8, 1)));
    }
    Sync(sender, port);
    EXPECT_EQ(window.CountOf(RegMsgZUZ::nMsgSyncLost), 1U) << "one gap, at 8";
    ASSERT_TRUE(sender.Send(port, Datagram(kKind16Bit, 9, 4, 8, 1)));
    Sync(sender, port);
    EXPECT_EQ(window.CountOf(RegMsgZUZ::nMsgSyncLost), 1U) << "9 follows 8";
}

TEST_F(UdpListenerTest, AnEmptyDatagramEndsThePassAndThoseBehindItComeInTheNext) {
    const int port = Listen();
    const CUdpSender sender;
    // Sent at once, these are received together; the pass ends at the empty one.
    for (const std::uint32_t sequence : {0U, 1U, 2U}) {
        ASSERT_TRUE(sender.Send(port, Datagram(kKind16Bit, sequence, 4, 8, 1)));
    }
    // UDP can carry an empty datagram. The receive then returns 0, which the listener logs as a
    // closed connection, yet it keeps on listening.
    ASSERT_TRUE(sender.Send(port, {}));
    for (const std::uint32_t sequence : {3U, 4U, 5U, 6U}) {
        ASSERT_TRUE(sender.Send(port, Datagram(kKind16Bit, sequence, 4, 8, 1)));
    }
    Sync(sender, port);
    ASSERT_TRUE(sender.Send(port, Datagram(kKind16Bit, 7, 4, 8, 1)));  // in a receive of its own
    Sync(sender, port);
    EXPECT_EQ(Lines("Client closed connection").size(), 1U);
    // The 7 sent last is the probe: had 3 to 6 been dropped along with the pass, it would have
    // followed 2 and counted as a gap.
    EXPECT_EQ(window.CountOf(RegMsgZUZ::nMsgSyncLost), 0U) << "none of 3 .. 6 was lost";
}

TEST_F(UdpListenerTest, ForeignShortAndOversizedDatagramsAreDroppedWithBoundedLines) {
    const int port = Listen();
    const CUdpSender console;
    const CUdpSender stranger("127.0.0.2");
    for (std::uint32_t i = 0; i < 15; ++i) {
        // Each round sends one foreign, one short and one oversized datagram. The 15 foreign ones
        // are cut to 10 log lines, and the other 30 share a second limit of 10.
        ASSERT_TRUE(stranger.Send(port, Datagram(kKind16Bit, 100 + i, 1000, 2000, 7)));
        ASSERT_TRUE(console.Send(port, std::vector<std::uint8_t>(12, 0)));
        // 4980 data bytes and a 20-byte header make the 5000 bytes named in the log line.
        ASSERT_TRUE(console.Send(port, Datagram(kKind16Bit, 100 + i, 2490, 4980, 7)));
    }
    for (std::uint32_t i = 0; i < 33; ++i) {
        // 32 of these fill the block with 64000 bytes and the 33rd pushes it out. They start again
        // at 0 although the dropped ones were numbered from 100, so a dropped number that had been
        // taken in would show as a gap.
        ASSERT_TRUE(console.Send(port, Datagram(kKind16Bit, i, 1000, 2000, 9)));
    }
    Sync(console, port);

    const auto foreign = Lines("Datagram from 127.0.0.2 dropped");
    ASSERT_EQ(foreign.size(), 10U);
    EXPECT_EQ(foreign[0], "Datagram from 127.0.0.2 dropped, the console is at 127.0.0.1");
    EXPECT_EQ(Lines("Datagram of ").size(), 10U) << "short and oversized share one bound";
    EXPECT_EQ(Lines("Datagram of 5000 bytes dropped, longer than 4095 bytes").size() +
                  Lines("Datagram of 12 bytes dropped, too short").size(),
              10U);
    EXPECT_TRUE(Lines("recv() failed").empty()) << "an oversized datagram is no receive error";
    // Nothing of the strangers or the oversized datagrams was staged; the console's were.
    ASSERT_TRUE(WaitUntil([&] { return collector.Count() == 1; }));
    // The dropped datagrams were filled with 7, so a single byte of theirs in the block would
    // break the comparison.
    EXPECT_EQ(collector.Blocks()[0].bytes, std::vector<std::uint8_t>(64000, 9));
    EXPECT_EQ(window.CountOf(RegMsgZUZ::nMsgSyncLost), 0U)
        << "the dropped datagrams' sequence numbers were never seen";
    const auto frequencies = LParams(RegMsgZUZ::nMsgCurrFrequency);
    // All 33 accepted datagrams together give one frequency report, not one each.
    EXPECT_EQ(frequencies.size(), 1U);
}

TEST_F(UdpListenerTest, NothingIsAcceptedBeforeTheConsoleAddressIsKnown) {
    // 0 stands for an address not known yet and replaces the one set by the fixture.
    listener.SetConsoleAddress(0);
    const int port = Listen();
    const CUdpSender console;
    ASSERT_TRUE(console.Send(port, SignalDatagram(1)));
    // The line is written when the datagram is dropped, so once it is there the missing signal
    // below is a result and not just a delay.
    ASSERT_TRUE(WaitUntil([&] { return !Lines("Datagram from 127.0.0.1").empty(); }));
    EXPECT_EQ(Lines("Datagram from 127.0.0.1")[0],
              "Datagram from 127.0.0.1 dropped, the console's address is not known yet");
    EXPECT_EQ(window.CountOf(RegMsgZUZ::nMsgCurrSignal), 0U);
}

TEST_F(UdpListenerTest, FaultyStreamFromTheSimulatorStagesOnlyWholePairs) {
    sim::SimulatorOptions options;
    options.tcpPort = 0;
    options.scene.sampleRate = 2000000;
    options.scene.bytesPerValue = 3;
    // Each option makes the simulator put in one kind of bad datagram at its own interval; the
    // intervals differ, so the faults mix in changing order.
    options.shortEvery = 7;
    options.oversizedEvery = 11;
    options.widthlessEvery = 5;
    options.truncatedEvery = 3;
    options.foreignEvery = 4;
    sim::CConsoleSimulator simulator(options);
    std::string error;
    ASSERT_TRUE(simulator.Start(error)) << error;
    const int port = Listen();
    const int control = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = Ipv4("127.0.0.1");
    to.sin_port = htons(static_cast<std::uint16_t>(simulator.Port()));
    ASSERT_EQ(::connect(control, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    const std::string start = sim::CConsoleSimulator::Frame(sim::CConsoleSimulator::CommandText(
        "Start", {{"UDPPort", std::to_string(port)}, {"Password", ""}}));
    ASSERT_EQ(::send(control, start.data(), start.size(), 0), static_cast<ssize_t>(start.size()));
    ASSERT_TRUE(WaitUntil([&] { return collector.Count() >= 20; }));
    ::close(control);

    // Two 3-byte values make a pair of 6 bytes. The longest accepted datagram has 4095 bytes; less
    // the 20-byte header that is 4075, or 4074 in whole pairs. A block closes when the next
    // datagram does not fit, so it must already hold more than 65536 - 4074 bytes.
    for (const auto& block : collector.Blocks()) {
        EXPECT_EQ(block.width, 3);
        EXPECT_EQ(block.bytes.size() % 6, 0U);
        EXPECT_GT(block.bytes.size(), 65536U - 4074U);
        EXPECT_LE(block.bytes.size(), 65536U);
    }
    EXPECT_EQ(window.CountOf(RegMsgZUZ::nMsgSyncLost), 0U)
        << "dropped datagrams never touch the sequence";
    EXPECT_EQ(Lines("Datagram of ").size(), 10U);
    EXPECT_EQ(Lines("Datagram from 127.0.0.2").size(), 10U);
}

// The first ten datagrams stage 20000 bytes, too few for a block. Had they survived the close, the
// first block would begin with 0xAA.
TEST_F(UdpListenerTest, CloseDiscardsStagedBytesButKeepsTheSequence) {
    int port = Listen();
    const CUdpSender console;
    for (std::uint32_t i = 0; i < 10; ++i) {
        ASSERT_TRUE(console.Send(port, Datagram(kKind16Bit, i, 1000, 2000, 0xAA)));
    }
    Sync(console, port);
    listener.StopListening();
    // The old pass has to be over before listening starts again, or the two would overlap.
    ASSERT_TRUE(listener.WaitQueueEmpty(5000));
    port = Listen();
    // The numbers go on at 10 after the 9 sent before the close, and 33 datagrams are again what
    // it takes to push out one block of 32.
    for (std::uint32_t i = 10; i < 43; ++i) {
        ASSERT_TRUE(console.Send(port, Datagram(kKind16Bit, i, 1000, 2000, 0xBB)));
    }
    ASSERT_TRUE(WaitUntil([&] { return collector.Count() == 1; }));
    EXPECT_EQ(collector.Blocks()[0].bytes, std::vector<std::uint8_t>(64000, 0xBB));
    EXPECT_EQ(window.CountOf(RegMsgZUZ::nMsgSyncLost), 0U);
}

// Silence: time-outs end the passes, at most 10 are logged, and a start during listening does
// not leave a second chain of passes behind. Stop ends the silent pass and nothing follows it.
TEST_F(UdpListenerTest, SilenceRestartAndStop) {
    // Nothing is sent in this test, so each pass lasts until its receive times out after about a
    // second.
    Listen();
    listener.StartListening(0);  // a second start while the first one's pass runs
    ASSERT_TRUE(WaitUntil([&] { return Lines("Starting UDP listener").size() == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return Lines("UDP listener ready").size() == 2; }));
    // Reads the whole log anew on each call and counts time-outs only after the second start line,
    // since the first start may have logged some of its own.
    const auto timeoutsSinceRestart = [&] {
        const auto lines = window.LogLines(RegMsgZUZ::nMsgSendLogfile);
        int starts = 0;
        int timeouts = 0;
        for (const auto& [source, text] : lines) {
            starts += text.rfind("Starting UDP listener", 0) == 0 ? 1 : 0;
            timeouts += (starts == 2 && text == "Timeout") ? 1 : 0;
        }
        return timeouts;
    };
    std::size_t longestQueue = 0;
    // 3.5 seconds allow three time-outs, or four with the one already under way. Two chains side
    // by side would log about seven and could leave more than one pass in the queue.
    const auto restarted = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - restarted < std::chrono::milliseconds(3500)) {
        longestQueue = std::max(longestQueue, listener.GetQueueLength());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_LE(timeoutsSinceRestart(), 4) << "one chain of passes: one time-out a second";
    EXPECT_LE(longestQueue, 1U);
    ASSERT_TRUE(WaitUntil([&] { return timeoutsSinceRestart() >= 10; }, std::chrono::seconds(30)));
    // Longer than one pass, so an eleventh time-out would have shown up by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(timeoutsSinceRestart(), 10) << "at most 10 time-outs are logged after a start";

    listener.StopListening();
    // Checked without waiting: the flag is already down when StopListening returns, while the
    // running pass still needs its time-out to end.
    EXPECT_FALSE(g_bUdpListening.load());
    ASSERT_TRUE(listener.WaitQueueEmpty(5000)) << "the silent pass ends at its time-out";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(listener.GetQueueLength(), 0U) << "no pass follows a stop";
    EXPECT_EQ(listener.BoundPort(), 0);
}

// A flood of signal reports and sequence gaps reaches the main window about once per 100 ms
// each, and the last report it gets is the newest one sent.
TEST_F(UdpListenerTest, FloodsOfReportsAndGapsAreHeldToOnePostPerInterval) {
    const int port = Listen();
    const CUdpSender sender;
    constexpr int kEach = 10000;
    // 10000 signals and as many gaps are spread over 20 rounds of 500 each, one round per 50 ms,
    // so the flood lasts about a second.
    constexpr int kRounds = 20;
    const auto started = std::chrono::steady_clock::now();
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kEach / kRounds; ++i) {
            // n runs from 0 to 9999, so the last signal carries 10000, which is kEach. The
            // sequence numbers are 3, 5, 7 and so on.
            const int n = round * (kEach / kRounds) + i;
            ASSERT_TRUE(sender.Send(port, SignalDatagram(n + 1)));
            // Every datagram skips a sequence number: one gap each.
            ASSERT_TRUE(sender.Send(port, Datagram(kKind16Bit, 2U * n + 3U, 4, 8, 1)));
        }
        // Sleeping until a time counted from the start, not for a fixed span, keeps a slow round
        // from delaying all the later ones.
        std::this_thread::sleep_until(started + std::chrono::milliseconds(50 * (round + 1)));
    }
    const auto lastSignal = [&] {
        std::int32_t frequency = 0;
        // The zero time limit and the predicate that is true at once turn this wait into a look at
        // the recorded messages. They stay in the window for the counts below, and the last match
        // wins, giving the newest report.
        window.WaitFor(
            [&](const std::vector<WindowMessage>& messages) {
                for (const auto& m : messages) {
                    if (m.id == RegMsgZUZ::nMsgCurrSignal) {
                        frequency =
                            dynamic_cast<const ConsoleSignalPayload&>(*m.payload).record.frequency;
                    }
                }
                return true;
            },
            std::chrono::milliseconds(0));
        return frequency;
    };
    ASSERT_TRUE(WaitUntil([&] { return lastSignal() == kEach; })) << "the newest report goes last";
    // Measured only after the last signal has arrived, so the span covers all signal posts. With
    // 1200 ms the limit is 1200 / 100 + 2 = 14.
    const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    // One post when each interval opens and at most one held back: about span / 100 ms.
    const auto most = static_cast<std::size_t>(span.count() / 100 + 2);
    const std::size_t signals = window.CountOf(RegMsgZUZ::nMsgCurrSignal);
    const std::size_t gaps = window.CountOf(RegMsgZUZ::nMsgSyncLost);
    RecordProperty("signals", static_cast<int>(signals));
    RecordProperty("gaps", static_cast<int>(gaps));
    // The lower limit shows that reports keep coming during the flood instead of being held back
    // until it ends.
    EXPECT_GE(signals, 5U);
    EXPECT_LE(signals, most) << span.count() << " ms";
    EXPECT_GE(gaps, 5U);
    EXPECT_LE(gaps, most) << span.count() << " ms";
}

}  // namespace
}  // namespace kestrel
