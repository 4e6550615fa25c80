/*
 * Passes the channel grid's orders for a pane to that pane's Demod thread, or to Data Main for the
 * active flag. Methods that take a pane number check it through Demod first, so an order for a
 * pane outside the range does nothing. The soundcard choices come from the watched list and depend
 * on no pane.
 */
#include "shell/WorkerChannelEngine.h"

namespace kestrel {

// The range test keeps the bounds-checked array access behind m_threads.Demod from throwing.
CDemodThread* CWorkerChannelEngine::Demod(int k) const {
    return k >= 0 && k < CWorkerThreads::kDemodCount ? &m_threads.Demod(k) : nullptr;
}

void CWorkerChannelEngine::SetChannel(int k, int index, const std::string& title) {
    if (CDemodThread* demod = Demod(k)) {
        demod->SetChannel(index, title);
    }
}

void CWorkerChannelEngine::OpenSoundcard(int k, const std::string& name, unsigned deviceId) {
    if (CDemodThread* demod = Demod(k)) {
        demod->PostOpenSoundcard(name, deviceId);
    }
}

void CWorkerChannelEngine::CloseSoundcard(int k) {
    if (CDemodThread* demod = Demod(k)) {
        demod->PostCloseSoundcard();
    }
}

std::vector<SoundcardEntry> CWorkerChannelEngine::Soundcards(const std::string& name,
                                                             unsigned deviceId) const {
    // Holding the shared pointer keeps this one list alive through the loop, so the chosen index,
    // the names and the ids all belong together.
    const std::shared_ptr<const CSoundcardList> list = m_soundcards.Current();
    const int chosen = list->FindOutput(name, deviceId);
    std::vector<SoundcardEntry> entries;
    for (std::size_t s = 0; s < list->GetOutputNames().size(); ++s) {
        // At most one entry is marked as chosen, since a single index is compared.
        entries.push_back(
            {list->GetOutputNames()[s], list->GetOutputIds()[s], static_cast<int>(s) == chosen});
    }
    return entries;
}

void CWorkerChannelEngine::SetMode(int k, int mode) {
    if (CDemodThread* demod = Demod(k)) {
        demod->PostSetMode(mode);
    }
}

void CWorkerChannelEngine::SetFilter(int k, int first, int second) {
    if (CDemodThread* demod = Demod(k)) {
        demod->PostSetFilter(first, second);
    }
}

void CWorkerChannelEngine::SetOffset(int k, int offsetHz) {
    if (CDemodThread* demod = Demod(k)) {
        demod->GetChannel().SetOffset(offsetHz);
    }
}

void CWorkerChannelEngine::SetChannelActive(int k, bool active) {
    // The Demod thread itself is not used here; the lookup serves as the range check for k.
    if (Demod(k) != nullptr) {
        m_threads.DataMain().SetChannelActive(k, active);
    }
}

// A pane outside the range counts as closed.
bool CWorkerChannelEngine::IsSoundcardOpen(int k) const {
    const CDemodThread* demod = Demod(k);
    return demod != nullptr && demod->Soundcard().IsOpen();
}

}  // namespace kestrel
