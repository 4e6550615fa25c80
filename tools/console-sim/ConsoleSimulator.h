#pragma once
// A stand-in for the console: it accepts the program's control connections, answers "Start" by
// streaming datagrams in real time to the sender's address at the UDP port the command names,
// follows "SetFrequency" and "Stop", checks the password, and can inject faults into both the
// datagram stream and the frames it sends back.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/ConsoleDatagram.h"
#include "tools/console-sim/SampleScene.h"

namespace kestrel::sim {

// How the frames the simulator sends back are damaged.
enum class ReplyFault {
    kNone,
    kBadMark,     // a frame with a wrong mark goes ahead of each reply
    kShortTotal,  // a header whose total is below 24 goes ahead
    kLongTotal,   // a header whose total is above 65536 goes ahead
    kSplit,       // each reply is written a few bytes at a time
    kCoalesce,    // several frames are written at once
};

struct SimulatorOptions {
    std::string bindAddress = "127.0.0.1";
    int tcpPort = 50009;  // 0: any free port
    std::uint32_t centreFrequency = 10000000;
    SceneOptions scene;
    std::string iqFile;  // raw I/Q in the stream's width, played in a loop, instead of the scene
    int valuesPerDatagram = 0;  // 0: as many whole pairs as fit in 4095 bytes
    std::string password;       // empty: any password is accepted
    bool signalReports = true;
    ConsoleSignalRecord signal{10000000, 10000, 6};

    // Datagram faults, each every N-th datagram (0: never).
    int gapEvery = 0;        // a sequence number is skipped
    int shortEvery = 0;      // an extra 12-byte datagram
    int truncatedEvery = 0;  // the value count claims twice what is sent
    int oversizedEvery = 0;  // an extra 5000-byte datagram
    int widthlessEvery = 0;  // a datagram whose kind has neither width bit
    int foreignEvery = 0;    // an extra copy sent from foreignAddress
    std::string udpSource;   // local address all datagrams are sent from (empty: any)
    std::string foreignAddress = "127.0.0.2";

    // Frame faults and replies.
    ReplyFault replyFault = ReplyFault::kNone;
    std::string say;        // an "Error" frame with this message after each accepted "Start"
    int abruptCloseMs = 0;  // reset the connection this long after a "Start" (0: never)

    std::function<void(const std::string&)> log;  // one line per event, or nothing
};

// A command as it arrived: its frame bytes and the attributes of its "Defn" element.
struct ReceivedCommand {
    std::string frame;  // the whole frame, header included
    std::string text;   // the XML text, UTF-8
    std::map<std::string, std::string> attributes;
    std::string Command() const { return Attribute("Command"); }
    // The attribute's value, empty when the command has none of that name.
    std::string Attribute(const std::string& name) const;
};

class CConsoleSimulator {
  public:
    explicit CConsoleSimulator(SimulatorOptions options);
    ~CConsoleSimulator();
    CConsoleSimulator(const CConsoleSimulator&) = delete;
    CConsoleSimulator& operator=(const CConsoleSimulator&) = delete;

    // Prepares the samples and listens. Returns false with a message.
    bool Start(std::string& error);
    void Stop();
    int Port() const { return m_nPort; }

    std::vector<ReceivedCommand> Commands() const;
    bool WaitForCommands(const std::function<bool(const std::vector<ReceivedCommand>&)>& done,
                         std::chrono::milliseconds timeout) const;
    std::uint64_t DatagramsSent() const { return m_nDatagrams.load(); }
    int Connections() const { return m_nConnections.load(); }

    // Writes bytes to every open control connection, chunk bytes per write (0: all at once).
    void SendToClients(const std::string& bytes, std::size_t chunk = 0);
    // Resets every open control connection.
    void ResetClients();

    // A frame carrying the text, as the program expects it.
    static std::string Frame(const std::string& utf8Text);
    // The XML text of a console command with the given "Defn" attributes.
    static std::string CommandText(const std::string& command,
                                   const std::vector<std::pair<std::string, std::string>>& extra);

  private:
    struct Connection;

    void AcceptLoop();
    void ServeConnection(const std::shared_ptr<Connection>& connection);
    void HandleCommand(const std::shared_ptr<Connection>& connection,
                       const ReceivedCommand& command);
    void StreamLoop(const std::shared_ptr<Connection>& connection);
    void SendReply(Connection& connection, const std::string& message);
    void Log(const std::string& line) const;

    SimulatorOptions m_options;
    CSampleScene m_scene;
    int m_nListen = -1;
    int m_nPort = 0;
    std::atomic<bool> m_bStop{false};
    std::thread m_acceptThread;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<std::shared_ptr<Connection>> m_connections;
    std::vector<ReceivedCommand> m_commands;
    std::atomic<std::uint64_t> m_nDatagrams{0};
    std::atomic<int> m_nConnections{0};
};

}  // namespace kestrel::sim
