/*
 * Runs the console connection over loopback sockets, with a simulator or a listener that does not
 * answer in the console's place, and checks the boxes, timers, log lines and commands that result.
 * The connection sees socket readiness and timer ticks only while a test pumps the event source or
 * calls it directly, so a test that waits without pumping makes no progress on that side. Sending
 * and UDP listening run on their own threads, which is why their effects are waited for with a
 * limit. The fixture installs process-wide objects such as the log window and the settings store,
 * and removes them again after those threads have stopped.
 */
#include "console/ConsoleConnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "console/ConsoleXml.h"
#include "console/SocketError.h"
#include "core/AppState.h"
#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "core/RegistryOptions.h"
#include "core/SettingsStore.h"
#include "core/XMLMgr.h"
#include "tests/console/ConnectionTestSupport.h"
#include "tests/console/ConsoleTestSupport.h"
#include "tests/support/HeaderFacts.h"
#include "tests/support/RecordingWindow.h"
#include "tools/console-sim/ConsoleSimulator.h"

namespace kestrel {
namespace {

using testing::CBlockCollector;
using testing::CFullBacklogListener;
using testing::CPollEventSource;
using testing::CRecordingWindow;
using testing::CTestConnectionUi;
using testing::FreePort;
using testing::WaitUntil;
using Line = std::pair<std::string, std::string>;

// Gives each test a fresh connection with its own threads, logs, store and recorded user
// interface. A test starts a simulator or a listener of its own first, then takes its settings,
// then connects, because the settings carry the port of whatever is already running.
class ConsoleConnectionTest : public ::testing::Test {
  protected:
    // Puts the process-wide state in place before the threads start, since both threads may log as
    // soon as they run. An ASSERT that fails here keeps the test body from running, while TearDown
    // still runs.
    void SetUp() override {
        AppClosingFlag() = false;
        SetMainWindow(&workerLog);
        GetLogfile().SetWindow(&uiLog);
        GetRegistryOptions().SetStore(&store);
        // Fixed facts make the XML header the same on every run, so tests can compare whole
        // commands, including the "Created" time, character by character.
        SetXMLHeaderFactsSource(testing::FixedHeaderFacts);
        comms.SetName("TCP/IP Comms");
        listener.SetName("UDP Listener");
        listener.SetDataMain(&dataMain, &sampleRate);
        ASSERT_TRUE(comms.Start());
        ASSERT_TRUE(listener.Start());
    }
    // The order matters: the connection goes first because it uses both threads, then the listener
    // gets up to 5 seconds to work off its queue, then the threads stop. The process-wide pointers
    // are cleared last, so no running thread finds its log window or store gone.
    void TearDown() override {
        connection.reset();
        listener.StopListening();
        listener.WaitQueueEmpty(5000);
        comms.Stop();
        listener.Stop();
        SetXMLHeaderFactsSource(nullptr);
        GetRegistryOptions().SetStore(nullptr);
        GetLogfile().SetWindow(nullptr);
        SetMainWindow(nullptr);
    }

    // Port 0 lets the system choose a free port, which Settings() then reads back. The port and
    // sample rate are overwritten here, so values a test sets for them have no effect. A second
    // call replaces, and so destroys, the simulator of the first.
    sim::CConsoleSimulator& StartSimulator(sim::SimulatorOptions options = {}) {
        options.tcpPort = 0;
        options.scene.sampleRate = 96000;
        simulator = std::make_unique<sim::CConsoleSimulator>(std::move(options));
        std::string error;
        EXPECT_TRUE(simulator->Start(error)) << error;
        return *simulator;
    }

    // Call this after StartSimulator: with a simulator the TCP port is the simulator's, without
    // one it is merely a port that was free when asked for. Auto-connect is on in every set
    // returned, so a test that finds it off afterwards knows the connection cleared it.
    ConsoleConnectSettings Settings(const std::string& password = "open sesame") {
        ConsoleConnectSettings settings;
        settings.address = "127.0.0.1";
        settings.tcpPort = std::to_string(simulator ? simulator->Port() : FreePort(SOCK_STREAM));
        settings.udpPort = std::to_string(FreePort(SOCK_DGRAM));
        settings.password = password;
        settings.autoConnect = true;
        return settings;
    }

    // Needs a started simulator. The commands are copied once, so both ends of the count belong to
    // the same list even while more commands arrive.
    std::size_t CommandCount(const std::string& name) const {
        const auto commands = simulator->Commands();
        return static_cast<std::size_t>(std::count_if(
            commands.begin(), commands.end(), [&](const auto& c) { return c.Command() == name; }));
    }

    // The Connect command, with its steps (listener restart, host lookup) run to their end.
    void Connect(const ConsoleConnectSettings& settings) {
        // Not busy means only that the steps are over. The connection request may still be waiting
        // for its answer, in which case IsConnected() holds and IsLinkOpen() does not; tests that
        // need the open link pump further.
        connection->Connect(settings);
        EXPECT_TRUE(events.PumpUntil(*connection, [&] { return !connection->IsBusy(); }));
    }
    // Close may leave steps to run, so the pump goes on until they are done. A test that wants to
    // see the state right after the call uses the connection's own Close instead.
    void Close() {
        connection->Close();
        EXPECT_TRUE(events.PumpUntil(*connection, [&] { return !connection->IsBusy(); }));
    }

    // The count covers everything since the simulator started, not just what follows this call.
    // Pumping is needed because the second "Start" goes out only when the completed connection has
    // been reported to the connection object.
    bool PumpUntilCommands(const std::string& name, std::size_t count) {
        return events.PumpUntil(*connection, [&] { return CommandCount(name) >= count; });
    }

    // Settings for a console that never answers the connection request.
    ConsoleConnectSettings UnansweredSettings(const CFullBacklogListener& console) {
        // A listener that could not be set up is reported here, since the tests that use these
        // settings would otherwise fail later for a less obvious reason.
        EXPECT_TRUE(console.Ready());
        ConsoleConnectSettings settings = Settings();
        settings.tcpPort = std::to_string(console.Port());
        return settings;
    }

    // rfind with position 0 matches only at the beginning of the text, so this is a prefix test
    // that ignores the socket number and error that follow.
    bool AnySendFailed() const {
        const auto workers = WorkerLines();
        return std::any_of(workers.begin(), workers.end(), [](const Line& l) {
            return l.second.rfind("Async send failure", 0) == 0;
        });
    }

    // The two logs are separate windows with separate messages: lines written through the logfile
    // arrive here, lines reported by the worker threads arrive in WorkerLines(). Order can be
    // compared within one log but not across the two.
    std::vector<Line> UiLines() const { return uiLog.LogLines(RegMsgZUZ::nMsgAddText); }
    std::vector<Line> WorkerLines() const { return workerLog.LogLines(RegMsgZUZ::nMsgSendLogfile); }
    // Gives the first exact match of source and text, or lines.size() when there is none. Checking
    // the result against lines.size() is therefore a test for presence.
    static std::size_t IndexOf(const std::vector<Line>& lines, const Line& line) {
        return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) -
                                        lines.begin());
    }

    CRecordingWindow workerLog;
    CRecordingWindow uiLog;
    CMemorySettingsStore store;
    CCommsThread comms;
    // It is handed the addresses of dataMain and sampleRate, which are declared after it and so
    // are destroyed before it. TearDown must have stopped its thread by then.
    CUdpListener listener;
    CBlockCollector dataMain;
    std::atomic<std::uint32_t> sampleRate{0};
    CTestConnectionUi ui;
    CPollEventSource events{ui};
    std::unique_ptr<sim::CConsoleSimulator> simulator;
    // Declared last, so that everything passed to it is built before it and outlives it. Tests
    // that need their own resolver assign a new connection here, and the old one is destroyed only
    // after the new one is built.
    std::unique_ptr<CConsoleConnection> connection =
        std::make_unique<CConsoleConnection>(ui, events, comms, listener, &dataMain);
};

TEST_F(ConsoleConnectionTest, ConnectRestartsTheListenerAndSendsStartWithAMaskedPassword) {
    StartSimulator();
    listener.StartListening(0);  // already listening on another port
    // The listener starts on its own thread; without this wait Connect could run before there is
    // anything to restart.
    ASSERT_TRUE(WaitUntil([] { return g_bUdpListening.load(); }));
    const ConsoleConnectSettings settings = Settings();

    Connect(settings);
    ASSERT_TRUE(connection->IsConnected());
    EXPECT_FALSE(connection->CanConnect());
    EXPECT_TRUE(connection->CanClose());
    EXPECT_EQ(listener.BoundPort(), std::stoi(settings.udpPort));
    // The request is under way: not yet shown open, and no keep-alive before it completes.
    EXPECT_FALSE(connection->IsLinkOpen());
    EXPECT_EQ(ui.timers.count(CConsoleConnection::kKeepAliveTimer), 0U);
    // "Start" goes once when the request is under way and once when it completes.
    ASSERT_TRUE(PumpUntilCommands("Start", 2));
    // The keep-alive timer is started by the completion of the connection, which also stops the
    // timer that bounds the wait for it. Seeing the second "Start" at the simulator proves that
    // completion has been handled.
    EXPECT_EQ(ui.timers[CConsoleConnection::kKeepAliveTimer], 1000U);
    EXPECT_EQ(ui.timers.count(CConsoleConnection::kConnectTimer), 0U);
    ASSERT_TRUE(events.PumpUntil(*connection, [&] { return dataMain.Count() >= 1; }))
        << "the stream from the console's address flows";
    // The one recorded pair is what CurrentFft() of the test's user interface returns, so the
    // sizes come from the user interface and are passed on once.
    EXPECT_EQ(dataMain.FftSizes(), (std::vector<std::pair<int, int>>{{4096, 1024}}));
    EXPECT_EQ(ui.linkNotices, std::vector<bool>{true}) << "the link opened once";
    EXPECT_TRUE(connection->IsLinkOpen());
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(store.Read("Options", "CMainFrame::AutoConnect").value_or("") == "1");

    const std::string expected =
        "<Vantreco xml:lang=\"EN\" Description=\"Vantreco interface XML\" "
        "Created=\"07-Mar-2026 14:05\"><Defn Command=\"Start\" UDPPort=\"" +
        settings.udpPort + "\" Password=\"open sesame\"/></Vantreco>";
    for (const auto& command : simulator->Commands()) {
        EXPECT_EQ(command.text, expected);
        // The frame has 24 bytes besides the text, and the text takes two bytes a character plus
        // two more. A text of 100 characters would give 24 + 2 * 101 = 226 bytes.
        EXPECT_EQ(command.frame.size(), 24 + 2 * (expected.size() + 1));
        EXPECT_EQ(command.frame, sim::CConsoleSimulator::Frame(expected));
    }

    // The log: the restart, both "Start" lines masked, the password nowhere.
    const auto lines = UiLines();
    // Differs from the expected command only in the password: eight asterisks stand where the real
    // one has eleven characters, so the logged line does not show its length either.
    const std::string masked =
        "<Vantreco xml:lang=\"EN\" Description=\"Vantreco interface XML\" "
        "Created=\"07-Mar-2026 14:05\"><Defn Command=\"Start\" UDPPort=\"" +
        settings.udpPort + "\" Password=\"********\"/></Vantreco>";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), Line{"Start", masked}), 2);
    const std::size_t starting =
        IndexOf(lines, Line{"UDP Listener", "Starting port " + settings.udpPort});
    ASSERT_LT(starting, lines.size());
    EXPECT_EQ(lines[starting + 1], Line("", ""));
    EXPECT_LT(IndexOf(lines, Line{"Console Connection", "Address ..: 127.0.0.1"}), lines.size());
    EXPECT_LT(IndexOf(lines, Line{"", "Port .....: " + settings.tcpPort}), lines.size());
    EXPECT_LT(
        IndexOf(lines, Line{"Console Connection", "Connected to 127.0.0.1:" + settings.tcpPort}),
        lines.size());
    // Both logs are searched, because the command passes through the connection and the sending
    // thread, and either one could write it out.
    for (const auto& all : {UiLines(), WorkerLines()}) {
        for (const auto& [source, text] : all) {
            EXPECT_EQ(text.find("open sesame"), std::string::npos) << text;
        }
    }
    const auto workers = WorkerLines();
    // One start comes from the test's own StartListening(0) and one from Connect, so a count of
    // two shows that a listener already running was restarted and not just kept.
    EXPECT_EQ(std::count_if(workers.begin(), workers.end(),
                            [](const Line& l) {
                                return l.second.rfind("Starting UDP listener on port", 0) == 0;
                            }),
              2);
}

TEST_F(ConsoleConnectionTest, KeepAliveSendsEveryAckAndLogsTheFirstTen) {
    StartSimulator();
    Connect(Settings());
    ASSERT_TRUE(PumpUntilCommands("Start", 2));
    for (int i = 0; i < 12; ++i) {
        // Called directly because the pump leaves the keep-alive timer to the tests; twelve ticks
        // therefore take no real time.
        connection->OnKeepAliveTimer();
    }
    // All twelve must arrive although only ten are logged: the limit applies to the log lines, not
    // to the sending.
    ASSERT_TRUE(PumpUntilCommands("Ack", 12));
    const auto lines = UiLines();
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [](const Line& l) { return l.first == "Ack"; }),
        10);
    const std::string ack =
        "<Vantreco xml:lang=\"EN\" Description=\"Vantreco interface XML\" "
        "Created=\"07-Mar-2026 14:05\"><Defn Command=\"Ack\"/></Vantreco>";
    EXPECT_EQ(simulator->Commands().back().frame, sim::CConsoleSimulator::Frame(ack));
    // One status message for each command sent: 2 "Start" + 12 "Ack" = 14. The limit of ten does
    // not apply to these.
    EXPECT_EQ(workerLog.CountOf(RegMsgZUZ::nMsgCommsStatus), 14U);
}

TEST_F(ConsoleConnectionTest, CloseSendsStopBeforeTheDisconnectLine) {
    StartSimulator();
    Connect(Settings());
    ASSERT_TRUE(PumpUntilCommands("Start", 2));
    Close();
    EXPECT_FALSE(connection->IsConnected());
    EXPECT_TRUE(connection->CanConnect());
    EXPECT_EQ(ui.linkNotices, (std::vector<bool>{true, false}));
    EXPECT_FALSE(g_bUdpListening.load());
    EXPECT_EQ(ui.timers.count(CConsoleConnection::kKeepAliveTimer), 0U);
    EXPECT_EQ(events.Watched(), 0U);
    // "Stop" is still travelling when Close has finished, since another thread sends it and the
    // simulator reads it, so the test waits for it to become the last command received.
    ASSERT_TRUE(simulator->WaitForCommands(
        [](const auto& commands) {
            return !commands.empty() && commands.back().Command() == "Stop";
        },
        std::chrono::seconds(5)));
    const auto lines = UiLines();
    // Without a "Stop" line this index is lines.size(), which is greater than the index of the
    // disconnect line. The comparison below thus fails both for a missing line and for a wrong
    // order.
    const std::size_t stop = static_cast<std::size_t>(
        std::find_if(lines.begin(), lines.end(), [](const Line& l) { return l.first == "Stop"; }) -
        lines.begin());
    const std::size_t disconnect =
        IndexOf(lines, Line{"Console Connection", "Sending disconnect, status = 0"});
    ASSERT_LT(disconnect, lines.size());
    EXPECT_LT(stop, disconnect);
    // Later keep-alive ticks do nothing.
    connection->OnKeepAliveTimer();
    // Gives an "Ack" sent by mistake time to arrive; counting at once would pass even if one were
    // on its way.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(CommandCount("Ack"), 0U);
}

TEST_F(ConsoleConnectionTest, RefusedConnectionGivesOneErrorBoxAndStopsTheListener) {
    // A port held bound without listening: refused, and no connection to itself can take it.
    const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = testing::Ipv4("127.0.0.1");
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The bind asked for port 0, so the port the system chose has to be read back before it can be
    // put into the settings.
    ASSERT_EQ(::getsockname(held, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ConsoleConnectSettings settings = Settings();
    settings.tcpPort = std::to_string(ntohs(address.sin_port));
    settings.address = "localhost";  // resolved by lookup
    Connect(settings);
    // A refusal may be reported only after the steps have ended, so the fixture's Connect can
    // return before the box appears. The result is not checked here because the next line checks
    // the number of boxes.
    events.PumpUntil(*connection, [&] { return !ui.boxes.empty(); });
    ASSERT_EQ(ui.boxes.size(), 1U);
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    // The box names the host as it was entered, not the address it was resolved to, followed by
    // the system's text for the error.
    EXPECT_EQ(ui.boxes[0].text,
              "Error connecting to localhost:" + settings.tcpPort + " - Connection refused.");
    EXPECT_FALSE(connection->IsConnected());
    EXPECT_TRUE(connection->CanConnect());
    EXPECT_FALSE(g_bUdpListening.load());
    EXPECT_EQ(events.Watched(), 0U);
    EXPECT_TRUE(ui.linkNotices.empty()) << "a link that never opened does not close";
    const auto lines = UiLines();
    EXPECT_LT(IndexOf(lines, Line{"Console Connection", "Closing..."}), lines.size());
    // Nothing more happens afterwards.
    events.PumpUntil(
        *connection, [] { return false; }, std::chrono::milliseconds(200));
    // The condition passed to the pump above never holds, so it runs for its full 200 ms and its
    // false result is expected. Other tests use the same idiom to show that nothing further
    // happens.
    EXPECT_EQ(ui.boxes.size(), 1U);
}

TEST_F(ConsoleConnectionTest, InvalidPortsAreRefusedBeforeAnySocketOpens) {
    struct Case {
        std::string tcp;
        std::string udp;
        std::string text;
    };
    // Each case has one bad port, so the text shows which field was at fault and quotes it as
    // entered. Covered are a value above 65535, zero just below the range, trailing letters, an
    // empty field and a minus sign.
    const Case cases[] = {
        {"50009", "70000", "Invalid UDP port \"70000\" - a port is a number from 1 to 65535"},
        {"50009", "0", "Invalid UDP port \"0\" - a port is a number from 1 to 65535"},
        {"50009", "12ab", "Invalid UDP port \"12ab\" - a port is a number from 1 to 65535"},
        {"", "50010", "Invalid TCP port \"\" - a port is a number from 1 to 65535"},
        {"-1", "50010", "Invalid TCP port \"-1\" - a port is a number from 1 to 65535"},
    };
    for (const Case& c : cases) {
        // The same connection serves all cases, so each one also shows that a refused attempt
        // leaves it ready for another.
        ui.boxes.clear();
        ConsoleConnectSettings settings = Settings();
        settings.tcpPort = c.tcp;
        settings.udpPort = c.udp;
        Connect(settings);
        ASSERT_EQ(ui.boxes.size(), 1U);
        EXPECT_EQ(ui.boxes[0].text, c.text);
        // Captions tell the sources of failure apart: "Console Connection" for what fails before a
        // request is under way, such as a bad port or a failed lookup, and "Error" for a request
        // that fails later or a message from the console.
        EXPECT_EQ(ui.boxes[0].caption, "Console Connection");
        EXPECT_FALSE(connection->IsAutoConnect());
    }
    EXPECT_FALSE(g_bUdpListening.load());
    const auto lines = UiLines();
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const Line& l) {
        return l.second.rfind("Starting port", 0) == 0;
    }));
    EXPECT_EQ(events.Watched(), 0U);
}

TEST_F(ConsoleConnectionTest, ConsoleErrorRepliesShowOneBoxWhateverTheFraming) {
    // The flag says whether the fault makes the reader reject a frame header. Split and joined
    // replies are valid framing and must cause no rejection; a wrong mark or total must cause one
    // for each reply.
    const std::pair<sim::ReplyFault, bool> faults[] = {
        {sim::ReplyFault::kNone, false},      {sim::ReplyFault::kBadMark, true},
        {sim::ReplyFault::kShortTotal, true}, {sim::ReplyFault::kLongTotal, true},
        {sim::ReplyFault::kSplit, false},     {sim::ReplyFault::kCoalesce, false},
    };
    for (const auto& [fault, losesStep] : faults) {
        sim::SimulatorOptions options;
        options.say = "Receiver overheated";
        options.replyFault = fault;
        // Each round gets a new simulator and with it a new port, so Settings() has to be called
        // again after this line.
        StartSimulator(options);
        ui.boxes.clear();
        // Empties the log, since the counts below are exact and lines of the round before would be
        // added to them.
        uiLog.Take();
        Connect(Settings());
        // Two "Start"s, two replies; replies that arrive together show one box.
        const std::string said = "Message = " + sim::CConsoleSimulator::CommandText(
                                                    "Error", {{"Message", "Receiver overheated"}});
        // Waits for the log and not for the boxes: each reply is logged, while the number of boxes
        // depends on whether the second reply arrives while the first box is open.
        ASSERT_TRUE(events.PumpUntil(*connection, [&] {
            const auto lines = UiLines();
            return std::count(lines.begin(), lines.end(), Line{"Read", said}) == 2;
        })) << static_cast<int>(fault);
        ASSERT_GE(ui.boxes.size(), 1U);
        EXPECT_LE(ui.boxes.size(), 2U);
        EXPECT_EQ(ui.boxes[0].text, "Receiver overheated");
        EXPECT_EQ(ui.boxes[0].caption, "Error");
        const auto lines = UiLines();
        const auto lost = std::count_if(lines.begin(), lines.end(), [](const Line& l) {
            return l.second.rfind("Frame header rejected", 0) == 0;
        });
        // Two replies, one for each "Start", give two rejected headers when the fault damages
        // them. Both messages were still read, so the reader finds the text again after a
        // rejection.
        EXPECT_EQ(lost, losesStep ? 2 : 0) << static_cast<int>(fault);
        EXPECT_TRUE(connection->IsConnected()) << "a bad frame does not end the session";
        // The connection outlives the round, so it has to be closed before the next Connect. This
        // happens while the simulator is still there to receive the "Stop".
        Close();
        simulator->Stop();
    }
}

TEST_F(ConsoleConnectionTest, OnlyAnExactErrorCommandShowsABoxAndOnlyOneAtATime) {
    StartSimulator();
    Connect(Settings());
    ASSERT_TRUE(PumpUntilCommands("Start", 2));
    const auto frame = [](const std::string& command, const std::string& message) {
        return sim::CConsoleSimulator::Frame(
            sim::CConsoleSimulator::CommandText(command, {{"Message", message}}));
    };
    // Three intact frames sent in one piece, so only their contents can keep the box away: a
    // command that differs in case, a document with a DOCTYPE, and XML that breaks off inside a
    // tag.
    simulator->SendToClients(
        frame("error", "lower case") +
        sim::CConsoleSimulator::Frame("<!DOCTYPE Vantreco [<!ENTITY e \"x\">]><Vantreco><Defn "
                                      "Command=\"Error\" Message=\"doctype\"/></Vantreco>") +
        sim::CConsoleSimulator::Frame("<Vantreco><Defn Command=\"Error\""));
    simulator->SendToClients(frame("Ack", "ignored"));
    // Waits for four "Read" lines, three from the joined frames and one from the "Ack". Without
    // this wait the check for no boxes could pass before anything had been read.
    ASSERT_TRUE(events.PumpUntil(*connection, [&] {
        const auto lines = UiLines();
        return std::count_if(lines.begin(), lines.end(),
                             [](const Line& l) { return l.first == "Read"; }) >= 4;
    }));
    EXPECT_TRUE(ui.boxes.empty());

    // While a box is open, events go on; a second "Error" is logged but not shown.
    ui.onBox = [&] {
        ui.onBox = nullptr;
        simulator->SendToClients(frame("Error", "second"));
        events.PumpUntil(*connection, [&] {
            const auto lines = UiLines();
            return std::find(lines.begin(), lines.end(),
                             Line{"Read", "Message = " + sim::CConsoleSimulator::CommandText(
                                                             "Error", {{"Message", "second"}})}) !=
                   lines.end();
        });
    };
    simulator->SendToClients(frame("Error", "first"));
    ASSERT_TRUE(events.PumpUntil(*connection, [&] { return !ui.boxes.empty(); }));
    // The box is recorded before onBox runs, and onBox pumps until "second" has been logged. When
    // the outer pump returns, the second message has thus been handled, and a count of one means
    // it got no box.
    ASSERT_EQ(ui.boxes.size(), 1U);
    EXPECT_EQ(ui.boxes[0].text, "first");
}

TEST_F(ConsoleConnectionTest, WrongPasswordIsAnsweredWithAnError) {
    sim::SimulatorOptions options;
    options.password = "right";
    StartSimulator(options);
    Connect(Settings("wrong"));
    ASSERT_TRUE(events.PumpUntil(*connection, [&] { return !ui.boxes.empty(); }));
    // The text comes from the simulator's reply, so a wrong password takes the same path as any
    // other "Error" command and needs no handling of its own in the connection.
    EXPECT_EQ(ui.boxes[0].text, "Invalid password");
    EXPECT_EQ(ui.boxes[0].caption, "Error");
}

TEST_F(ConsoleConnectionTest, ConsoleClosingTheConnectionStopsEverythingWithoutABox) {
    StartSimulator();
    Connect(Settings());
    ASSERT_TRUE(PumpUntilCommands("Start", 2));
    simulator->ResetClients();
    ASSERT_TRUE(events.PumpUntil(*connection, [&] { return !connection->IsConnected(); }));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(ui.linkNotices, (std::vector<bool>{true, false}));
    EXPECT_FALSE(g_bUdpListening.load());
    EXPECT_EQ(events.Watched(), 0U);
    const auto lines = UiLines();
    EXPECT_LT(IndexOf(lines, Line{"Console Connection", "Closing..."}), lines.size());
    // A late event of the closed socket changes nothing.
    const std::size_t logged = UiLines().size();
    // The event source keeps the last id it was given even after the socket is unwatched. Passing
    // it again imitates an event that was already waiting when the connection closed.
    connection->OnSocketReady(events.lastId, true, true);
    EXPECT_EQ(UiLines().size(), logged);
    EXPECT_TRUE(ui.boxes.empty());
    // Commands still queued for the closed socket fail and are logged, without a signal.
    connection->OnKeepAliveTimer();
    // Goes straight to the sending thread, past the connection, which no longer sends anything
    // itself.
    comms.Send("late");
    ASSERT_TRUE(comms.WaitQueueEmpty(5000));
    ASSERT_TRUE(WaitUntil([&] {
        const auto workers = WorkerLines();
        return std::any_of(workers.begin(), workers.end(), [](const Line& l) {
            return l.second.rfind("Async send failure, socket = ", 0) == 0;
        });
    }));
}

TEST_F(ConsoleConnectionTest, AutoConnectIsClearedByAFailedAttempt) {
    // The last argument is a throwaway string that lives until the end of the statement; the test
    // does not look at it. The value must be stored before LoadAutoConnect reads it.
    store.Write("Options", "CMainFrame::AutoConnect", "1", *std::make_unique<std::string>());
    connection->LoadAutoConnect();
    EXPECT_TRUE(connection->BeginAutoConnect());
    EXPECT_TRUE(connection->IsAutoConnectPending());
    ConsoleConnectSettings settings = Settings();
    settings.address = "127.0.0.1";
    // Above 65535, so the attempt fails at the port check and needs neither a simulator nor a
    // wait.
    settings.tcpPort = "99999";
    Connect(settings);
    EXPECT_FALSE(connection->IsAutoConnectPending());
    EXPECT_FALSE(connection->IsAutoConnect());
    // The failure is written to the store as well, so the next start of the program does not
    // repeat an attempt that cannot work.
    EXPECT_EQ(store.Read("Options", "CMainFrame::AutoConnect").value_or(""), "0");
}

TEST_F(ConsoleConnectionTest, ACancelledAutomaticConnectEndsThePendingOneAndKeepsAutoConnect) {
    store.Write("Options", "CMainFrame::AutoConnect", "1", *std::make_unique<std::string>());
    connection->LoadAutoConnect();
    ASSERT_TRUE(connection->BeginAutoConnect());
    // Unlike a failed attempt, a cancel ends only the pending one. The stored "1" is left as it
    // is, and BeginAutoConnect can succeed again.
    connection->CancelAutoConnect();
    EXPECT_FALSE(connection->IsAutoConnectPending());
    // The next start connects on its own again.
    EXPECT_TRUE(connection->IsAutoConnect());
    EXPECT_EQ(store.Read("Options", "CMainFrame::AutoConnect").value_or(""), "1");
    EXPECT_TRUE(connection->BeginAutoConnect());
    EXPECT_TRUE(connection->IsAutoConnectPending());
}

// Stands in for a name service that does not answer until the test lets it.
class CSilentResolver : public IHostResolver {
  public:
    // Blocks its caller, so it must not be called on the thread that pumps. The count goes up
    // before the wait, which lets Asked() see a lookup that has not returned; the wait gives up
    // the lock, so Asked() and Release() can get in.
    HostAnswer Resolve(const std::string& /*name*/) override {
        std::unique_lock<std::mutex> guard(m_lock);
        ++m_nAsked;
        m_changed.wait(guard, [this] { return m_bRelease; });
        HostAnswer answer;
        answer.found = true;
        answer.address = testing::Ipv4("127.0.0.1");
        return answer;
    }
    // The flag stays set, so lookups that start later return at once and one Release is enough for
    // a whole test.
    void Release() {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_bRelease = true;
        m_changed.notify_all();
    }
    int Asked() {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_nAsked;
    }

  private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_nAsked = 0;
    bool m_bRelease = false;
};

TEST_F(ConsoleConnectionTest, ALookupWithoutAnswerFailsAtItsBoundWhileTheLoopRuns) {
    StartSimulator();
    auto resolver = std::make_shared<CSilentResolver>();
    // The test keeps its own share of the resolver, so it can ask for the count and release the
    // lookup while the connection uses it.
    connection =
        std::make_unique<CConsoleConnection>(ui, events, comms, listener, &dataMain, resolver);
    store.Write("Options", "CMainFrame::AutoConnect", "1", *std::make_unique<std::string>());
    ConsoleConnectSettings settings = Settings();
    settings.address = "console.example";

    // Called directly because the fixture's Connect would pump until the steps end, and this test
    // has to watch the rounds while they are still running.
    connection->Connect(settings);
    const auto started = std::chrono::steady_clock::now();
    int rounds = 0;
    ASSERT_TRUE(events.PumpUntil(
        *connection,
        [&] {
            // The condition is evaluated once before each round, so it doubles as a counter of
            // rounds.
            ++rounds;
            if (connection->IsBusy()) {
                EXPECT_FALSE(connection->CanConnect()) << "Connect is disabled meanwhile";
            }
            return !ui.boxes.empty();
        },
        std::chrono::seconds(60)));
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, CConsoleConnection::kLookupWait);
    // A round waits at most 5 ms for sockets, so five seconds allow about 5000 / 5 = 1000 rounds.
    // The limit of 100 leaves room for a slow machine, yet a loop blocked by the lookup would stay
    // far below it.
    EXPECT_GT(rounds, 100) << "the loop kept serving events";
    ASSERT_EQ(ui.boxes.size(), 1U);
    EXPECT_EQ(ui.boxes[0].text,
              "Error getting host info for \"console.example\" - no answer within 5 seconds");
    EXPECT_EQ(ui.boxes[0].caption, "Console Connection");
    EXPECT_FALSE(connection->IsConnected());
    EXPECT_TRUE(connection->CanConnect());
    EXPECT_FALSE(connection->IsAutoConnect());
    EXPECT_EQ(store.Read("Options", "CMainFrame::AutoConnect").value_or(""), "0");
    const auto lines = UiLines();
    EXPECT_LT(IndexOf(lines, Line{"Console Connection", ui.boxes[0].text}), lines.size());
    EXPECT_EQ(resolver->Asked(), 1);

    // A second Connect waits for the lookup still outstanding; the late answer of the first
    // is dropped, and the second one's answer connects.
    connection->Connect(settings);
    events.PumpUntil(
        *connection, [] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(resolver->Asked(), 1) << "at most one lookup outstanding";
    resolver->Release();
    ASSERT_TRUE(events.PumpUntil(*connection, [&] { return !connection->IsBusy(); }));
    // The second lookup was asked for only after the first had returned. Had the first one's
    // answer been used for the second Connect, the count would still be 1.
    EXPECT_EQ(resolver->Asked(), 2);
    EXPECT_TRUE(connection->IsConnected());
    ASSERT_TRUE(PumpUntilCommands("Start", 2));
    EXPECT_EQ(ui.boxes.size(), 1U);
}

TEST_F(ConsoleConnectionTest, AListenerThatCannotStartFailsAfterItsBoundWithoutConnecting) {
    StartSimulator();
    // The UDP port is taken: the listener cannot bind it.
    const int taken = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    // The address and port stay zero, which binds all interfaces on a port the system picks. A UDP
    // socket holds its port by being bound, so nothing more is needed to get in the listener's
    // way.
    address.sin_family = AF_INET;
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ConsoleConnectSettings settings = Settings();
    settings.udpPort = std::to_string(ntohs(address.sin_port));

    connection->Connect(settings);
    EXPECT_TRUE(connection->IsBusy());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(events.PumpUntil(*connection, [&] { return !ui.boxes.empty(); }));
    // The failure is reported only when the bound has passed, because the listener works on its
    // own thread and the connection waits for it to come up.
    EXPECT_GE(std::chrono::steady_clock::now() - started, CConsoleConnection::kListenerWait);
    ::close(taken);
    ASSERT_EQ(ui.boxes.size(), 1U);
    EXPECT_EQ(ui.boxes[0].text, "Failed to start UDP listener, see logfile");
    EXPECT_EQ(ui.boxes[0].caption, "Start");
    EXPECT_FALSE(connection->IsConnected());
    EXPECT_TRUE(connection->CanConnect());
    // A simulator is running and could have been reached, so no "Start" shows that the attempt
    // ended at the listener, before the console was contacted.
    EXPECT_EQ(CommandCount("Start"), 0U);
    EXPECT_EQ(ui.timers.count(CConsoleConnection::kStepTimer), 0U);
}

TEST_F(ConsoleConnectionTest, ConsoleTextsAreShownAndLoggedWithTheirControlCharactersEscaped) {
    StartSimulator();
    Connect(Settings());
    ASSERT_TRUE(PumpUntilCommands("Start", 2));
    // What XML lets a reply carry: escaped markup, line breaks and tabs as character
    // references, DEL and C1 characters as they are.
    simulator->SendToClients(sim::CConsoleSimulator::Frame(
        "<Vantreco><Defn Command=\"Error\" Message=\"&lt;b&gt;Overheated&lt;/b&gt;&#13;&#10;"
        "DEL\x7f NEL\xc2\x85 tab&#9;end\"/></Vantreco>"));
    ASSERT_TRUE(events.PumpUntil(*connection, [&] { return !ui.boxes.empty(); }));
    // Each control character becomes a backslash, an x and two hex digits: 13 gives \x0D, 10 gives
    // \x0A and a tab \x09. The bytes c2 85 are a single character in UTF-8, U+0085, and so give
    // one \x85. Markup characters are shown as they are.
    const std::string shown = "<b>Overheated</b>\\x0D\\x0ADEL\\x7F NEL\\x85 tab\\x09end";
    EXPECT_EQ(ui.boxes[0].text, shown);
    const auto lines = UiLines();
    const auto read = std::find_if(lines.begin(), lines.end(), [](const Line& l) {
        return l.first == "Read" && l.second.find("Overheated") != std::string::npos;
    });
    ASSERT_NE(read, lines.end());
    EXPECT_EQ(read->second.find_first_of("\r\n\t\x7f"), std::string::npos) << read->second;
    // The log holds the reply as it was received, so the tab is still the reference &#9; there,
    // while the box shows the parsed value with \x09. Only characters that are present as such are
    // escaped in the log.
    EXPECT_NE(read->second.find("DEL\\x7F NEL\\x85 tab&#9;end"), std::string::npos) << read->second;
}

// A command as the channel grid sends one.
std::string SetFrequencyText() {
    CConsoleXml command;
    return command.SetFrequency(7100000);
}

// The one line that drops what waited for a connection that did not complete.
Line HeldDropped() {
    // The two are the first "Start", held from the moment the request is made, and the one command
    // the test sends. A test that compares with this line must therefore send exactly one command
    // while the request waits.
    return {"Console Connection",
            "2 command(s) for the console dropped: the connection did not complete"};
}

TEST_F(ConsoleConnectionTest, AConnectLeftUnansweredFailsAtItsBoundWithoutEverShowingConnected) {
    CFullBacklogListener console;
    const ConsoleConnectSettings settings = UnansweredSettings(console);
    const auto started = std::chrono::steady_clock::now();
    Connect(settings);
    // Under way: Close can cancel it, Connect waits for it.
    EXPECT_TRUE(connection->IsConnected());
    EXPECT_FALSE(connection->CanConnect());
    EXPECT_TRUE(connection->CanClose());
    connection->Send(SetFrequencyText());
    connection->OnKeepAliveTimer();  // a stray tick sends nothing before the connection completes

    bool everOpen = false;
    ASSERT_TRUE(events.PumpUntil(
        *connection,
        [&] {
            // Sampled on every round and not just at the end, so a link shown open for a moment
            // would be noticed too.
            everOpen = everOpen || connection->IsLinkOpen();
            return !ui.boxes.empty();
        },
        std::chrono::seconds(11)));
    EXPECT_GE(std::chrono::steady_clock::now() - started, CConsoleConnection::kConnectWait);
    EXPECT_FALSE(everOpen);
    EXPECT_TRUE(ui.linkNotices.empty());
    ASSERT_EQ(ui.boxes.size(), 1U);
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    // No socket reports this error. The connect timer ends the wait once it is due, and the box
    // uses the text of ETIMEDOUT so that it reads like any other failed connection.
    EXPECT_EQ(ui.boxes[0].text, "Error connecting to 127.0.0.1:" + settings.tcpPort + " - " +
                                    CSocketError(ErrnoValue{ETIMEDOUT}).Text());
    EXPECT_FALSE(connection->IsConnected());
    EXPECT_TRUE(connection->CanConnect());
    EXPECT_FALSE(g_bUdpListening.load());
    EXPECT_EQ(events.Watched(), 0U);
    // Stopping a timer removes it from the map, so an empty map means that every timer started was
    // also stopped.
    EXPECT_TRUE(ui.timers.empty()) << "no keep-alive, bound or step left running";
    EXPECT_TRUE(connection->IsAutoConnect()) << "a failed completion leaves auto-connect alone";

    // The request was logged as made; what waited for it is dropped with one line, and nothing
    // reached the sender to fail there one by one.
    const auto lines = UiLines();
    EXPECT_LT(
        IndexOf(lines, Line{"Console Connection", "Connected to 127.0.0.1:" + settings.tcpPort}),
        lines.size());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), HeldDropped()), 1);
    EXPECT_LT(IndexOf(lines, Line{"Console Connection", "Closing..."}), lines.size());
    EXPECT_TRUE(
        std::none_of(lines.begin(), lines.end(), [](const Line& l) { return l.first == "Ack"; }));
    ASSERT_TRUE(comms.WaitQueueEmpty(5000));
    EXPECT_EQ(workerLog.CountOf(RegMsgZUZ::nMsgCommsStatus), 0U);
    EXPECT_FALSE(AnySendFailed());
    events.PumpUntil(
        *connection, [] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(ui.boxes.size(), 1U);
}

TEST_F(ConsoleConnectionTest, WhatWaitsForALateConnectionReachesTheConsoleInOrder) {
    CFullBacklogListener console;
    comms.SetFrameCompletionMs(200);  // a frame's own bound is no limit on the connect
    Connect(UnansweredSettings(console));
    connection->Send(SetFrequencyText());
    events.PumpUntil(
        *connection, [] { return false; }, std::chrono::milliseconds(500));
    // 500 ms have passed, more than twice the 200 ms set for a frame, and the request is neither
    // completed nor given up.
    EXPECT_FALSE(connection->IsLinkOpen());
    ASSERT_TRUE(console.TakeWaiting());  // the connecting side's next try is answered
    ASSERT_TRUE(events.PumpUntil(
        *connection, [&] { return connection->IsLinkOpen(); }, CConsoleConnection::kConnectWait));
    EXPECT_EQ(ui.timers[CConsoleConnection::kKeepAliveTimer], 1000U);
    EXPECT_EQ(ui.timers.count(CConsoleConnection::kConnectTimer), 0U);

    const int accepted = console.Accept();
    ASSERT_GE(accepted, 0);
    // Limits each receive to 10 seconds, so that missing commands end the loop and fail the
    // comparison below instead of hanging the test.
    const timeval bound{10, 0};
    ::setsockopt(accepted, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    CFrameReader reader;
    std::vector<std::string> received;
    std::uint8_t buffer[4096];
    // TCP may split a frame over several receives or join several in one. The reader keeps what is
    // incomplete, and the inner loop takes out every whole frame before more is received. Blocking
    // here is possible because another thread does the sending.
    while (received.size() < 3) {
        const ssize_t got = ::recv(accepted, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        reader.Append(buffer, static_cast<std::size_t>(got));
        std::string text;
        while (reader.Next(text) == CFrameReader::Event::kFrame) {
            received.push_back(ParseConsoleReply(text).command);
        }
    }
    ::close(accepted);
    // The first two waited for the connection and keep their order; the second "Start" belongs to
    // the completion and comes after them.
    EXPECT_EQ(received, (std::vector<std::string>{"Start", "SetFrequency", "Start"}));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_FALSE(AnySendFailed());
    const auto lines = UiLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), HeldDropped()), 0);
}

TEST_F(ConsoleConnectionTest, CloseWhileTheRequestWaitsCancelsItAtOnceWithoutStop) {
    CFullBacklogListener console;
    Connect(UnansweredSettings(console));
    connection->Send(SetFrequencyText());
    // Drops the lines of the connect, so the log can be compared as a whole further down.
    uiLog.Take();

    // Called without the fixture's pump to show that nothing is left to run: the connection is
    // idle as soon as the call returns.
    connection->Close();
    EXPECT_FALSE(connection->IsBusy());
    EXPECT_FALSE(connection->IsConnected());
    EXPECT_TRUE(connection->CanConnect());
    EXPECT_FALSE(g_bUdpListening.load());
    EXPECT_EQ(events.Watched(), 0U);
    EXPECT_TRUE(ui.timers.empty());
    // The exact list also shows what is absent: there is no "Stop" line, since no console was ever
    // reached that could be told to stop.
    EXPECT_EQ(
        UiLines(),
        (std::vector<Line>{
            HeldDropped(), {"Console Connection", "Sending disconnect, status = 0"}, {"", ""}}));
    ASSERT_TRUE(comms.WaitQueueEmpty(5000));
    EXPECT_EQ(workerLog.CountOf(RegMsgZUZ::nMsgCommsStatus), 0U) << "nothing was sent";
    events.PumpUntil(
        *connection, [] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(ui.boxes.empty());
}

// Answers every name at once with one fixed answer.
class CFixedResolver : public IHostResolver {
  public:
    explicit CFixedResolver(HostAnswer answer) : m_answer(std::move(answer)) {}
    HostAnswer Resolve(const std::string& /*name*/) override { return m_answer; }

  private:
    HostAnswer m_answer;
};

TEST_F(ConsoleConnectionTest, ConnectShowsAFailureBoxOnlyOnceItsStepsHaveEnded) {
    const std::string unreachable = CSocketError(ErrnoValue{ENETUNREACH}).Text();
    struct Case {
        std::string address;
        HostAnswer answer;
        std::string box;  // "{port}" stands for the TCP port
    };
    // A broadcast address fails the connect at once; a name may lead to one.
    const Case cases[] = {
        {"255.255.255.255",
         {},
         "Error 10051 connecting to 255.255.255.255 port {port} - " + unreachable},
        {"console.example",
         {true, testing::Ipv4("255.255.255.255"), {}},
         "Error 10051 connecting to console.example port {port} - " + unreachable},
        {"console.example",
         {false, 0, "Name or service not known"},
         "Error getting host info for \"console.example\" - Name or service not known"},
    };
    for (const Case& c : cases) {
        connection = std::make_unique<CConsoleConnection>(
            ui, events, comms, listener, &dataMain, std::make_shared<CFixedResolver>(c.answer));
        ui.boxes.clear();
        bool stepsUnderBox = false;
        // What another timer's tick would do while the box is open.
        ui.onBox = [&] {
            // Notes whether the steps or their timer were still active at any time a box was open.
            // If they were, a tick during the box could run the failed step again.
            stepsUnderBox = stepsUnderBox || connection->IsBusy() ||
                            ui.timers.count(CConsoleConnection::kStepTimer) != 0;
            // A step that is still active would show another box on this tick, which would call
            // this function again. The limit of three boxes ends that recursion, so the test fails
            // on its counts and does not overflow the stack.
            if (ui.boxes.size() < 3) {
                connection->OnTimer(CConsoleConnection::kStepTimer);
            }
        };
        ConsoleConnectSettings settings = Settings();
        settings.address = c.address;
        Connect(settings);
        events.PumpUntil(
            *connection, [] { return false; }, std::chrono::milliseconds(100));
        ASSERT_EQ(ui.boxes.size(), 1U) << c.address;
        std::string box = c.box;
        // The port is known only after Settings() has run, so the expected text carries a
        // placeholder, six characters long. The lookup failure names no port and is left
        // unchanged.
        if (const std::size_t port = box.find("{port}"); port != std::string::npos) {
            box.replace(port, 6, settings.tcpPort);
        }
        EXPECT_EQ(ui.boxes[0].text, box);
        EXPECT_EQ(ui.boxes[0].caption, "Console Connection");
        EXPECT_FALSE(stepsUnderBox) << c.box;
        EXPECT_TRUE(connection->CanConnect());
    }
    // The function refers to a variable of the last round that no longer exists, so it is removed
    // before anything can show another box.
    ui.onBox = nullptr;
}

}  // namespace
}  // namespace kestrel
