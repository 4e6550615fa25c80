#pragma once
// The control connection to the console, run on the UI thread: the Connect and Close commands,
// opening the connection, the socket events, the one-second keep-alive and the restart of the
// UDP listener on the chosen port. Toolkit-free: the main frame owns it and delegates to it, and
// it reaches the user interface only through the two small interfaces below.
//
// The UI thread never waits here. What Connect and Close wait for (the listener to stop and to
// listen again, the host name's lookup, "Stop" to leave the sender's queue) are steps that a
// timer of the frame drives, each with its bound; Connect and Close stay disabled meanwhile.
//
// Once the connection request is under way, commands for the console are held here until the
// connect's outcome is known: the sender gets the socket and the held commands only when the
// connection has completed, and a connect that fails or is cancelled drops them.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/CommsThread.h"
#include "console/ConnectSettings.h"
#include "console/ConsoleFrame.h"
#include "console/ConsoleSocket.h"
#include "console/HostLookup.h"
#include "console/UdpListener.h"

namespace kestrel {

class CSocketError;

// What the connection needs of the user interface.
class IConnectionUi {
  public:
    IConnectionUi() = default;
    IConnectionUi(const IConnectionUi&) = delete;
    IConnectionUi& operator=(const IConnectionUi&) = delete;
    virtual ~IConnectionUi() = default;

    // A modal message box with the error icon, owned by the main frame.
    virtual void ShowErrorBox(const std::string& text, const std::string& caption) = 0;
    virtual void StartTimer(unsigned id, unsigned ms) = 0;
    virtual void StopTimer(unsigned id) = 0;
    // The frame's current FFT size and overlap, handed to Data Main at each Connect.
    virtual std::pair<std::int32_t, std::int32_t> CurrentFft() const = 0;
    // The link to the console has opened (the connection completed) or closed again.
    virtual void OnConsoleLinkChanged(bool open) = 0;
};

// Tells the connection, on the UI thread, when its socket is ready. The program's adapter
// watches with QSocketNotifier; tests poll.
class ISocketEventSource {
  public:
    ISocketEventSource() = default;
    ISocketEventSource(const ISocketEventSource&) = delete;
    ISocketEventSource& operator=(const ISocketEventSource&) = delete;
    virtual ~ISocketEventSource() = default;

    // Starts watching fd for reading, and for writing too while watchWrite; readiness is
    // reported as CConsoleConnection::OnSocketReady(id, ...). Returns false on failure.
    virtual bool Watch(int fd, std::uint64_t id, bool watchWrite) = 0;
    virtual void WatchWrite(std::uint64_t id, bool watchWrite) = 0;
    virtual void Unwatch(std::uint64_t id) = 0;
};

class CConsoleConnection {
  public:
    static constexpr unsigned kKeepAliveTimer = 101;
    static constexpr unsigned kKeepAliveMs = 1000;
    // Drives the steps of Connect and Close while one is under way.
    static constexpr unsigned kStepTimer = 102;
    static constexpr unsigned kStepTickMs = 10;
    static constexpr std::chrono::milliseconds kListenerWait{2000};
    static constexpr std::chrono::milliseconds kLookupWait{5000};
    static constexpr std::chrono::milliseconds kCloseDrainWait{5000};
    // Fails a connection request that has had no answer in time.
    static constexpr unsigned kConnectTimer = 103;
    static constexpr std::chrono::milliseconds kConnectWait{10000};
    static constexpr int kLoggedAcks = 10;
    static constexpr std::size_t kMaxReadPerEvent = 256 * 1024;

    // resolver: who looks host names up (null: the system).
    CConsoleConnection(IConnectionUi& ui, ISocketEventSource& events, CCommsThread& comms,
                       CUdpListener& listener, ISampleSink* dataMain,
                       std::shared_ptr<IHostResolver> resolver = nullptr);
    ~CConsoleConnection();
    CConsoleConnection(const CConsoleConnection&) = delete;
    CConsoleConnection& operator=(const CConsoleConnection&) = delete;

    // Reads "CMainFrame::AutoConnect" (the frame's creation).
    void LoadAutoConnect();
    // The frame's start-up: true when auto-connect is on, and then the Connect command is to be
    // posted and the dialog confirms itself (IsAutoConnectPending).
    bool BeginAutoConnect();
    // The Connect dialog ended without OK: the next Connect is the user's own, shown for editing.
    // Auto-connect itself stays as it was.
    void CancelAutoConnect() { m_bAutoConnectPending = false; }
    bool IsAutoConnectPending() const { return m_bAutoConnectPending; }
    bool IsAutoConnect() const { return m_bAutoConnect; }

    // The Connect command once the dialog closed with OK: starts its steps.
    void Connect(const ConsoleConnectSettings& settings);
    void Disconnect();
    // The Close command: sends "Stop" and closes once it has left the sender's queue. While the
    // connection request is still under way it cancels it at once, without "Stop".
    void Close();
    // Queues a command for the console; held while the connection request is under way.
    void Send(std::string text);
    // The frame's timers 101 (keep-alive), 102 (the steps) and 103 (the connect's bound); others
    // are not this object's.
    void OnTimer(unsigned id);
    void OnKeepAliveTimer();
    // From the socket event source.
    void OnSocketReady(std::uint64_t id, bool readable, bool writable);

    // From a successful connection request until the connection is closed.
    bool IsConnected() const { return m_bConnected; }
    // A Connect or Close is still going through its steps.
    bool IsBusy() const { return m_step != Step::kIdle; }
    bool CanConnect() const { return !m_bConnected && !IsBusy(); }  // "Connect" enabled
    bool CanClose() const { return m_bConnected && !IsBusy(); }     // "Close" enabled
    // The connection has completed and not closed since: the "Connected" status.
    bool IsLinkOpen() const { return m_bLinkOpen; }

  private:
    enum class Step { kIdle, kStoppingListener, kStartingListener, kResolving, kClosing };

    void EnterStep(Step step, std::chrono::milliseconds bound);
    void EndSteps();
    void AdvanceStep();
    bool StepTimedOut() const;
    void StartListener();
    // The connection request: logs, then resolves the address (on a thread when it is a name).
    void BeginOpen();
    // How opening went: the request is under way, or it failed, with the text of the box that
    // reports it (empty when the failure is only logged).
    struct OpenOutcome {
        bool opened = false;
        std::string errorBox;
    };
    // With the address found: opens the socket and starts connecting.
    OpenOutcome FinishOpen(std::uint32_t address);
    void OnOpened(const OpenOutcome& outcome);
    void FinishClose();
    void CloseNow();
    void SetLinkOpen(bool open);
    void SetAutoConnect(bool on);
    void OnConnectComplete(int errnoValue);
    void OnConnectTimer();
    // The request's outcome is known: its bound ends; false when it was not under way.
    bool EndConnecting();
    void OnRead();
    void OnClose();
    void QueueStart(bool blankLineAfter);
    void ReleaseSocket();
    void ShowReplyError(const std::string& message);

    IConnectionUi& m_ui;
    ISocketEventSource& m_events;
    CCommsThread& m_comms;
    CUdpListener& m_listener;
    ISampleSink* m_pDataMain;

    bool m_bAutoConnect = false;
    bool m_bAutoConnectPending = false;
    bool m_bConnected = false;
    bool m_bConnecting = false;       // the request is under way and its completion not yet seen
    std::vector<std::string> m_held;  // commands waiting for the connection to complete
    bool m_bLinkOpen = false;         // the connection completed and has not closed since
    bool m_bErrorBoxOpen = false;
    Step m_step = Step::kIdle;
    std::chrono::steady_clock::time_point m_stepDeadline;
    int m_nUdpPort = 0;
    CHostLookup m_lookup;
    ConsoleSocketPtr m_socket;
    CFrameReader m_reader;
    std::string m_strAddress;
    std::string m_strTcpPort;
    std::string m_strUdpPort;
    std::string m_strPassword;
    int m_nAckCount = 0;
};

// Reads a port number: decimal digits only (blanks around them allowed), 1 to 65535.
bool ParsePortText(const std::string& text, int& port);

}  // namespace kestrel
