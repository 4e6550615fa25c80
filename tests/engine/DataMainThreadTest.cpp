// Data Main on its own thread: blocks in, spectrum frames to the main window, shared sample
// blocks to the active channels.
#include "engine/DataMainThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/AppState.h"
#include "core/RegisteredMessages.h"
#include "tests/support/GateWindow.h"
#include "tests/support/RecordingWindow.h"

namespace kestrel {
namespace {

class CRecordingReceiver : public ISampleReceiver {
  public:
    void PostSamples(SharedSampleBlock block, std::uint32_t sampleRate,
                     HandOver handOver) override {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_blocks.emplace_back(std::move(block), sampleRate);
        m_handOvers.push_back(handOver);
    }
    std::vector<std::pair<SharedSampleBlock, std::uint32_t>> Blocks() {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_blocks;
    }
    std::vector<HandOver> HandOvers() {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_handOvers;
    }
    void Clear() {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_blocks.clear();
        m_handOvers.clear();
    }

  private:
    std::mutex m_lock;
    std::vector<std::pair<SharedSampleBlock, std::uint32_t>> m_blocks;
    std::vector<HandOver> m_handOvers;
};

// Raw 16-bit I/Q bytes of pairs (i, -i) numbered from first.
std::unique_ptr<RawSampleBlock> Block16(std::size_t pairs, int first = 0) {
    auto block = RawSampleBlock::Allocate(pairs * 4);
    for (std::size_t p = 0; p < pairs; ++p) {
        const auto i = static_cast<std::int16_t>((first + static_cast<int>(p)) % 30000);
        const auto q = static_cast<std::int16_t>(-i);
        std::memcpy(block->Data() + 4 * p, &i, 2);
        std::memcpy(block->Data() + 4 * p + 2, &q, 2);
    }
    return block;
}

// The same values as 24-bit, times 256.
std::unique_ptr<RawSampleBlock> Block24(std::size_t pairs, int first = 0) {
    auto block = RawSampleBlock::Allocate(pairs * 6);
    for (std::size_t p = 0; p < pairs; ++p) {
        const std::int32_t i = ((first + static_cast<int>(p)) % 30000) * 256;
        const std::int32_t values[2] = {i, -i};
        for (int v = 0; v < 2; ++v) {
            const auto bits = static_cast<std::uint32_t>(values[v]);
            std::uint8_t* to = block->Data() + 6 * p + 3 * static_cast<std::size_t>(v);
            to[0] = static_cast<std::uint8_t>(bits);
            to[1] = static_cast<std::uint8_t>(bits >> 8);
            to[2] = static_cast<std::uint8_t>(bits >> 16);
        }
    }
    return block;
}

class DataMainThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetMainWindow(&m_window);
        for (int i = 0; i < CDataMainThread::kChannelCount; ++i) {
            m_thread.SetChannelReceiver(i, &m_receivers[static_cast<std::size_t>(i)]);
        }
        ASSERT_TRUE(m_thread.Start());
    }
    void TearDown() override {
        m_thread.Stop();
        SetMainWindow(nullptr);
    }

    void Drain() { ASSERT_TRUE(m_thread.WaitQueueEmpty(20000)); }
    std::vector<const FftFrameRecord*> Frames() {
        m_messages = m_window.Take();
        std::vector<const FftFrameRecord*> frames;
        for (const WindowMessage& message : m_messages) {
            if (message.id == RegMsgZUZ::nMsgFFTData) {
                frames.push_back(dynamic_cast<const FftFrameRecord*>(message.payload.get()));
            }
        }
        return frames;
    }
    std::vector<std::string> LogTexts() {
        std::vector<std::string> texts;
        for (const auto& [source, text] : m_window.LogLines(RegMsgZUZ::nMsgSendLogfile)) {
            texts.push_back(source + ": " + text);
        }
        return texts;
    }

    testing::CRecordingWindow m_window;
    std::vector<WindowMessage> m_messages;
    std::array<CRecordingReceiver, CDataMainThread::kChannelCount> m_receivers;
    CDataMainThread m_thread;
};

TEST_F(DataMainThreadTest, NothingMovesUntilAnFftSizeArrives) {
    m_thread.SetDemodulation(true);
    m_thread.SetChannelActive(0, true);
    m_thread.PostSamples(Block16(70000), 70000 * 4, 2);
    Drain();
    EXPECT_TRUE(Frames().empty());
    EXPECT_TRUE(m_receivers[0].Blocks().empty());
    EXPECT_EQ(m_thread.GetFftSize().n, 0);
}

TEST_F(DataMainThreadTest, FramesForAnyBlockSizeAndSixteenAndTwentyFourBitAlike) {
    m_thread.PostFftSize(1024, 0);
    m_thread.PostSamples(Block16(16000), 16000 * 4, 2);
    Drain();
    EXPECT_EQ(Frames().size(), 15u);
    EXPECT_EQ(m_thread.GetFilled(), 640);

    // A block far larger than the conversion chunk gives the frames of the same pairs posted in
    // small pieces, and 24-bit values give the frames of the 16-bit ones.
    m_thread.PostFftSize(4096, 1024);
    m_thread.PostSamples(Block16(200000), 200000 * 4, 2);
    Drain();
    std::vector<std::vector<float>> large;
    for (const FftFrameRecord* frame : Frames()) {
        large.push_back(frame->values);
    }
    ASSERT_EQ(large.size(), (200000u - 4096) / 3072 + 1);

    m_thread.PostFftSize(4096, 1000);  // a different overlap alone starts afresh
    m_thread.PostFftSize(4096, 1024);
    for (int at = 0; at < 200000; at += 5000) {
        m_thread.PostSamples(Block24(5000, at), 5000 * 6, 3);
    }
    Drain();
    const auto small = Frames();
    ASSERT_EQ(small.size(), large.size());
    for (std::size_t f = 0; f < small.size(); ++f) {
        ASSERT_EQ(small[f]->values, large[f]) << "frame " << f;
    }
}

TEST_F(DataMainThreadTest, TheSameSizeAgainKeepsThePartialFrameAndBadSizesAreRefused) {
    m_thread.PostFftSize(1024, 512);
    m_thread.PostSamples(Block16(700), 700 * 4, 2);
    m_thread.PostFftSize(1024, 512);
    Drain();
    EXPECT_EQ(m_thread.GetFilled(), 700);
    EXPECT_EQ(Frames().size(), 0u);
    m_thread.PostSamples(Block16(324 + 512), (324 + 512) * 4, 2);
    Drain();
    EXPECT_EQ(Frames().size(), 2u);  // one at 1024 pairs, the next 512 pairs later

    for (const auto& [n, overlap] :
         std::vector<std::pair<int, int>>{{1000, 0}, {1024, 1024}, {1024, -5}, {64, 0}}) {
        m_thread.PostFftSize(n, overlap);
    }
    Drain();
    EXPECT_EQ(m_thread.GetFftSize(), (CSpectrum::Size{1024, 512}));
    EXPECT_EQ(m_thread.GetFilled(), 512);
    const auto lines = LogTexts();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Data Main: FFT size 1024 with overlap 1024 refused; the size stays 1024 "
                        "with overlap 512"),
              lines.end());
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& l) { return l.find("refused") != std::string::npos; }),
        4);

    m_thread.PostFftSize(1 << 23, (1 << 23) - 266666);
    Drain();
    EXPECT_EQ(m_thread.GetFftSize(), (CSpectrum::Size{1 << 22, (1 << 22) - 266666}));
    EXPECT_EQ(m_thread.GetFilled(), 0);
}

TEST_F(DataMainThreadTest, FramesPastTheBytesInFlightAreDroppedUntilTheShownOnesAreFreed) {
    // Frames of 65536 values (256 KiB) every 256 pairs: 64 MiB hold 256 of them. The window
    // keeps what it is sent, as a stalled user interface would.
    CFramesInFlight& budget = SpectrumFramesInFlight();
    ASSERT_EQ(budget.BytesInFlight(), 0U);
    const std::uint64_t droppedBefore = budget.Dropped();
    constexpr int kN = 65536;
    m_thread.PostFftSize(kN, kN - 256);
    m_thread.PostSamples(Block16(kN + 300 * 256), (kN + 300 * 256) * 4, 2);
    Drain();
    const auto lines = LogTexts();
    EXPECT_EQ(Frames().size(), 256u);
    EXPECT_EQ(budget.Dropped() - droppedBefore, 45u);
    EXPECT_EQ(budget.BytesInFlight(), 256u * kN * sizeof(float));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("Spectrum frame of 65536 values dropped") !=
                                       std::string::npos;
                            }),
              1);
    // Once the shown frames are freed, frames pass again.
    m_messages.clear();
    EXPECT_EQ(budget.BytesInFlight(), 0U);
    m_thread.PostSamples(Block16(256), 256 * 4, 2);
    Drain();
    EXPECT_EQ(Frames().size(), 1u);
}

TEST_F(DataMainThreadTest, BadBlocksAreDroppedAndWholePairsCounted) {
    m_thread.PostFftSize(256, 0);
    m_thread.PostSamples(Block16(256), 256 * 4, 4);               // no such width
    m_thread.PostSamples(Block16(256), 256 * 4 + 100, 2);         // more bytes than the block holds
    m_thread.PostSamples(nullptr, 1024, 2);                       // nothing at all
    m_thread.PostSamples(Block16(256), std::size_t{1} << 32, 2);  // a count no item carries
    Drain();
    const auto lines = LogTexts();
    ASSERT_FALSE(lines.empty());  // at most one line a second
    EXPECT_EQ(lines[0],
              "Data Main: Sample block of 1024 bytes at 4 bytes per value dropped (1 so far)");
    EXPECT_EQ(Frames().size(), 0u);
    EXPECT_EQ(m_thread.GetFilled(), 0);

    m_thread.PostSamples(Block16(300), 255 * 4 + 3, 2);  // 255 pairs and a half
    m_thread.PostSamples(Block24(300), 1 * 6 + 5, 3);    // 1 pair and most of another
    Drain();
    EXPECT_EQ(Frames().size(), 1u);
    EXPECT_EQ(m_thread.GetFilled(), 0);
}

TEST_F(DataMainThreadTest, ActiveChannelsShareEachGatheredBlockWithTheSampleRate) {
    m_thread.PostFftSize(1024, 0);
    m_thread.SampleRateWord().store(192000);
    m_thread.SetDemodulation(true);
    m_thread.SetChannelActive(2, true);
    m_thread.SetChannelActive(5, true);
    for (int b = 0; b < 5; ++b) {
        m_thread.PostSamples(Block16(16000, b * 16000), 16000 * 4, 2);
    }
    Drain();
    for (int c = 0; c < CDataMainThread::kChannelCount; ++c) {
        const auto blocks = m_receivers[static_cast<std::size_t>(c)].Blocks();
        if (c != 2 && c != 5) {
            EXPECT_TRUE(blocks.empty()) << c;
            continue;
        }
        ASSERT_EQ(blocks.size(), 1u) << c;
        EXPECT_EQ(blocks[0].second, 192000u);
        ASSERT_EQ(blocks[0].first->size(), 80000u);  // gathered until 65536 or more
        for (std::size_t p = 0; p < 80000; ++p) {
            const auto i = static_cast<float>(static_cast<int>(p) % 30000);
            ASSERT_EQ((*blocks[0].first)[p], ComplexFloat(i, -i)) << p;
        }
    }
    // One block, shared read-only by both.
    EXPECT_EQ(m_receivers[2].Blocks()[0].first, m_receivers[5].Blocks()[0].first);
}

// While channels listen, the pairs are converted straight into their block; the spectrum sees
// the same pairs either way, across hand-overs included.
TEST_F(DataMainThreadTest, FramesAreTheSameWhetherChannelsListenOrNot) {
    const auto run = [this](bool listening) {
        m_thread.PostFftSize(4096, 0);
        m_thread.PostFftSize(8192, 1024);  // starts afresh each run
        m_thread.SetDemodulation(listening);
        m_thread.SetChannelActive(4, listening);
        for (int b = 0; b < 12; ++b) {
            m_thread.PostSamples(Block16(16000, b * 16000), 16000 * 4, 2);
        }
        Drain();
        std::vector<std::vector<float>> frames;
        for (const FftFrameRecord* frame : Frames()) {
            frames.push_back(frame->values);
        }
        return frames;
    };
    const auto alone = run(false);
    const auto listened = run(true);
    EXPECT_EQ(m_receivers[4].Blocks().size(), 2u);  // 192000 pairs: hand-overs of 80000
    ASSERT_EQ(alone.size(), (192000u - 8192) / 7168 + 1);
    ASSERT_EQ(listened.size(), alone.size());
    for (std::size_t f = 0; f < alone.size(); ++f) {
        ASSERT_EQ(listened[f], alone[f]) << "frame " << f;
    }
}

TEST_F(DataMainThreadTest, NothingIsGatheredWhileNobodyListens) {
    m_thread.PostFftSize(1024, 0);
    m_thread.SampleRateWord().store(96000);
    m_thread.SetDemodulation(true);  // on, but no channel active
    m_thread.PostSamples(Block16(60000, 0), 60000 * 4, 2);
    Drain();
    m_thread.SetChannelActive(7, true);
    m_thread.PostSamples(Block16(60000, 1000), 60000 * 4, 2);
    Drain();
    EXPECT_TRUE(m_receivers[7].Blocks().empty());  // the first 60000 were not kept
    m_thread.SetDemodulation(false);               // off: what was gathered is dropped too
    m_thread.PostSamples(Block16(60000, 2000), 60000 * 4, 2);
    Drain();
    m_thread.SetDemodulation(true);
    m_thread.PostSamples(Block16(40000, 5000), 40000 * 4, 2);
    m_thread.PostSamples(Block16(40000, 5000 + 40000), 40000 * 4, 2);
    Drain();
    const auto blocks = m_receivers[7].Blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].first->size(), 80000u);
    EXPECT_EQ(blocks[0].first->front(), ComplexFloat(5000, -5000));
    EXPECT_EQ(blocks[0].second, 96000u);
    EXPECT_EQ(Frames().size(), (60000u * 3 + 80000) / 1024);
}

// A channel's block is marked fresh when the channel did not get every pair since its last one:
// it was off for a hand-over, or nobody listened and the pairs went nowhere. A channel that
// stayed on is never marked so, or it would lose the pairs it holds towards its next unit.
TEST_F(DataMainThreadTest, ABlockAfterPairsAChannelDidNotGetIsMarkedFresh) {
    m_thread.PostFftSize(1024, 0);
    m_thread.SetDemodulation(true);
    m_thread.SetChannelActive(0, true);
    m_thread.SetChannelActive(1, true);
    int first = 0;
    const auto post = [&](int blocks) {  // five blocks make one hand-over of 80000 pairs
        for (int b = 0; b < blocks; ++b) {
            m_thread.PostSamples(Block16(16000, first), 16000 * 4, 2);
            first += 16000;
        }
        Drain();
    };
    post(5);  // the first blocks either channel gets
    post(5);
    m_thread.SetChannelActive(1, false);
    post(5);  // channel 1 misses this one
    m_thread.SetChannelActive(1, true);
    post(5);
    m_thread.SetChannelActive(1, false);  // off and on again within one gathering: nothing missed
    post(2);
    m_thread.SetChannelActive(1, true);
    post(3);
    m_thread.SetDemodulation(false);  // demodulation off: the pairs go nowhere
    post(1);
    m_thread.SetDemodulation(true);
    post(5);
    m_thread.SetChannelActive(0, false);  // nobody listens
    m_thread.SetChannelActive(1, false);
    post(1);
    m_thread.SetChannelActive(0, true);
    post(5);

    using enum HandOver;
    EXPECT_EQ(m_receivers[0].HandOvers(),
              (std::vector<HandOver>{kFresh, kContinues, kContinues, kContinues, kContinues, kFresh,
                                     kFresh}));
    EXPECT_EQ(m_receivers[1].HandOvers(),
              (std::vector<HandOver>{kFresh, kContinues, kFresh, kContinues, kFresh}));
}

TEST_F(DataMainThreadTest, ABlockEveryChannelHasLetGoOfCarriesALaterHandOver) {
    m_thread.PostFftSize(1024, 0);
    m_thread.SetDemodulation(true);
    m_thread.SetChannelActive(0, true);
    m_thread.SetChannelActive(1, true);
    const auto handOver = [&](int first) {
        for (int b = 0; b < 5; ++b) {
            m_thread.PostSamples(Block16(16000, first + b * 16000), 16000 * 4, 2);
        }
        Drain();
    };
    handOver(0);
    const ComplexFloat* firstMemory = m_receivers[0].Blocks().at(0).first->data();
    m_receivers[0].Clear();
    handOver(80000);  // channel 1 still holds the first block: a new one is needed
    const SharedSampleBlock second = m_receivers[0].Blocks().at(0).first;
    EXPECT_NE(second->data(), firstMemory);
    m_receivers[0].Clear();
    m_receivers[1].Clear();  // the first block is free now
    handOver(160000);
    const SharedSampleBlock third = m_receivers[0].Blocks().at(0).first;
    EXPECT_EQ(third->data(), firstMemory);
    ASSERT_EQ(third->size(), 80000u);  // and it holds exactly the new pairs
    for (std::size_t p = 0; p < third->size(); ++p) {
        const auto i = static_cast<float>((160000 + static_cast<int>(p)) % 30000);
        ASSERT_EQ((*third)[p], ComplexFloat(i, -i)) << p;
    }
    EXPECT_EQ(m_receivers[1].Blocks().at(0).first, third);

    // A kept block carries hand-overs smaller and larger than its last one exactly.
    int first = 240000;
    for (const int pairs : {10000, 50000}) {  // hand-overs of 70000, then 100000
        m_receivers[0].Clear();
        m_receivers[1].Clear();
        const int blocks = (65536 + pairs - 1) / pairs;
        for (int b = 0; b < blocks; ++b) {
            m_thread.PostSamples(Block16(pairs, first + b * pairs),
                                 static_cast<std::size_t>(pairs) * 4, 2);
        }
        Drain();
        const SharedSampleBlock kept = m_receivers[0].Blocks().at(0).first;
        ASSERT_EQ(kept->size(), static_cast<std::size_t>(blocks * pairs));
        for (std::size_t p = 0; p < kept->size(); ++p) {
            const auto i = static_cast<float>((first + static_cast<int>(p)) % 30000);
            ASSERT_EQ((*kept)[p], ComplexFloat(i, -i)) << pairs << " " << p;
        }
        first += blocks * pairs;
    }
}

// Which blocks reached a channel: the runs of equal in-phase values, in order.
class CRunReceiver : public ISampleReceiver {
  public:
    void PostSamples(SharedSampleBlock block, std::uint32_t /*sampleRate*/,
                     HandOver /*handOver*/) override {
        const std::lock_guard<std::mutex> lock(m_lock);
        for (const ComplexFloat& pair : *block) {
            if (m_runs.empty() || m_runs.back().first != pair.real()) {
                m_runs.emplace_back(pair.real(), 0);
            }
            ++m_runs.back().second;
        }
    }
    std::vector<std::pair<float, std::size_t>> Runs() {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_runs;
    }

  private:
    std::mutex m_lock;
    std::vector<std::pair<float, std::size_t>> m_runs;
};

// Raw 16-bit pairs that all hold (value, -value).
std::unique_ptr<RawSampleBlock> Filled16(std::size_t pairs, std::int16_t value) {
    auto block = RawSampleBlock::Allocate(pairs * 4);
    const auto q = static_cast<std::int16_t>(-value);
    for (std::size_t p = 0; p < pairs; ++p) {
        std::memcpy(block->Data() + 4 * p, &value, 2);
        std::memcpy(block->Data() + 4 * p + 2, &q, 2);
    }
    return block;
}

TEST(DataMainThreadHeldUp, DropsTheOldestSampleBlocksPastItsBoundAndNeverASizeOrControlItem) {
    testing::CGateWindow window;
    SetMainWindow(&window);
    CRunReceiver channel;
    CDataMainThread thread;
    thread.SetChannelReceiver(0, &channel);
    ASSERT_TRUE(thread.Start());
    thread.SetDemodulation(true);
    thread.SetChannelActive(0, true);

    // Its first frame holds Data Main up in its post to the window.
    thread.PostFftSize(1024, 0);
    thread.PostSamples(Filled16(1024, 9000), 1024 * 4, 2);
    ASSERT_TRUE(window.WaitHeld(std::chrono::seconds(30)));

    // 64 KB blocks as the listener stages them: the bound holds 1024 of them; 100 more come.
    constexpr std::size_t kPairs = 16384;
    constexpr std::size_t kKept = CDataMainThread::kMaxQueuedSampleBytes / (kPairs * 4);
    constexpr std::size_t kExtra = 100;
    std::vector<std::unique_ptr<RawSampleBlock>> blocks;
    for (std::size_t b = 0; b < kKept + kExtra; ++b) {
        blocks.push_back(Filled16(kPairs, static_cast<std::int16_t>(b)));
    }
    const auto posting = std::chrono::steady_clock::now();
    thread.PostFftSize(2048, 0);  // the oldest item of all
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        if (b == kExtra + 500) {
            thread.PostFftSize(4096, 0);
            thread.SetPriority(0);
        }
        thread.PostSamples(std::move(blocks[b]), kPairs * 4, 2);
    }
    EXPECT_EQ(thread.QueueDroppedBlocks(), kExtra);
    EXPECT_EQ(thread.GetQueueLength(), kKept + 3);

    window.Open();
    ASSERT_TRUE(thread.WaitQueueEmpty(120000));
    const auto elapsed = std::chrono::steady_clock::now() - posting;
    // The channel got the block in hand, then the newest blocks whole and in order.
    const auto runs = channel.Runs();
    ASSERT_EQ(runs.size(), kKept + 1);
    EXPECT_EQ(runs[0], std::make_pair(9000.0F, std::size_t{1024}));
    for (std::size_t r = 1; r <= kKept; ++r) {
        ASSERT_EQ(runs[r], std::make_pair(static_cast<float>(kExtra + r - 1), kPairs)) << r;
    }
    // Both sizes were applied in their places: frames of each, the later one last.
    const auto frames = window.Frames();
    EXPECT_EQ(frames.at(1024), 1);
    EXPECT_EQ(frames.at(2048), static_cast<int>(500 * kPairs / 2048));
    EXPECT_EQ(frames.at(4096), static_cast<int>((kKept - 500) * kPairs / 4096));
    EXPECT_EQ(thread.GetFftSize().n, 4096);

    // Told at most once a second, with the count.
    std::size_t told = 0;
    for (const auto& [source, text] : window.Others().LogLines(RegMsgZUZ::nMsgSendLogfile)) {
        if (text.starts_with("Falling behind the stream: ")) {
            EXPECT_EQ(source, "Data Main");
            ++told;
        }
    }
    EXPECT_GE(told, 1u);
    EXPECT_LE(told, 1 + static_cast<std::size_t>(
                            std::chrono::duration_cast<std::chrono::seconds>(elapsed).count()));
    thread.Stop();
    SetMainWindow(nullptr);
}

}  // namespace
}  // namespace kestrel
