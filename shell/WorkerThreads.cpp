#include "shell/WorkerThreads.h"

#include <algorithm>
#include <mutex>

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

CWorkerThreads::CWorkerThreads() : CWorkerThreads(StopBounds{}) {}

CWorkerThreads::CWorkerThreads(StopBounds bounds)
    : m_pSet(std::make_unique<Set>()), m_bounds(bounds) {
    Set& set = *m_pSet;
    set.comms.SetName("TCP/IP Comms");
    set.listener.SetName("UDP Listener");
    set.dataMain.SetName("Data Main");
    set.listener.SetDataMain(&set.dataMain, &set.dataMain.SampleRateWord());
    set.dataMain.SetFftWisdom(&set.fftWisdom);
    for (int i = 0; i < kDemodCount; ++i) {
        auto& demod = set.demods[static_cast<std::size_t>(i)];
        demod = std::make_unique<CDemodThread>(i + 1, kDemodCount, NewChannelOutput(i + 1));
        set.dataMain.SetChannelReceiver(i, demod.get());
    }
}

CWorkerThreads::~CWorkerThreads() {
    if (!m_bStopped) {
        StopAll();  // an owner that never closed the set
    }
    if (m_pSet->MayStillRun()) {
        GetLogfile().WriteText("Kestrel",
                               "A worker thread is still running: the worker threads and their "
                               "soundcards are kept until the program ends");
        KeepUntilExit(std::move(m_pSet));
        return;
    }
    // Destroyed in the reverse order of building: the Demod threads (each closes its soundcard)
    // from the last down, then the listener, Data Main and Comms.
    for (std::size_t i = m_pSet->demods.size(); i-- > 0;) {
        m_pSet->demods[i].reset();
    }
}

void CWorkerThreads::KeepUntilExit(std::unique_ptr<Set> set) {
    // Never destroyed, not even at exit: a thread left running may outlive the static
    // destructors. Reachable from this pointer, so no leak checker counts the sets as lost.
    static std::mutex lock;
    static auto* kept = new std::vector<std::unique_ptr<Set>>();
    const std::lock_guard<std::mutex> guard(lock);
    kept->push_back(std::move(set));
}

bool CWorkerThreads::Set::MayStillRun() const {
    return comms.MayStillRun() || dataMain.MayStillRun() || listener.MayStillRun() ||
           std::any_of(demods.begin(), demods.end(),
                       [](const auto& demod) { return demod->MayStillRun(); });
}

std::vector<CWorkerThreads::Slot> CWorkerThreads::StartOrder() {
    Set& set = *m_pSet;
    std::vector<Slot> order = {{&set.comms, kNormalPriority},
                               {&set.listener, kNormalPriority},
                               {&set.dataMain, kNormalPriority}};
    for (auto& demod : set.demods) {
        order.push_back({demod.get(), kBelowNormalPriority});
    }
    return order;
}

std::vector<CMsgThread*> CWorkerThreads::StopOrder() {
    Set& set = *m_pSet;
    std::vector<CMsgThread*> order = {&set.comms, &set.dataMain, &set.listener};
    for (auto& demod : set.demods) {
        order.push_back(demod.get());
    }
    return order;
}

bool CWorkerThreads::StartAll(const std::string& wisdomFolder) {
    m_pSet->fftWisdom.Open(wisdomFolder);
    bool all = true;
    for (const Slot& slot : StartOrder()) {
        all = StartOne(*slot.thread, slot.priority) && all;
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
    m_bStopped = true;
    bool all = true;
    for (CMsgThread* thread : StopOrder()) {
        all = StopOne(*thread) && all;
        if (thread == &m_pSet->dataMain) {
            // Nothing asks for plans any more: a measurement in progress is ended, not waited
            // for.
            m_pSet->fftWisdom.Close();
        }
    }
    return all;
}

bool CWorkerThreads::StopOne(CMsgThread& thread) const {
    thread.WaitQueueEmpty(m_bounds.drainMs);
    return thread.Stop(m_bounds.stopMs);
}

}  // namespace kestrel
