#include "shell/HeadlessApp.h"

#include "core/AppState.h"
#include "core/Logfile.h"
#include "engine/SinCosDll.h"
#include "engine/SoundcardList.h"

namespace kestrel {

CHeadlessApp::CHeadlessApp() : m_router(&m_threads.DataMain()) {
    IConnectionUi& ui = *this;
    m_pConnection = std::make_unique<CConsoleConnection>(
        ui, m_loop, m_threads.Comms(), m_threads.Listener(), &m_threads.DataMain());
    m_loop.SetHandlers(
        [this](WindowMessage& message) {
            if (!m_router.Handle(message) && m_onOther) {
                m_onOther(message);
            }
        },
        [this](std::uint64_t id, bool readable, bool writable) {
            m_pConnection->OnSocketReady(id, readable, writable);
        },
        [this](unsigned id) { m_pConnection->OnTimer(id); });
    SetMainWindow(&m_loop);
}

CHeadlessApp::~CHeadlessApp() {
    Shutdown();
    SetMainWindow(nullptr);
}

bool CHeadlessApp::Start(const std::string& wisdomFolder) {
    AppClosingFlag().store(false, std::memory_order_release);
    // The vector library picks its kernels on first use; that must happen before any worker
    // can race for it.
    GetSinCosDll().Load();
    return m_threads.StartAll(wisdomFolder);
}

void CHeadlessApp::ApplyChannel(const ChannelSetup& channel) {
    if (channel.index < 0 || channel.index >= CWorkerThreads::kDemodCount) {
        GetLogfile().Write("Channels", "Channel %d is outside 1 to %d; ignored", channel.index + 1,
                           CWorkerThreads::kDemodCount);
        return;
    }
    CDemodThread& demod = m_threads.Demod(channel.index);
    demod.SetChannel(channel.index, channel.title);
    if (channel.soundcard.empty()) {
        // The sound server numbers its outputs as it likes: a channel that names no soundcard
        // plays on the server's default output, as listed now.
        const CSoundcardList soundcards(CSoundcardList::Logging::kOff);
        const int fallback = soundcards.GetDefaultOutput();
        if (fallback < 0) {
            GetLogfile().Write("Channels", "Channel %d names no soundcard and there is no default",
                               channel.index + 1);
        }
        const auto at = static_cast<std::size_t>(fallback);
        demod.PostOpenSoundcard(fallback < 0 ? "" : soundcards.GetOutputNames()[at],
                                fallback < 0 ? channel.deviceId : soundcards.GetOutputIds()[at]);
    } else {
        demod.PostOpenSoundcard(channel.soundcard, channel.deviceId);
    }
    demod.PostSetMode(channel.mode);
    demod.PostSetFilter(channel.filterLow, channel.filterHigh);
    demod.GetChannel().SetOffset(channel.offsetHz);
    m_threads.DataMain().SetChannelActive(channel.index, true);
    m_threads.DataMain().SetDemodulation(true);
}

void CHeadlessApp::Connect(const ConsoleConnectSettings& settings) {
    m_pConnection->Connect(settings);
    // The steps (listener restart, host lookup) run on the loop; their own bounds end them.
    m_loop.RunUntil([this] { return !m_pConnection->IsBusy(); }, kConnectStepsLimit);
}

bool CHeadlessApp::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return m_loop.RunUntil(done, limit);
}

bool CHeadlessApp::Shutdown() {
    if (m_bShutDown) {
        return true;
    }
    m_bShutDown = true;
    AppRunningFlag().store(false, std::memory_order_release);
    AppClosingFlag().store(true, std::memory_order_release);
    if (m_pConnection->IsConnected()) {
        m_pConnection->Disconnect();
        m_threads.Listener().StopListening();
    }
    const bool stopped = m_threads.StopAll();
    m_loop.Quit();
    m_loop.RunFor(std::chrono::milliseconds(0));  // free what the workers posted last
    return stopped;
}

void CHeadlessApp::ShowErrorBox(const std::string& text, const std::string& caption) {
    // Without windows the box becomes a log line; the log still takes it while running.
    GetLogfile().Write(caption, "%s", text.c_str());
}

}  // namespace kestrel
