#pragma once
// What the window benchmarks share: the calling thread's processor time, the event loop run as
// the program runs it, and a console simulator streaming 2 MS/s that the frame connects to on
// its own.
#include <sys/socket.h>
#include <time.h>

#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>

#include "core/RegistryOptions.h"
#include "tests/console/ConsoleTestSupport.h"
#include "tools/console-sim/ConsoleSimulator.h"

namespace kestrel::bench {

// The calling thread's processor time in milliseconds.
inline double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The event loop as the program runs it, sleeping while nothing happens.
inline void RunEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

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
