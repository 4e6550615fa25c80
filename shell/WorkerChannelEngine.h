#pragma once
// The channel grid's engine port over the application's worker threads: pane k drives
// "Demod k+1 of 15" and Data Main's channel flag k. Orders to a Demod thread go through its
// queue; the index, title, offset and flag are plain shared words. The soundcards come from a
// list that the sound server's change events keep current.
#include <string>
#include <vector>

#include "display/ChannelEngine.h"
#include "engine/SoundcardWatch.h"
#include "shell/WorkerThreads.h"

namespace kestrel {

class CWorkerChannelEngine final : public IChannelEngine {
  public:
    explicit CWorkerChannelEngine(CWorkerThreads& threads) : m_threads(threads) {}

    void SetChannel(int k, int index, const std::string& title) override;
    void OpenSoundcard(int k, const std::string& name, unsigned deviceId) override;
    void CloseSoundcard(int k) override;
    std::vector<SoundcardEntry> Soundcards(const std::string& name,
                                           unsigned deviceId) const override;
    void SetMode(int k, int mode) override;
    void SetFilter(int k, int first, int second) override;
    void SetOffset(int k, int offsetHz) override;
    void SetChannelActive(int k, bool active) override;
    bool IsSoundcardOpen(int k) const override;

  private:
    // The Demod thread of pane k; null for a k outside 0 .. 14.
    CDemodThread* Demod(int k) const;

    CWorkerThreads& m_threads;
    CSoundcardWatch m_soundcards;
};

}  // namespace kestrel
