#pragma once
// The "UDP Listener" worker: owns the socket that receives the console's datagrams, reads them
// in passes of 1000 ms that queue one another, and feeds each whole datagram to the stream rules
// of CDatagramStream. Full staging blocks go to Data Main; frequency, sample rate, signal
// reports and sequence gaps go to the main window.
#include <atomic>
#include <cstdint>

#include "console/ConsoleDatagram.h"
#include "console/DatagramBatch.h"
#include "console/MessageThrottle.h"
#include "core/MsgThread.h"
#include "core/SampleSink.h"
#include "core/UniqueFd.h"

namespace kestrel {

// True while the listener's socket is bound and its passes run. The listener sets it; any
// thread may clear it to end the passes (StopListening does).
extern std::atomic<bool> g_bUdpListening;

class CUdpListener : public CMsgThread, private IDatagramSink {
  public:
    static constexpr int kPassMs = 1000;
    static constexpr int kMaxTimeoutLines = 10;
    static constexpr int kMaxDropLines = 10;
    static constexpr int kFirstBufferBytes = 16 * 1024 * 1024;
    // Signal reports and sequence gaps each reach the main window at most this often.
    static constexpr std::chrono::milliseconds kReportInterval{100};
    // After taking every datagram waiting, the listener rests this long before the next receive.
    static constexpr std::chrono::milliseconds kGatherPause{2};

    CUdpListener();
    ~CUdpListener() override;
    CUdpListener(const CUdpListener&) = delete;
    CUdpListener& operator=(const CUdpListener&) = delete;

    // Where full staging blocks go (Data Main) and Data Main's current-sample-rate word.
    // Set once before the thread starts; either may be null (blocks are then dropped).
    void SetDataMain(ISampleSink* dataMain, std::atomic<std::uint32_t>* sampleRate);

    // The console's IPv4 address (network byte order) from the control connection: only its
    // datagrams are accepted. 0 until it is known, and then nothing is accepted.
    void SetConsoleAddress(std::uint32_t address) {
        m_nConsoleAddress.store(address, std::memory_order_release);
    }

    // Called from other threads; each queues a work item. Port 0 binds an ephemeral port.
    void StartListening(int port);
    // Clears g_bUdpListening at once, then queues the close.
    void StopListening();
    void Listen(int ms);

    // The port the socket is bound to, 0 while closed.
    int BoundPort() const { return m_nBoundPort.load(std::memory_order_acquire); }

  protected:
    void Process(CThreadMsg& item) override;

  private:
    void Open(int port);
    void Close();
    void ReceiveLoop(int ms, std::int32_t generation);
    void SizeReceiveBuffer();
    bool AcceptSender(std::uint32_t from);
    void LogDrop(std::size_t size, const char* reason);
    // Posts the held reports whose interval has ended (all of them when flush is set).
    void PostDueReports(bool flush);
    // Waits, at most until the next held report is due, for a datagram; false when none came.
    bool WaitForDatagram();

    void OnSignal(const ConsoleSignalRecord& record) override;
    void OnSyncLost() override;
    void OnStreamReport(std::uint32_t centreFrequency, std::uint32_t sampleRate) override;
    void OnBlock(std::unique_ptr<RawSampleBlock> block, std::size_t bytes,
                 int bytesPerValue) override;

    CUniqueFd m_socket;      // the bound UDP socket, or none
    int m_nLogCount = 0;     // datagrams and time-outs since Open, up to kMaxTimeoutLines
    int m_nDropLines = 0;    // malformed or oversized datagrams logged since Open
    int m_nSenderLines = 0;  // datagrams from another sender logged since Open
    std::atomic<std::int32_t> m_nGeneration{0};  // of the latest Open; older passes end quietly
    CDatagramStream m_stream;
    CDatagramBatch m_batch{kMaxDatagramBytes + 1};  // one byte more: a longer one is seen as such
    CMessageThrottle m_signalReports{kReportInterval};
    CMessageThrottle m_syncReports{kReportInterval};
    ISampleSink* m_pDataMain = nullptr;
    std::atomic<std::uint32_t>* m_pSampleRate = nullptr;
    std::atomic<std::uint32_t> m_nConsoleAddress{0};
    std::atomic<int> m_nBoundPort{0};
};

}  // namespace kestrel
