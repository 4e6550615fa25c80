#pragma once
// The channel grid's console port over the main frame's pieces: the connection says whether the
// link is open, the message router holds the centre frequency and sample rate the console last
// reported, and commands are queued to "TCP/IP Comms".
#include <cstdint>
#include <string>

#include "console/CommsThread.h"
#include "console/ConsoleConnection.h"
#include "display/ChannelEngine.h"
#include "shell/FrameMessageRouter.h"

namespace kestrel {

class CConsoleLinkPort final : public IConsolePort {
  public:
    CConsoleLinkPort(const CConsoleConnection& connection, const CFrameMessageRouter& router,
                     CCommsThread& comms)
        : m_connection(connection), m_router(router), m_comms(comms) {}

    bool IsLinkOpen() const override { return m_connection.IsConnected(); }
    std::uint32_t CentreFrequency() const override { return m_router.CentreFrequency(); }
    std::uint32_t SampleRate() const override { return m_router.SampleRate(); }
    void SendCommand(const std::string& text) override { m_comms.Send(text); }

  private:
    const CConsoleConnection& m_connection;
    const CFrameMessageRouter& m_router;
    CCommsThread& m_comms;
};

}  // namespace kestrel
