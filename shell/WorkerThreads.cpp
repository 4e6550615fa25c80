#include "shell/WorkerThreads.h"

#include "core/AppState.h"
#include "core/Format.h"
#include "core/Logfile.h"
#include "engine/SoundcardList.h"
#include "platform/PulseAudio.h"

namespace kestrel {
namespace {
constexpr int kNormalPriority = 0;
constexpr int kBelowNormalPriority = -1;

// Channel number's stream on the sound server, sized for the soundcard's ring: the server holds
// at most the whole ring and starts playing once one buffer is queued.
std::unique_ptr<IAudioOutput> NewChannelOutput(int number) {
    return std::make_unique<CPulseOutput>(
        StrFormat("Kestrel channel %d", number),
        static_cast<std::size_t>(CSoundcardOutput::kBufferCount) * CSoundcardOutput::kBufferBytes,
        CSoundcardOutput::kBufferBytes, &ResolveSoundcard);
}
}  // namespace

CWorkerThreads::CWorkerThreads() {
    m_comms.SetName("TCP/IP Comms");
    m_listener.SetName("UDP Listener");
    m_dataMain.SetName("Data Main");
    m_listener.SetDataMain(&m_dataMain, &m_dataMain.SampleRateWord());
    m_dataMain.SetFftWisdom(&m_fftWisdom);
    for (int i = 0; i < kDemodCount; ++i) {
        auto& demod = m_demods[static_cast<std::size_t>(i)];
        demod = std::make_unique<CDemodThread>(i + 1, kDemodCount, NewChannelOutput(i + 1));
        m_dataMain.SetChannelReceiver(i, demod.get());
    }
}

CWorkerThreads::~CWorkerThreads() {
    // Destroyed in the reverse order of building: the Demod threads (each closes its soundcard)
    // from the last down, then the listener, Data Main and Comms.
    for (std::size_t i = m_demods.size(); i-- > 0;) {
        m_demods[i].reset();
    }
}

bool CWorkerThreads::StartAll(const std::string& wisdomFolder) {
    m_fftWisdom.Open(wisdomFolder);
    bool all = StartOne(m_comms, kNormalPriority);
    all = StartOne(m_listener, kNormalPriority) && all;
    all = StartOne(m_dataMain, kNormalPriority) && all;
    for (auto& demod : m_demods) {
        all = StartOne(*demod, kBelowNormalPriority) && all;
    }
    AppRunningFlag().store(true, std::memory_order_release);
    return all;
}

bool CWorkerThreads::StartOne(CMsgThread& thread, int priority) {
    if (!thread.Start()) {
        GetLogfile().WriteText(thread.GetName(), "Thread did not start; its work will not be done");
        m_failedToStart.push_back(thread.GetName());
        return false;
    }
    thread.SetPriority(priority);
    if (!thread.WaitQueueEmpty(kStartWaitMs)) {
        GetLogfile().Write(thread.GetName(), "Thread did not start within %u ms", kStartWaitMs);
        m_failedToStart.push_back(thread.GetName());
        return false;
    }
    return true;
}

bool CWorkerThreads::StopAll() {
    bool all = StopOne(m_comms);
    all = StopOne(m_dataMain) && all;
    m_fftWisdom.Close();  // after the measurement in progress, if any
    all = StopOne(m_listener) && all;
    for (auto& demod : m_demods) {
        all = StopOne(*demod) && all;
    }
    return all;
}

bool CWorkerThreads::StopOne(CMsgThread& thread) {
    thread.WaitQueueEmpty(kDrainWaitMs);
    return thread.Stop();
}

}  // namespace kestrel
