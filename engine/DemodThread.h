#pragma once
// One channel's worker, "Demod n of 15": cuts the samples Data Main hands it into units of
// exactly 65536 pairs, runs the channel's chain on each, and plays the 48000 Hz result on the
// channel's soundcard. A unit that spans blocks runs from the blocks themselves, which it holds
// until then: no unit is copied. A unit holds one stretch of the stream at one sample rate: the
// pairs held are let go when a block starts the stream afresh (the channel was off) or comes at
// another rate. The view opens and closes the soundcard and sets the filter, the mode, the tuning
// offset and the channel's index and title.
//
// The soundcard holds back enough sound before it plays that it never runs dry waiting for the next
// unit (PaceSoundcard): at a low stream rate one unit is more than a second of sound, and its end
// may wait in Data Main for the rest of the block it was handed over in.
//
// While the last soundcard request was an open and the soundcard is not open (the open failed,
// or the device went away), the thread tries the open again every kSoundcardRetry; an open of
// the device that is already open keeps it playing.
//
// Threads: the chain, the buffers and the soundcard belong to the channel's own thread. Other
// threads post work items, set the tuning offset (the chain reads it once per unit) and the
// index and title (under a lock). Sample blocks wait in a bounded backlog: a channel that falls
// behind loses its oldest blocks, not the program its memory.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/AudioOutput.h"
#include "core/MsgThread.h"
#include "engine/DataMainThread.h"
#include "engine/DemodChannel.h"
#include "engine/SoundcardOutput.h"

namespace kestrel {

class CDemodThread final : public CMsgThread, public ISampleReceiver {
  public:
    static constexpr std::size_t kUnitPairs = CDemodChannel::kUnitPairs;
    static constexpr std::size_t kMaxBacklogBytes = 32u << 20;
    static constexpr std::chrono::milliseconds kSoundcardRetry{2000};
    // How much later than the stream's pace a block may come besides Data Main's gathering: the
    // network, the listener and the threads. On loopback the blocks of a steady stream came
    // within a few milliseconds of it; a network adds its own.
    static constexpr std::chrono::milliseconds kArrivalJitter{100};

    // number counts from 1; device: the audio device the channel's soundcard plays on (not null;
    // the worker-thread set gives each channel a sound server stream).
    CDemodThread(int number, int total, std::unique_ptr<IAudioOutput> device);
    ~CDemodThread() override;
    CDemodThread(const CDemodThread&) = delete;
    CDemodThread& operator=(const CDemodThread&) = delete;

    // Any thread; each queues one work item (the samples wait in the backlog).
    void PostSamples(SharedSampleBlock block, std::uint32_t sampleRate, HandOver handOver) override;
    void PostOpenSoundcard(std::string deviceName, unsigned deviceId);
    void PostCloseSoundcard();
    void PostSetFilter(int first, int second);
    void PostSetMode(int mode);

    // The channel's index and title for log lines; any thread.
    void SetChannel(int index, std::string title);
    // The chain, for its tuning offset (CDemodChannel::SetOffset may be called from any thread).
    CDemodChannel& GetChannel() { return m_channel; }

    std::uint64_t DroppedBlocks() const;
    // Any thread: the units run so far.
    std::uint64_t UnitsRun() const { return m_nUnits.load(std::memory_order_relaxed); }
    // For tests, read on a drained queue: pairs held towards the next unit.
    std::size_t Gathered() const { return m_nGathered; }
    // Whether the soundcard is open is for any thread (CSoundcardOutput::IsOpen); the rest for
    // tests, on a drained queue.
    const CSoundcardOutput& Soundcard() const { return m_soundcard; }

  protected:
    void Process(CThreadMsg& item) override;
    void OnTick() override;

  private:
    struct PendingBlock {
        SharedSampleBlock block;
        std::uint32_t sampleRate = 0;
        HandOver handOver = HandOver::kContinues;
    };

    // The rest of a block, from a given pair, waiting to begin (or continue) the next unit.
    struct HeldPiece {
        SharedSampleBlock block;
        std::size_t from = 0;
    };

    // A soundcard as an open request names it.
    struct SoundcardChoice {
        std::string name;
        unsigned id = 0;
    };

    void OpenSoundcard(SoundcardChoice choice);
    void CloseSoundcard();
    // The soundcard is wanted: a device that went away is closed, one that is not open is
    // tried again, quietly unless it opens.
    void KeepSoundcardOpen();
    void FeedSamples(const SharedSampleBlock& block, std::uint32_t sampleRate, HandOver handOver);
    void RunUnit(std::uint32_t sampleRate);
    // Sizes the soundcard's start depth for the unit about to be written.
    void PaceSoundcard(int unitSamples, std::uint32_t sampleRate);
    // Hands the soundcard the channel's index and title when they have changed.
    void UpdateSoundcardChannel();

    CDemodChannel m_channel;
    CSoundcardOutput m_soundcard;
    std::optional<SoundcardChoice> m_wantedSoundcard;  // the last request, while it was an open
    std::vector<HeldPiece> m_held;  // in stream order, fewer than a unit's pairs in all
    std::size_t m_nGathered = 0;
    std::uint32_t m_nGatheredRate = 0;  // the sample rate the held pairs came with
    // At that rate, the most pairs handed over at once and the most sound a unit gave.
    std::size_t m_nLargestBlock = 0;
    int m_nLargestUnitSound = 0;
    std::vector<CDemodChannel::UnitPiece> m_unit;  // the pieces of the unit being run
    std::vector<std::int16_t> m_audio;
    std::atomic<std::uint64_t> m_nUnits{0};

    mutable std::mutex m_backlogLock;
    std::deque<PendingBlock> m_backlog;
    std::size_t m_nBacklogBytes = 0;
    // Work items queued to take a block: never more than the blocks waiting, so that a channel
    // that falls behind does not fill its queue with items and keep other items waiting.
    std::size_t m_nSampleItems = 0;
    std::uint64_t m_nDropped = 0;
    std::uint64_t m_nDroppedLogged = 0;
    std::chrono::steady_clock::time_point m_lastDropLog{};

    mutable std::mutex m_channelLock;
    int m_nChannelIndex = 0;
    std::string m_strTitle;
    bool m_bChannelChanged = true;  // not yet handed to the soundcard
};

}  // namespace kestrel
