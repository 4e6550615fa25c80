#pragma once
// The channel grid's console port over the main frame's pieces: the connection says whether the
// link is open and queues commands (holding them while its request is under way), and the
// message router holds the centre frequency and sample rate the console last reported.
#include <cstdint>
#include <string>

#include "console/ConsoleConnection.h"
#include "display/ChannelEngine.h"
#include "shell/FrameMessageRouter.h"

namespace kestrel {

class CConsoleLinkPort final : public IConsolePort {
  public:
    CConsoleLinkPort(CConsoleConnection& connection, const CFrameMessageRouter& router)
        : m_connection(connection), m_router(router) {}

    bool IsLinkOpen() const override { return m_connection.IsConnected(); }
    std::uint32_t CentreFrequency() const override { return m_router.CentreFrequency(); }
    std::uint32_t SampleRate() const override { return m_router.SampleRate(); }
    void SendCommand(const std::string& text) override { m_connection.Send(text); }

  private:
    CConsoleConnection& m_connection;
    const CFrameMessageRouter& m_router;
};

}  // namespace kestrel
