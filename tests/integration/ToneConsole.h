#pragma once
// The console and the program of the real-time sound tests: a console on loopback streaming one
// tone for each channel, and the program without windows, counting the sequence gaps of its
// stream (a machine that fell behind loses datagrams), connected to it.
#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/DemodMode.h"
#include "core/RegisteredMessages.h"
#include "shell/HeadlessApp.h"
#include "tests/console/ConsoleTestSupport.h"
#include "tests/integration/ToneScene.h"
#include "tools/console-sim/ConsoleSimulator.h"

namespace kestrel::testing {

// A console on a free port streaming, at the sample rate, a tone 20 dB below full scale at each
// offset from its centre; null, with the reason as a test failure, when it cannot start.
inline std::unique_ptr<sim::CConsoleSimulator> StartToneConsole(int sampleRate,
                                                                const std::vector<int>& offsets) {
    sim::SimulatorOptions options;
    options.tcpPort = 0;
    options.scene.sampleRate = sampleRate;
    for (const int offset : offsets) {
        options.scene.signals.push_back(
            {sim::SceneSignal::Kind::kTone, static_cast<double>(offset), -20, 0, 0, 0});
    }
    auto console = std::make_unique<sim::CConsoleSimulator>(options);
    std::string error;
    if (!console->Start(error)) {
        ADD_FAILURE() << "the console did not start: " << error;
        return nullptr;
    }
    return console;
}

// The program without windows, started, adding each sequence gap of its stream to gaps; null,
// with a test failure, when it cannot start.
inline std::unique_ptr<CHeadlessApp> StartCountingGaps(std::atomic<long>& gaps) {
    auto app = std::make_unique<CHeadlessApp>();
    app->SetOtherMessageHandler(
        [&gaps](WindowMessage& message) { gaps += message.id == RegMsgZUZ::nMsgSyncLost ? 1 : 0; });
    if (!app->Start()) {
        ADD_FAILURE() << "the program did not start";
        return nullptr;
    }
    return app;
}

// Connects the program to the console on loopback, its stream on a free UDP port.
inline void ConnectToConsole(CHeadlessApp& app, const sim::CConsoleSimulator& console) {
    ConsoleConnectSettings settings;
    settings.address = "127.0.0.1";
    settings.tcpPort = std::to_string(console.Port());
    settings.udpPort = std::to_string(FreePort(SOCK_DGRAM));
    app.Connect(settings);
}

// The console of a scene: tone k for each channel k.
inline std::unique_ptr<sim::CConsoleSimulator> StartToneConsole(const Scene& scene) {
    std::vector<int> offsets;
    for (int k = 0; k < scene.channels; ++k) {
        offsets.push_back(ToneOffset(scene, k));
    }
    return StartToneConsole(scene.rate, offsets);
}

// Channel k of the scene tuned 1 kHz below tone k (upper side band, so it hears it as 1 kHz),
// playing on the test sink k + 1.
inline void ApplyToneChannels(CHeadlessApp& app, const Scene& scene) {
    for (int k = 0; k < scene.channels; ++k) {
        app.ApplyChannel({k, "Tone " + std::to_string(k + 1), ToneOffset(scene, k) - 1000,
                          DemodMode::kUsb, 300, 2700,
                          "Kestrel_Test_Sink_" + std::to_string(k + 1)});
    }
}

}  // namespace kestrel::testing
