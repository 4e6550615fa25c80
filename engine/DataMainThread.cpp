/*
 * Turns queued raw I/Q blocks into complex floats, feeds them to the spectrum and passes them on
 * to the listening channels in large shared blocks. Other threads post blocks and FFT sizes;
 * Process takes them from the queue and sends samples to OnSamples, sizes to SetFft. OnSamples
 * goes through a block in chunks: GatherSpace picks the place to convert into, the spectrum reads
 * the result, then HandOverGathered shares out what has been gathered. The posting side and the
 * working side meet in the queue, in relaxed atomics for flags and counts, and in one lock around
 * the drop log.
 */
#include "engine/DataMainThread.h"

#include <algorithm>
#include <new>

#include "core/AppState.h"
#include "core/RegisteredMessages.h"
#include "core/WindowMessage.h"
#include "engine/SampleConvert.h"

namespace kestrel {

CDataMainThread::CDataMainThread()
    : CMsgThread("Data Main"),
      m_converted(kChunkPairs),
      m_pBlockPool(CBufferPool<SampleBlock>::Make(kKeptBlocks)) {}

// Stopped here, while the members that Process works on still exist: by the time the base
// destructor runs they are gone.
CDataMainThread::~CDataMainThread() {
    Stop();
}

void CDataMainThread::PostSamples(std::unique_ptr<RawSampleBlock> block, std::size_t bytes,
                                  int bytesPerValue) {
    // A count that does not fit travels as -1, which Process drops and logs.
    const std::int32_t count = bytes <= INT32_MAX ? static_cast<std::int32_t>(bytes) : -1;
    // Read before the call below, because the order in which arguments are evaluated is not fixed
    // and the block is moved from there. The queue limit is given the block's full size, not the
    // bytes used in it.
    const std::size_t size = block != nullptr ? block->Size() : 0;
    const std::size_t dropped = PostDroppable(TM_RAW_DATA, count, bytesPerValue, std::move(block),
                                              size, kMaxQueuedSampleBytes);
    if (dropped > 0) {
        m_nQueueDropped.fetch_add(dropped, std::memory_order_relaxed);
        LogQueueDrops();
    }
}

// Posting threads and Data Main both come here; the lock keeps the two counters and the time in
// step, so no drop is reported twice. With 12 dropped and 9 already logged, the line says 3
// dropped, 12 so far.
void CDataMainThread::LogQueueDrops() {
    const std::lock_guard<std::mutex> lock(m_queueDropLogLock);
    const std::uint64_t dropped = m_nQueueDropped.load(std::memory_order_relaxed);
    const std::uint64_t logged = m_nQueueDroppedLogged.load(std::memory_order_relaxed);
    const auto now = std::chrono::steady_clock::now();
    // Within the second nothing is lost: the logged count stays behind, and a later call reports
    // the difference.
    if (dropped == logged || now - m_lastQueueDropLog < std::chrono::seconds(1)) {
        return;
    }
    m_lastQueueDropLog = now;
    m_nQueueDroppedLogged.store(dropped, std::memory_order_relaxed);
    Log(GetName(), "Falling behind the stream: %llu sample blocks dropped (%llu so far)",
        static_cast<unsigned long long>(dropped - logged),
        static_cast<unsigned long long>(dropped));
}

void CDataMainThread::PostFftSize(int n, int overlap) {
    Post(TM_SET_FFT, n, overlap);
}

// An index outside 0 to 14 is ignored here, and reads as inactive in IsChannelActive.
void CDataMainThread::SetChannelActive(int index, bool active) {
    if (index >= 0 && index < kChannelCount) {
        m_channelActive[static_cast<std::size_t>(index)].store(active, std::memory_order_relaxed);
    }
}

bool CDataMainThread::IsChannelActive(int index) const {
    return index >= 0 && index < kChannelCount &&
           m_channelActive[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
}

// The pointer is kept without ownership and read by the thread with no lock, so the receiver has
// to outlive the thread's work.
void CDataMainThread::SetChannelReceiver(int index, ISampleReceiver* receiver) {
    if (index >= 0 && index < kChannelCount) {
        m_receivers[static_cast<std::size_t>(index)] = receiver;
    }
}

void CDataMainThread::Process(CThreadMsg& item) {
    switch (item.type) {
        case TM_RAW_DATA: {
            // Drops that ended within a second of their last line are told here.
            if (m_nQueueDropped.load(std::memory_order_relaxed) !=
                m_nQueueDroppedLogged.load(std::memory_order_relaxed)) {
                LogQueueDrops();
            }
            // The block now belongs to this scope and is freed on each way out, after OnSamples
            // has finished reading it.
            const std::unique_ptr<RawSampleBlock> block = TakePayload<RawSampleBlock>(item.payload);
            if (block == nullptr || item.p1 < 0) {
                // The true byte count is unknown at this point, so the line reports 0.
                LogDroppedBlock(0, item.p2);
                return;
            }
            OnSamples(*block, static_cast<std::size_t>(item.p1), item.p2);
            return;
        }
        case TM_SET_FFT:
            SetFft(item.p1, item.p2);
            return;
        case TM_RESERVED_8:  // accepted, and change nothing here
        case TM_RESET:
        case TM_RESERVED_16:
        default:  // any other type is ignored
            return;
    }
}

// Brings the request to a size the spectrum accepts. An empty result from Normalise leaves the
// size in force untouched, and a request that comes to the same size does not configure the
// spectrum again.
void CDataMainThread::SetFft(int n, int overlap) {
    const std::optional<CSpectrum::Size> size = CSpectrum::Normalise(n, overlap);
    if (!size) {
        Log(GetName(), "FFT size %d with overlap %d refused; the size stays %d with overlap %d", n,
            overlap, m_size.n, m_size.overlap);
        return;
    }
    if (*size == m_size) {
        return;
    }
    if (size->n != n) {
        Log(GetName(), "FFT size %d with overlap %d brought down to %d with overlap %d", n, overlap,
            size->n, size->overlap);
    }
    // Stored before Configure and kept even if that fails: OnSamples tests m_size.n, so the
    // channels go on getting samples while the spectrum stands still.
    m_size = *size;
    if (!m_spectrum.Configure(*size)) {
        Log(GetName(), "Not enough memory for an FFT of size %d: the spectrum stops", size->n);
    }
}

// Runs on the Data Main thread alone, so its counter and time need neither atomics nor a lock.
// Blocks between two lines are still counted.
void CDataMainThread::LogDroppedBlock(std::size_t bytes, int bytesPerValue) {
    ++m_nBadBlocks;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastBadBlockLog >= std::chrono::seconds(1)) {
        m_lastBadBlockLog = now;
        Log(GetName(), "Sample block of %zu bytes at %d bytes per value dropped (%llu so far)",
            bytes, bytesPerValue, static_cast<unsigned long long>(m_nBadBlocks));
    }
}

// Asks the shared budget for room before a frame is posted. A frame of 4096 values asks for 16384
// bytes. Any answer but kAdmitted drops the frame; one of them also asks for a log line.
bool CDataMainThread::Admit(FftFrameRecord& record) {
    CFramesInFlight& budget = SpectrumFramesInFlight();
    const std::size_t bytes = record.values.size() * sizeof(float);
    const auto admission = budget.Admit(bytes, record.inFlight, std::chrono::steady_clock::now());
    if (admission == CFramesInFlight::Admission::kDroppedAndLog) {
        Log(GetName(),
            "Spectrum frame of %u values dropped: %zu bytes of frames not yet shown (%llu dropped "
            "so far)",
            record.n, budget.BytesInFlight(), static_cast<unsigned long long>(budget.Dropped()));
    }
    return admission == CFramesInFlight::Admission::kAdmitted;
}

void CDataMainThread::OnSamples(const RawSampleBlock& block, std::size_t bytes, int bytesPerValue) {
    if (m_size.n == 0) {
        return;  // until the main frame has sent an FFT size, nothing goes anywhere
    }
    // The byte count comes from the poster, so it is held against the block's real size before
    // anything is read through the raw pointer.
    if ((bytesPerValue != 2 && bytesPerValue != 3) || bytes > block.Size()) {
        LogDroppedBlock(bytes, bytesPerValue);
        return;
    }
    // A pair is 4 bytes at 2 bytes per value and 6 at 3. The division rounds down, so an
    // incomplete pair at the end is left out: 1000 bytes at 3 bytes per value give 166 pairs, and
    // the last 4 bytes go unread.
    const std::size_t pairBytes = 2 * static_cast<std::size_t>(bytesPerValue);
    std::size_t pairs = bytes / pairBytes;
    const std::uint8_t* from = block.Data();
    const auto toMainWindow = [this](std::unique_ptr<FftFrameRecord> record) {
        // The window is tested first, so that no budget is taken for a frame that has nowhere to
        // go.
        if (GetMainWindow() != nullptr && Admit(*record)) {
            PostToMainWindow({.id = RegMsgZUZ::nMsgFFTData, .payload = std::move(record)});
        }
    };
    while (pairs > 0) {
        // Chunks keep within m_converted, which holds kChunkPairs. A block of 200000 pairs takes
        // four passes: three of 65536 and one of 3392.
        const std::size_t count = std::min(pairs, kChunkPairs);
        ComplexFloat* converted = GatherSpace(count);
        if (bytesPerValue == 3) {
            ConvertIq24(from, count, converted);
        } else {
            ConvertIq16(from, count, converted);
        }
        // The spectrum reads the pairs before a hand-over: once handed over, the block may go
        // back to the pool, or away, when the last channel lets go of it.
        m_spectrum.Feed(converted, count, toMainWindow);
        HandOverGathered();
        from += count * pairBytes;
        pairs -= count;
    }
}

// Counts the pairs as gathered before they are written, so the caller must fill exactly count of
// them before the next call.
ComplexFloat* CDataMainThread::GatherSpace(std::size_t count) {
    const bool anyActive = std::any_of(
        m_channelActive.begin(), m_channelActive.end(),
        [](const std::atomic<bool>& flag) { return flag.load(std::memory_order_relaxed); });
    if (!IsDemodulating() || !anyActive) {
        // Nothing gathered while nobody listens may reach a channel later, so no channel's
        // stream follows on past here.
        m_nGathered = 0;
        m_followsOn.fill(false);
        return m_converted.data();
    }
    // True at the first gathering and after each hand-over, which leaves an empty vector behind.
    // Fewer than 65536 pairs wait when a chunk of at most 65536 arrives, so 131072 is enough and
    // the block never moves while it fills.
    if (m_gathered.capacity() < kHandOverPairs + kChunkPairs) {
        m_gathered = m_pBlockPool->Take();
        m_gathered.reserve(kHandOverPairs + kChunkPairs);
        m_nGathered = 0;
    }
    // Converted straight into the channels' block: one pass less over the stream than
    // converting aside and copying. A block from the pool keeps the size it was handed over
    // with, so only a new one is cleared as it grows.
    const std::size_t at = m_nGathered;
    m_nGathered += count;
    if (m_gathered.size() < m_nGathered) {
        m_gathered.resize(m_nGathered);
    }
    return m_gathered.data() + at;
}

// Pairs wait across calls: 40000 stay put, and another 40000 make a block of 80000. While nobody
// listens the count is 0, so nothing leaves.
void CDataMainThread::HandOverGathered() {
    if (m_nGathered < kHandOverPairs) {
        return;
    }
    m_gathered.resize(m_nGathered);  // no pass over the pairs: it shrinks or stays
    const SharedSampleBlock block = Share(std::move(m_gathered));
    m_gathered = SampleBlock();
    m_nGathered = 0;
    // Read once, so that every channel gets the same rate with the same block.
    const std::uint32_t rate = GetSampleRate();
    for (int i = 0; i < kChannelCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        ISampleReceiver* receiver = m_receivers[at];
        // The flag is read once per channel and the outcome remembered below. A channel skipped
        // this time is therefore told kFresh at its next block, and one that was served is told
        // kContinues.
        const bool handed = receiver != nullptr && IsChannelActive(i);
        if (handed) {
            receiver->PostSamples(block, rate,
                                  m_followsOn[at] ? HandOver::kContinues : HandOver::kFresh);
        }
        m_followsOn[at] = handed;
    }
}

// The deleter holds its own reference to the pool, so a block let go of after this object has gone
// can still be given back. It runs on the thread that drops the last reference; Give moves the
// samples out, and the emptied vector object is then deleted.
SharedSampleBlock CDataMainThread::Share(SampleBlock&& gathered) {
    return {new SampleBlock(std::move(gathered)), [pool = m_pBlockPool](const SampleBlock* done) {
                // Made here as a non-const block: it may be handed back as one.
                std::unique_ptr<SampleBlock> block(const_cast<SampleBlock*>(done));  // NOLINT
                pool->Give(std::move(*block));
            }};
}

}  // namespace kestrel
