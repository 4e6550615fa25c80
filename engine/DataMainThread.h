#pragma once
// "Data Main": takes the raw sample blocks the UDP listener stages, converts them to complex
// floats on the 16-bit scale, makes the spectrum of the whole stream for the main frame, and
// hands the channels what they need: while demodulation is on and a channel is active, every
// 65536 or more pairs gathered go, as one shared read-only block, to each active channel.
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
#include <vector>

#include "core/MsgThread.h"
#include "core/RawSampleBlock.h"
#include "engine/DspTypes.h"
#include "engine/Spectrum.h"

namespace kestrel {

// A stretch of the stream handed to the channels; nobody writes into it once handed over.
using SampleBlock = std::vector<ComplexFloat>;
using SharedSampleBlock = std::shared_ptr<const SampleBlock>;

// What Data Main hands samples to: a channel thread.
class ISampleReceiver {
  public:
    ISampleReceiver() = default;
    ISampleReceiver(const ISampleReceiver&) = delete;
    ISampleReceiver& operator=(const ISampleReceiver&) = delete;
    virtual ~ISampleReceiver() = default;

    virtual void PostSamples(SharedSampleBlock block, std::uint32_t sampleRate) = 0;
};

class CDataMainThread final : public CMsgThread {
  public:
    static constexpr int kChannelCount = 15;
    static constexpr std::size_t kHandOverPairs = 65536;  // gathered before a hand-over
    static constexpr std::size_t kChunkPairs = 65536;     // converted at a time

    CDataMainThread();
    ~CDataMainThread() override;
    CDataMainThread(const CDataMainThread&) = delete;
    CDataMainThread& operator=(const CDataMainThread&) = delete;

    // Queue a block of raw values (2 or 3 bytes each, I and Q interleaved) and a new FFT size.
    void PostSamples(std::unique_ptr<RawSampleBlock> block, std::size_t bytes, int bytesPerValue);
    void PostFftSize(int n, int overlap);

    void SetDemodulation(bool on) { m_bDemodulate.store(on, std::memory_order_relaxed); }
    bool IsDemodulating() const { return m_bDemodulate.load(std::memory_order_relaxed); }
    void SetChannelActive(int index, bool active);
    bool IsChannelActive(int index) const;
    // Where channel index's samples go; set before the thread starts.
    void SetChannelReceiver(int index, ISampleReceiver* receiver);

    // The stream's sample rate in Hz, written by the UDP listener.
    std::atomic<std::uint32_t>& SampleRateWord() { return m_nSampleRate; }
    std::uint32_t GetSampleRate() const { return m_nSampleRate.load(std::memory_order_relaxed); }

    // The spectrum size in force (0 until the first size arrives) and the pairs waiting for a
    // frame; for tests, on the thread's own side of a drained queue.
    CSpectrum::Size GetFftSize() const { return m_size; }
    int GetFilled() const { return m_spectrum.Filled(); }

  protected:
    void Process(CThreadMsg& item) override;

  private:
    void OnSamples(const RawSampleBlock& block, std::size_t bytes, int bytesPerValue);
    void SetFft(int n, int overlap);
    void FanOut(const ComplexFloat* pairs, std::size_t count);
    void LogDroppedBlock(std::size_t bytes, int bytesPerValue);
    // Takes the frame into the budget of frames in flight; false (logged now and then) drops it.
    bool Admit(FftFrameRecord& record);

    std::atomic<bool> m_bDemodulate{false};
    std::array<std::atomic<bool>, kChannelCount> m_channelActive{};
    std::array<ISampleReceiver*, kChannelCount> m_receivers{};
    std::atomic<std::uint32_t> m_nSampleRate{0};

    CSpectrum::Size m_size;  // as last set; n = 0 until the first size arrives
    CSpectrum m_spectrum;
    std::vector<ComplexFloat> m_converted;
    std::unique_ptr<SampleBlock> m_pGathered;

    std::uint64_t m_nBadBlocks = 0;
    std::chrono::steady_clock::time_point m_lastBadBlockLog{};
};

}  // namespace kestrel
