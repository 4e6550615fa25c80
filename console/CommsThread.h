#pragma once
// The "TCP/IP Comms" worker: sends each queued command text to the console as one frame, so that
// the user interface never waits on the network. It never closes the socket.
#include <atomic>
#include <mutex>
#include <string>

#include "console/ConsoleSocket.h"
#include "core/MsgThread.h"

namespace kestrel {

class CCommsThread : public CMsgThread {
  public:
    // How long the rest of a frame may wait for room once part of it has gone out.
    static constexpr int kFrameCompletionMs = 5000;

    CCommsThread() = default;
    ~CCommsThread() override;
    CCommsThread(const CCommsThread&) = delete;
    CCommsThread& operator=(const CCommsThread&) = delete;

    // The socket later commands go to; set by the UI thread once the connection has completed,
    // so a send never meets a connection still under way.
    void SetSocket(ConsoleSocketPtr socket);
    // Queues the text to be sent as one frame; callable from any thread.
    void Send(std::string text);
    // Shortens the wait for the rest of a frame (tests).
    void SetFrameCompletionMs(int ms) { m_nFrameCompletionMs = ms; }

  protected:
    void Process(CThreadMsg& item) override;

  private:
    // Sends one frame and posts "RegMsgZUZ::nMsgCommsStatus" with the result.
    void SendFramed(const std::string& text);
    bool SendAll(CConsoleSocket& socket, const std::string& header, const std::string& body);

    std::mutex m_lock;
    ConsoleSocketPtr m_socket;
    std::atomic<int> m_nFrameCompletionMs{kFrameCompletionMs};
};

}  // namespace kestrel
