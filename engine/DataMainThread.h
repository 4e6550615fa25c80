#pragma once
// "Data Main": takes the raw sample blocks the UDP listener stages, converts them to complex
// floats on the 16-bit scale, makes the spectrum of the whole stream for the main frame, and
// hands the channels what they need: while demodulation is on and a channel is active, every
// 65536 or more pairs gathered go, as one shared read-only block, to each active channel. A block
// that does not follow on from the last one a channel was handed (the channel was off, or nobody
// listened and the pairs went nowhere) is marked so, and the channel lets go of what it held.
//
// Threads: the work runs on the "Data Main" thread. The demodulation switch, the channel flags
// and the sample rate are atomics that other threads write at any time; a flag cleared during a
// hand-over takes effect from the next channel visited.
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/MsgThread.h"
#include "core/RawSampleBlock.h"
#include "core/SampleSink.h"
#include "engine/BufferPool.h"
#include "engine/DspTypes.h"
#include "engine/Spectrum.h"

namespace kestrel {

// A stretch of the stream handed to the channels; nobody writes into it once handed over.
using SampleBlock = std::vector<ComplexFloat>;
using SharedSampleBlock = std::shared_ptr<const SampleBlock>;

// Whether a hand-over follows on from the last block the channel was handed, or starts its stream
// afresh after a stretch it did not get.
enum class HandOver : std::uint8_t { kContinues, kFresh };

// What Data Main hands samples to: a channel thread.
class ISampleReceiver {
  public:
    ISampleReceiver() = default;
    ISampleReceiver(const ISampleReceiver&) = delete;
    ISampleReceiver& operator=(const ISampleReceiver&) = delete;
    virtual ~ISampleReceiver() = default;

    virtual void PostSamples(SharedSampleBlock block, std::uint32_t sampleRate,
                             HandOver handOver) = 0;
};

class CDataMainThread final : public CMsgThread, public ISampleSink {
  public:
    static constexpr int kChannelCount = 15;
    static constexpr std::size_t kHandOverPairs = 65536;  // gathered before a hand-over
    static constexpr std::size_t kChunkPairs = 65536;     // converted at a time
    // Handed-over blocks kept for reuse once every channel has let go of them.
    static constexpr std::size_t kKeptBlocks = 8;
    // Raw sample blocks waiting in the queue, in bytes, beyond which the oldest are dropped:
    // two seconds of a stream at 8 MS/s. Spectrum sizes and other items are never dropped.
    static constexpr std::size_t kMaxQueuedSampleBytes = std::size_t{64} << 20;

    CDataMainThread();
    ~CDataMainThread() override;
    CDataMainThread(const CDataMainThread&) = delete;
    CDataMainThread& operator=(const CDataMainThread&) = delete;

    // Queue a block of raw values (2 or 3 bytes each, I and Q interleaved) and a new FFT size.
    // A byte count beyond what a work item carries (2 GB) drops the block, with a log line. When
    // Data Main falls behind, the oldest waiting blocks make room (kMaxQueuedSampleBytes);
    // counted, and logged at most once a second.
    void PostSamples(std::unique_ptr<RawSampleBlock> block, std::size_t bytes,
                     int bytesPerValue) override;
    void PostFftSize(int n, int overlap) override;

    void SetDemodulation(bool on) { m_bDemodulate.store(on, std::memory_order_relaxed); }
    bool IsDemodulating() const { return m_bDemodulate.load(std::memory_order_relaxed); }
    void SetChannelActive(int index, bool active);
    bool IsChannelActive(int index) const;
    // Where channel index's samples go; set before the thread starts.
    void SetChannelReceiver(int index, ISampleReceiver* receiver);
    // Measured plans for the spectrum (none: estimated plans only); set before the thread starts.
    void SetFftWisdom(CFftWisdom* wisdom) { m_spectrum.SetWisdom(wisdom); }

    // The stream's sample rate in Hz, written by the UDP listener.
    std::atomic<std::uint32_t>& SampleRateWord() { return m_nSampleRate; }
    std::uint32_t GetSampleRate() const { return m_nSampleRate.load(std::memory_order_relaxed); }

    // The spectrum size in force (0 until the first size arrives) and the pairs waiting for a
    // frame; for tests, on the thread's own side of a drained queue.
    CSpectrum::Size GetFftSize() const { return m_size; }
    int GetFilled() const { return m_spectrum.Filled(); }
    // Any thread: the sample blocks dropped from the queue so far.
    std::uint64_t QueueDroppedBlocks() const {
        return m_nQueueDropped.load(std::memory_order_relaxed);
    }

  protected:
    void Process(CThreadMsg& item) override;

  private:
    void OnSamples(const RawSampleBlock& block, std::size_t bytes, int bytesPerValue);
    void SetFft(int n, int overlap);
    // Where the next count converted pairs go: the end of the channels' gathered block while
    // any channel listens, else the conversion buffer.
    ComplexFloat* GatherSpace(std::size_t count);
    // Hands the gathered pairs to every active channel once there are enough of them.
    void HandOverGathered();
    // The gathered pairs as a shared block that goes back to the pool when the last channel
    // lets go of it.
    SharedSampleBlock Share(SampleBlock&& gathered);
    void LogDroppedBlock(std::size_t bytes, int bytesPerValue);
    // Logs the blocks dropped from the queue since the last such line, at most once a second.
    void LogQueueDrops();
    // Takes the frame into the budget of frames in flight; false (logged now and then) drops it.
    bool Admit(FftFrameRecord& record);

    std::atomic<bool> m_bDemodulate{false};
    std::array<std::atomic<bool>, kChannelCount> m_channelActive{};
    std::array<ISampleReceiver*, kChannelCount> m_receivers{};
    // Per channel: it was handed the last block, and every pair gathered since is on its way to
    // it; else its next block starts afresh.
    std::array<bool, kChannelCount> m_followsOn{};
    std::atomic<std::uint32_t> m_nSampleRate{0};

    CSpectrum::Size m_size;  // as last set; n = 0 until the first size arrives
    CSpectrum m_spectrum;
    std::vector<ComplexFloat> m_converted;
    std::shared_ptr<CBufferPool<SampleBlock>> m_pBlockPool;
    SampleBlock m_gathered;       // capacity kHandOverPairs + kChunkPairs once gathering has begun
    std::size_t m_nGathered = 0;  // pairs gathered at its front

    std::uint64_t m_nBadBlocks = 0;
    std::chrono::steady_clock::time_point m_lastBadBlockLog{};

    // Counted by the posting threads; logged by them or, once they stop dropping, by Data Main.
    std::atomic<std::uint64_t> m_nQueueDropped{0};
    std::atomic<std::uint64_t> m_nQueueDroppedLogged{0};
    std::mutex m_queueDropLogLock;
    std::chrono::steady_clock::time_point m_lastQueueDropLog{};
};

}  // namespace kestrel
