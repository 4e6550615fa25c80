#pragma once
// What the window benchmarks share: the UI thread's clock and event loop (BenchEventLoop.h), and
// a console simulator streaming 2 MS/s that the frame connects to on its own.
#include <sys/socket.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/shell/BenchEventLoop.h"
#include "core/RegistryOptions.h"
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

}  // namespace kestrel::bench
