#include "engine/DemodThread.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/Format.h"
#include "engine/SampleConvert.h"

namespace kestrel {

CDemodThread::CDemodThread(int number, int total, std::unique_ptr<IAudioOutput> device)
    : CMsgThread(StrFormat("Demod %d of %d", number, total)),
      m_soundcard(*this, std::move(device)),
      m_audio(CDemodChannel::kMaxAudioPerUnit),
      m_nChannelIndex(number - 1) {
    m_channel.SetLogThread(this);
    SetTickPeriod(kSoundcardRetry);
    m_held.reserve(4);
    m_unit.reserve(4);
}

CDemodThread::~CDemodThread() {
    Stop();
    UpdateSoundcardChannel();
    m_soundcard.Close(true);
}

void CDemodThread::PostSamples(SharedSampleBlock block, std::uint32_t sampleRate,
                               HandOver handOver) {
    if (!block) {
        return;
    }
    const std::size_t bytes = block->size() * sizeof(ComplexFloat);
    bool post = false;
    {
        const std::lock_guard<std::mutex> lock(m_backlogLock);
        m_backlog.push_back({std::move(block), sampleRate, handOver});
        m_nBacklogBytes += bytes;
        // Keep the newest: a channel that has fallen behind catches up with the stream.
        while (m_nBacklogBytes > kMaxBacklogBytes && m_backlog.size() > 1) {
            m_nBacklogBytes -= m_backlog.front().block->size() * sizeof(ComplexFloat);
            const HandOver dropped = m_backlog.front().handOver;
            m_backlog.pop_front();
            if (dropped == HandOver::kFresh) {
                m_backlog.front().handOver = HandOver::kFresh;  // the fresh start still holds
            }
            ++m_nDropped;
        }
        const auto now = std::chrono::steady_clock::now();
        if (m_nDropped != m_nDroppedLogged && now - m_lastDropLog >= std::chrono::seconds(1)) {
            m_lastDropLog = now;
            Log(GetName(), "Falling behind the stream: %llu sample blocks dropped",
                static_cast<unsigned long long>(m_nDropped - m_nDroppedLogged));
            m_nDroppedLogged = m_nDropped;
        }
        // A block that took the place of dropped ones is served by their items.
        if (m_nSampleItems < m_backlog.size()) {
            ++m_nSampleItems;
            post = true;
        }
    }
    if (post) {
        Post(TM_SAMPLES);
    }
}

void CDemodThread::PostOpenSoundcard(std::string deviceName, unsigned deviceId) {
    Post(TM_OPEN_SOUNDCARD, static_cast<std::int32_t>(deviceId), 0, std::move(deviceName));
}

void CDemodThread::PostCloseSoundcard() {
    Post(TM_CLOSE_SOUNDCARD);
}

void CDemodThread::PostSetFilter(int first, int second) {
    Post(TM_SET_FILTER, first, second);
}

void CDemodThread::PostSetMode(int mode) {
    Post(TM_SET_MODE, mode);
}

void CDemodThread::SetChannel(int index, std::string title) {
    const std::lock_guard<std::mutex> lock(m_channelLock);
    m_nChannelIndex = index;
    m_strTitle = std::move(title);
    m_bChannelChanged = true;
}

std::uint64_t CDemodThread::DroppedBlocks() const {
    const std::lock_guard<std::mutex> lock(m_backlogLock);
    return m_nDropped;
}

void CDemodThread::UpdateSoundcardChannel() {
    const std::lock_guard<std::mutex> lock(m_channelLock);
    if (m_bChannelChanged) {
        m_bChannelChanged = false;
        m_soundcard.SetChannel(m_nChannelIndex, m_strTitle);
    }
}

void CDemodThread::Process(CThreadMsg& item) {
    switch (item.type) {
        case TM_SAMPLES: {
            PendingBlock pending;
            {
                const std::lock_guard<std::mutex> lock(m_backlogLock);
                m_nSampleItems -= m_nSampleItems > 0 ? 1 : 0;  // also items posted by others
                if (m_backlog.empty()) {
                    return;  // its block was dropped
                }
                pending = std::move(m_backlog.front());
                m_backlog.pop_front();
                m_nBacklogBytes -= pending.block->size() * sizeof(ComplexFloat);
            }
            FeedSamples(pending.block, pending.sampleRate, pending.handOver);
            return;
        }
        case TM_OPEN_SOUNDCARD:
            OpenSoundcard({std::move(item.s1), static_cast<unsigned>(item.p1)});
            return;
        case TM_CLOSE_SOUNDCARD:
            CloseSoundcard();
            return;
        case TM_SET_FILTER:
            m_channel.SetFilter(item.p1, item.p2);
            return;
        case TM_SET_MODE:
            m_channel.SetMode(item.p1);
            return;
        case TM_RESERVED_21:  // accepted, and changes nothing
        default:              // any other type is ignored
            return;
    }
}

void CDemodThread::OpenSoundcard(SoundcardChoice choice) {
    UpdateSoundcardChannel();
    const std::lock_guard<std::mutex> lock(SoundcardLock());
    // The same device again (a set applied again, the channel moved to this thread) plays on
    // without the gap of a close and an open.
    if (!m_soundcard.IsOpenOn(choice.name, choice.id)) {
        m_soundcard.Open(choice.name, choice.id);
    }
    m_wantedSoundcard = std::move(choice);
}

void CDemodThread::CloseSoundcard() {
    m_wantedSoundcard.reset();
    UpdateSoundcardChannel();
    m_soundcard.Close(true);
}

void CDemodThread::OnTick() {
    KeepSoundcardOpen();
}

void CDemodThread::KeepSoundcardOpen() {
    if (!m_wantedSoundcard) {
        return;
    }
    UpdateSoundcardChannel();
    if (m_soundcard.IsOpen()) {
        m_soundcard.CloseIfLost();  // tried again at the next tick
        return;
    }
    const std::lock_guard<std::mutex> lock(SoundcardLock());
    m_soundcard.Open(m_wantedSoundcard->name, m_wantedSoundcard->id,
                     CSoundcardOutput::FailureLog::kQuiet);
}

void CDemodThread::FeedSamples(const SharedSampleBlock& block, std::uint32_t sampleRate,
                               HandOver handOver) {
    // Pairs held from before a stretch the channel did not get, or at another sample rate, are
    // not the same stream as this block: the next unit starts with it.
    if (sampleRate != m_nGatheredRate) {
        m_nLargestBlock = 0;
        m_nLargestUnitSound = 0;
    }
    if (handOver == HandOver::kFresh || sampleRate != m_nGatheredRate) {
        m_held.clear();
        m_nGathered = 0;
        m_nGatheredRate = sampleRate;
    }
    const std::size_t size = block->size();
    m_nLargestBlock = std::max(m_nLargestBlock, size);
    std::size_t from = 0;
    while (from < size) {
        const std::size_t take = std::min(kUnitPairs - m_nGathered, size - from);
        if (m_nGathered + take < kUnitPairs) {
            m_held.push_back({block, from});
            m_nGathered += take;
            return;
        }
        m_unit.clear();
        for (const HeldPiece& held : m_held) {
            m_unit.emplace_back(held.block->data() + held.from, held.block->size() - held.from);
        }
        m_unit.emplace_back(block->data() + from, take);
        RunUnit(sampleRate);
        m_held.clear();  // lets go of the blocks this unit used up
        m_nGathered = 0;
        from += take;
    }
}

void CDemodThread::RunUnit(std::uint32_t sampleRate) {
    m_nUnits.fetch_add(1, std::memory_order_relaxed);
    m_channel.Process(m_unit, static_cast<int>(sampleRate));
    const int count = std::min(m_channel.GetAudioCount(), static_cast<int>(m_audio.size()));
    if (count > 0) {
        ConvertAudio16(m_channel.GetAudio(), static_cast<std::size_t>(count), m_audio.data());
        if (m_soundcard.IsOpen()) {
            UpdateSoundcardChannel();
        }
        PaceSoundcard(count, sampleRate);
        m_soundcard.Write(m_audio.data(), count);
    }
}

void CDemodThread::PaceSoundcard(int unitSamples, std::uint32_t sampleRate) {
    if (sampleRate == 0) {
        return;
    }
    m_nLargestUnitSound = std::max(m_nLargestUnitSound, unitSamples);
    // The sound must last from one unit's write to the next. A unit's end reaches this thread
    // when the block it ends in is handed over, up to a whole block's pairs after it came, and
    // the sound of a steady stream's units comes the later the more of a block it waits for: the
    // soundcard holds a unit's sound, a block's pairs' worth and the jitter before it plays.
    constexpr auto kRate = static_cast<std::uint64_t>(CSoundcardOutput::kSampleRate);
    const std::uint64_t blockSound = m_nLargestBlock * kRate / sampleRate;
    const auto jitterSound = static_cast<std::uint64_t>(kArrivalJitter.count()) * kRate / 1000;
    const std::uint64_t depth =
        static_cast<std::uint64_t>(m_nLargestUnitSound) + blockSound + jitterSound;
    m_soundcard.SetStartDepth(
        static_cast<int>(std::min<std::uint64_t>(depth, std::numeric_limits<int>::max())));
}

}  // namespace kestrel
