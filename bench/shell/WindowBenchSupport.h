#pragma once
// What the window benchmarks share: the UI thread's clock and event loop (BenchEventLoop.h), a
// console simulator streaming 2 MS/s that the frame connects to on its own, and a channel set
// that fills the whole grid.
#include <sys/socket.h>

#include <cstdio>
#include <memory>
#include <string>

#include <QElapsedTimer>
#include "bench/shell/BenchEventLoop.h"

#include "controls/ui/MDITabClient.h"
#include "core/RegistryOptions.h"
#include "definitions/ChannelDefns.h"
#include "display/ui/KestrelView.h"
#include "shell/WorkerThreads.h"
#include "shell/ui/ChildFrame.h"
#include "shell/ui/MainFrame.h"
#include "tests/console/ConsoleTestSupport.h"
#include "tools/console-sim/ConsoleSimulator.h"

namespace kestrel::bench {

// A simulator streaming 2 MS/s, with the settings that let the frame connect to it at start;
// null (and a line on stderr naming the program) when it does not start.
inline std::unique_ptr<sim::CConsoleSimulator> StartStreamingConsole(const char* program) {
    sim::SimulatorOptions options;
    options.tcpPort = 0;
    options.scene.sampleRate = 2000000;
    auto simulator = std::make_unique<sim::CConsoleSimulator>(std::move(options));
    std::string error;
    if (!simulator->Start(error)) {
        (void)std::fprintf(stderr, "%s: the simulator did not start: %s\n", program, error.c_str());
        return nullptr;
    }
    CRegistryOptions& stored = GetRegistryOptions();
    stored.WriteBool(Options::kMainAutoConnect.name, true);
    stored.WriteBool(Options::kConnectAutoConnect.name, true);
    stored.WriteString(Options::kConnectAddress.name, "127.0.0.1");
    stored.WriteString(Options::kConnectPort.name, std::to_string(simulator->Port()));
    stored.WriteString(Options::kConnectUdp.name, std::to_string(testing::FreePort(SOCK_DGRAM)));
    return simulator;
}

inline constexpr std::uint32_t kBenchCentre = 7100000;
inline constexpr int kGridPanes = 15;

// Fifteen channels 20 kHz apart around the centre, selected at start on a 3 x 5 grid.
inline void StoreFifteenChannels() {
    CChannelDefn set;
    set.m_strTitle = "Bench";
    set.m_bEnableCenter = true;
    set.m_nCenterFrequency = kBenchCentre;
    for (int i = 0; i < kGridPanes; ++i) {
        CDefnChannel channel;
        channel.m_bEnable = true;
        channel.m_nFrequency = kBenchCentre - 150000 + static_cast<std::uint32_t>(i) * 20000;
        channel.m_nMode = 6;
        channel.m_strTitle = "Channel " + std::to_string(i + 1);
        set.AddChannel(channel);
    }
    CRegistryOptions& stored = GetRegistryOptions();
    stored.WriteInt(Options::kViewDecoderRows.name, 3);
    stored.WriteInt(Options::kViewDecoderColumns.name, 5);
    stored.WriteString(Options::kViewSelectionTitle.name, "Bench");
    GetChannelDefns().Clear();
    GetChannelDefns().Add(set);
}

// Shows the frame at 1920 x 1080 with the grid in front, starts the workers and connects; returns
// once connected with every pane of the stored set on show (or after 30 s).
inline void StreamToTheGrid(CMainFrame& frame, CWorkerThreads& threads) {
    frame.OpenDocuments();
    frame.ShowFrame();
    frame.resize(1920, 1080);
    frame.TabClient()->setActiveSubWindow(frame.ChannelsFrame());
    threads.StartAll();
    frame.AutoConnectAtStart();
    QElapsedTimer settle;
    settle.start();
    while ((!frame.Connection().IsConnected() ||
            frame.ChannelGrid()->Model().VisiblePanes() < kGridPanes) &&
           settle.elapsed() < 30000) {
        RunEventLoopFor(50);
    }
}

}  // namespace kestrel::bench
