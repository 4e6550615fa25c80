#pragma once
// The program without its windows: the worker threads, the main frame's message handling and the
// console link, run on a headless loop in the program's start-up and shut-down order. Channels
// are set up the way the multi-channel view sets them.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/ConsoleConnection.h"
#include "core/DemodMode.h"
#include "shell/FrameMessageRouter.h"
#include "shell/HeadlessLoop.h"
#include "shell/WorkerThreads.h"

namespace kestrel {

struct ChannelSetup {
    int index = 0;      // 0 .. 14: the Demod thread and Data Main's channel flag
    std::string title;  // shown in the channel's log lines
    int offsetHz = 0;   // the channel's frequency minus the stream's centre frequency
    int mode = DemodMode::kUsb;
    int filterLow = 300;  // band edges in Hz
    int filterHigh = 2700;
    std::string soundcard;  // the device's name as the soundcard list shows it; empty: the sound
                            // server's default output
    unsigned deviceId = 0;
};

class CHeadlessApp final : private IConnectionUi {
  public:
    CHeadlessApp();
    ~CHeadlessApp() override;
    CHeadlessApp(const CHeadlessApp&) = delete;
    CHeadlessApp& operator=(const CHeadlessApp&) = delete;

    // Starts the worker threads in order; returns whether all run. With wisdomFolder, the
    // spectrum's plans are measured once and kept there (see CWorkerThreads::StartAll).
    bool Start(const std::string& wisdomFolder = {});
    // Opens the channel's soundcard and sets its mode, band, offset and flag; then turns
    // demodulation on.
    void ApplyChannel(const ChannelSetup& channel);
    // The Connect command; runs the loop until its steps are done (the connection request is
    // under way, or its failure reported).
    void Connect(const ConsoleConnectSettings& settings);

    // Runs the loop (the user-interface thread's work) until Quit, done() or the time is up.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
    void Quit() { m_loop.Quit(); }

    // The main frame's close: running flag off, closing flag on, disconnect and stop listening
    // when connected, then every worker drained and stopped in order. Returns whether all stopped.
    bool Shutdown();

    CWorkerThreads& Threads() { return m_threads; }
    CFrameMessageRouter& Router() { return m_router; }
    CConsoleConnection& Connection() { return *m_pConnection; }
    CHeadlessLoop& Loop() { return m_loop; }

    // Messages the router does not take (queue sizes, send status, sync lost) go here.
    void SetOtherMessageHandler(std::function<void(WindowMessage&)> handler) {
        m_onOther = std::move(handler);
    }

  private:
    // Longer than the steps' own bounds together (listener stop and start, host lookup).
    static constexpr std::chrono::milliseconds kConnectStepsLimit{15000};

    void ShowErrorBox(const std::string& text, const std::string& caption) override;
    void OnConsoleLinkChanged(bool /*open*/) override {}
    void StartTimer(unsigned id, unsigned ms) override { m_loop.StartTimer(id, ms); }
    void StopTimer(unsigned id) override { m_loop.StopTimer(id); }
    std::pair<std::int32_t, std::int32_t> CurrentFft() const override {
        return m_router.CurrentFft();
    }

    CHeadlessLoop m_loop;
    CWorkerThreads m_threads;
    CFrameMessageRouter m_router;
    std::unique_ptr<CConsoleConnection> m_pConnection;
    std::function<void(WindowMessage&)> m_onOther;
    bool m_bShutDown = false;
};

}  // namespace kestrel
