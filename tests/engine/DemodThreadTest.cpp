// A channel's worker: gathering into units, the chain's output to the soundcard, its work items
// and its bounded backlog.
#include "engine/DemodThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "core/AppState.h"
#include "core/DemodMode.h"
#include "core/RegisteredMessages.h"
#include "engine/SampleConvert.h"
#include "tests/support/RecordingWindow.h"

namespace kestrel {
namespace {

constexpr std::size_t kUnitPairs = CDemodThread::kUnitPairs;

// What a device was given: a byte count, and the samples themselves; how often it was opened,
// and whether it is there to open and stays there (the test's switches).
struct Played {
    std::atomic<std::uint64_t> bytes{0};
    std::mutex lock;
    std::vector<std::int16_t> samples;
    std::atomic<int> opens{0};
    std::atomic<bool> present{true};
};

// A device that plays everything at once and keeps what it was given.
class CCountingDevice : public IAudioOutput {
  public:
    explicit CCountingDevice(Played& played) : m_played(played) {}
    int Open(const std::string& name, unsigned, const AudioFormat&) override {
        ++m_played.opens;
        m_bOpen = m_played.present;
        m_strName = name;
        return m_bOpen ? kAudioOk : kAudioBadDeviceId;
    }
    int Pause() override { return kAudioOk; }
    int Restart() override { return kAudioOk; }
    int Write(const void* data, std::size_t bytes) override {
        const auto* samples = static_cast<const std::int16_t*>(data);
        const std::lock_guard<std::mutex> lock(m_played.lock);
        m_played.samples.insert(m_played.samples.end(), samples,
                                samples + bytes / sizeof(std::int16_t));
        m_played.bytes += bytes;
        return kAudioOk;
    }
    std::uint64_t QueuedBytes() override { return 0; }
    std::uint64_t Underflows() override { return 0; }
    int Reset() override { return kAudioOk; }
    int Close() override {
        m_bOpen = false;
        return kAudioOk;
    }
    bool IsOpen() const override { return m_bOpen; }
    int CheckOpen() override { return m_played.present ? kAudioOk : kAudioError; }
    bool IsOpenOn(const std::string& name, unsigned) override {
        return m_bOpen && m_played.present && name == m_strName;
    }
    std::string LastErrorDetail() const override { return {}; }
    std::string DeviceText() const override { return {}; }

  private:
    Played& m_played;
    bool m_bOpen = false;
    std::string m_strName;
};

SharedSampleBlock Pairs(std::size_t count) {
    return std::make_shared<const SampleBlock>(count, ComplexFloat(1000, -1000));
}

// Pairs of whole numbers from -2048 to 2047, a different stream for each seed.
std::vector<ComplexFloat> Noise(std::size_t count, std::uint32_t seed) {
    std::vector<ComplexFloat> stream(count);
    std::uint32_t x = seed;
    for (ComplexFloat& pair : stream) {
        x = x * 1664525U + 1013904223U;
        pair = {static_cast<float>(x >> 20) - 2048.0F, static_cast<float>(x & 0xFFFU) - 2048.0F};
    }
    return stream;
}

// Runs one unit through a chain of the test's own and appends the 16-bit audio it makes.
void AppendUnitAudio(CDemodChannel& reference, const ComplexFloat* unit, int sampleRate,
                     std::vector<std::int16_t>& audio) {
    reference.Process(unit, static_cast<int>(kUnitPairs), sampleRate);
    const std::size_t at = audio.size();
    audio.resize(at + static_cast<std::size_t>(reference.GetAudioCount()));
    ConvertAudio16(reference.GetAudio(), audio.size() - at, audio.data() + at);
}

class DemodThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetMainWindow(&m_window);
        ASSERT_TRUE(m_thread.Start());
        m_thread.PostOpenSoundcard("Speakers", 3);
    }
    void TearDown() override {
        m_thread.Stop();
        SetMainWindow(nullptr);
    }
    void Drain() { ASSERT_TRUE(m_thread.WaitQueueEmpty(20000)); }

    testing::CRecordingWindow m_window;
    Played m_played;
    std::atomic<std::uint64_t>& m_written = m_played.bytes;
    CDemodThread m_thread{4, 15, std::make_unique<CCountingDevice>(m_played)};
};

TEST_F(DemodThreadTest, BlocksAreCutIntoUnitsOfExactly65536Pairs) {
    EXPECT_EQ(m_thread.GetName(), "Demod 4 of 15");
    m_thread.PostSamples(Pairs(70000), 192000, HandOver::kContinues);
    Drain();
    EXPECT_EQ(m_thread.UnitsRun(), 1u);
    EXPECT_EQ(m_thread.Gathered(), 4464u);
    // What a chain of its own makes of the same units, in whole buffers of 2048 samples.
    CDemodChannel reference;
    const std::vector<ComplexFloat> unit(65536, ComplexFloat(1000, -1000));
    std::vector<int> audio;
    for (int u = 0; u < 4; ++u) {
        reference.Process(unit.data(), 65536, 192000);
        audio.push_back(reference.GetAudioCount() + (audio.empty() ? 0 : audio.back()));
    }
    EXPECT_GT(audio[3], 4 * 16384 - 4096);  // about four times fewer samples than pairs
    EXPECT_EQ(m_written.load(), audio[0] / 2048 * 4096u);

    m_thread.PostSamples(Pairs(70000), 192000,
                         HandOver::kContinues);  // completes a unit after 61072 pairs
    Drain();
    EXPECT_EQ(m_thread.UnitsRun(), 2u);
    EXPECT_EQ(m_thread.Gathered(), 8928u);

    m_thread.PostSamples(Pairs(65536 - 8928), 192000, HandOver::kContinues);
    m_thread.PostSamples(Pairs(65536), 192000,
                         HandOver::kContinues);  // exactly one unit into an empty gathering
    Drain();
    EXPECT_EQ(m_thread.UnitsRun(), 4u);
    EXPECT_EQ(m_thread.Gathered(), 0u);
    EXPECT_EQ(m_written.load(), audio[3] / 2048 * 4096u);
}

// The soundcard's start depth covers a unit's sound, the largest block Data Main hands over and
// the jitter, at the stream's rate: at the lowest rates that is seconds, at the wide ones less
// than the ring's own depth, which then stands. A new rate sizes it afresh.
TEST_F(DemodThreadTest, TheSoundcardStartsDeepEnoughForTheUnitsAndBlocksOfItsRate) {
    constexpr int kBlock = 81440;  // five listener blocks of 16288 pairs: Data Main's hand-over
    const auto depthFor = [](int unitSound, int rate) {
        const std::int64_t sound = unitSound + std::int64_t{kBlock} * 48000 / rate +
                                   CDemodThread::kArrivalJitter.count() * 48;
        return std::max(CSoundcardOutput::kStartBuffers, static_cast<int>((sound + 2047) / 2048));
    };
    Drain();  // the soundcard is read on a drained queue only
    for (const int rate : {48000, 96000, 2000000, 48000}) {
        SCOPED_TRACE(rate);
        const auto sound = [&] {
            return static_cast<int>(m_written.load() / 2) + m_thread.Soundcard().StagedSamples();
        };
        const int before = sound();
        m_thread.PostSamples(Pairs(kBlock), static_cast<std::uint32_t>(rate), HandOver::kFresh);
        Drain();
        const int unitSound = sound() - before;
        EXPECT_GT(unitSound, 0);
        EXPECT_EQ(m_thread.Soundcard().StartBuffers(), depthFor(unitSound, rate));
        if (rate == 2000000) {
            EXPECT_EQ(m_thread.Soundcard().StartBuffers(), CSoundcardOutput::kStartBuffers);
        }
    }
}

// However Data Main cuts the stream into blocks, units that span blocks run from the blocks
// themselves and the channel plays exactly what a chain of its own makes of the whole units.
TEST_F(DemodThreadTest, UnitsSpanningBlocksPlayWhatWholeUnitsGive) {
    constexpr std::size_t kUnits = 5;
    const std::vector<ComplexFloat> stream = Noise(kUnits * kUnitPairs, 0x2545F491U);
    const auto setUp = [](CDemodChannel& channel) {
        channel.SetOffset(-20000);
        channel.SetMode(DemodMode::kUsb);
        channel.SetFilter(300, 2700);
    };
    CDemodChannel reference;
    setUp(reference);
    std::vector<std::int16_t> expected;
    for (std::size_t u = 0; u < kUnits; ++u) {
        AppendUnitAudio(reference, stream.data() + u * kUnitPairs, 192000, expected);
    }

    m_thread.GetChannel().SetOffset(-20000);
    m_thread.PostSetMode(DemodMode::kUsb);
    m_thread.PostSetFilter(300, 2700);
    // Hand-over sizes as Data Main makes them, then small blocks, then a unit in three pieces.
    const std::vector<std::size_t> blocks{80000, 80000, 65536, 1000, 1000, 30000, 40000, 10000};
    std::size_t at = 0;
    for (const std::size_t n : blocks) {
        m_thread.PostSamples(
            std::make_shared<const SampleBlock>(stream.begin() + at, stream.begin() + at + n),
            192000, HandOver::kContinues);
        at += n;
    }
    Drain();
    EXPECT_EQ(m_thread.UnitsRun(), 4u);
    EXPECT_EQ(m_thread.Gathered(), at - 4 * kUnitPairs);
    m_thread.PostSamples(std::make_shared<const SampleBlock>(stream.begin() + at, stream.end()),
                         192000, HandOver::kContinues);
    Drain();
    EXPECT_EQ(m_thread.UnitsRun(), kUnits);
    EXPECT_EQ(m_thread.Gathered(), 0u);

    const std::lock_guard<std::mutex> lock(m_played.lock);
    ASSERT_EQ(m_played.samples.size(), expected.size() / 2048 * 2048);
    ASSERT_GT(m_played.samples.size(), 4 * 2048u);
    EXPECT_TRUE(std::equal(m_played.samples.begin(), m_played.samples.end(), expected.begin()));
    EXPECT_TRUE(std::any_of(m_played.samples.begin(), m_played.samples.end(),
                            [](std::int16_t v) { return v != 0; }));
}

// Raw 16-bit values of pairs [from, from + count) of a stream, as the listener stages them.
std::unique_ptr<RawSampleBlock> Raw16(const std::vector<ComplexFloat>& stream, std::size_t from,
                                      std::size_t count) {
    auto block = RawSampleBlock::Allocate(count * 4);
    for (std::size_t p = 0; p < count; ++p) {
        const std::int16_t values[2] = {static_cast<std::int16_t>(stream[from + p].real()),
                                        static_cast<std::int16_t>(stream[from + p].imag())};
        std::memcpy(block->Data() + 4 * p, values, 4);
    }
    return block;
}

class CIgnoringReceiver : public ISampleReceiver {
  public:
    void PostSamples(SharedSampleBlock, std::uint32_t, HandOver) override {}
};

// Pairs a channel holds towards its next unit never share a unit with pairs from after a
// stretch it did not get, nor with pairs at another sample rate: after the channel was off, or
// the rate changed, its first unit is the first 65536 pairs it is handed, played exactly as a
// chain of its own makes them.
TEST(DemodThreadFreshStart, TheFirstUnitAfterTheChannelWasOffOrTheRateChangedHoldsOnlyNewPairs) {
    struct Case {
        const char* name;
        bool turnedOff;
        bool otherListens;  // while it is off, so Data Main goes on handing blocks over
        std::uint32_t newRate;
    };
    const Case cases[] = {
        {"off and on again, nobody else listening", true, false, 192000},
        {"off and on again while another channel listens, at another rate", true, true, 96000},
        {"on throughout, at another rate", false, false, 96000},
    };
    constexpr int kChannel = 3;
    constexpr int kOther = 9;
    constexpr std::size_t kBlockPairs = 16000;  // five make one hand-over of 80000 pairs
    constexpr std::size_t kHandOver = 5 * kBlockPairs;
    const std::vector<ComplexFloat> before = Noise(kHandOver, 11);
    const std::vector<ComplexFloat> meanwhile = Noise(kHandOver, 22);
    // Two hand-overs: the chain's output trails its input by about a unit.
    const std::vector<ComplexFloat> after = Noise(2 * kHandOver, 33);
    testing::CRecordingWindow window;
    SetMainWindow(&window);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDemodChannel reference;
        reference.SetOffset(-20000);
        reference.SetMode(DemodMode::kUsb);
        reference.SetFilter(300, 2700);
        std::vector<std::int16_t> expected;
        AppendUnitAudio(reference, before.data(), 192000, expected);
        reference.SetOffset(15000);
        AppendUnitAudio(reference, after.data(), static_cast<int>(c.newRate), expected);
        AppendUnitAudio(reference, after.data() + kUnitPairs, static_cast<int>(c.newRate),
                        expected);

        Played played;
        CDemodThread channel(kChannel + 1, 15, std::make_unique<CCountingDevice>(played));
        CIgnoringReceiver other;
        CDataMainThread dataMain;
        dataMain.SetChannelReceiver(kChannel, &channel);
        dataMain.SetChannelReceiver(kOther, &other);
        ASSERT_TRUE(channel.Start());
        ASSERT_TRUE(dataMain.Start());
        channel.PostOpenSoundcard("Speakers", 3);
        channel.PostSetMode(DemodMode::kUsb);
        channel.PostSetFilter(300, 2700);
        channel.GetChannel().SetOffset(-20000);
        dataMain.SampleRateWord().store(192000);
        dataMain.PostFftSize(1024, 0);
        dataMain.SetDemodulation(true);
        dataMain.SetChannelActive(kChannel, true);
        const auto handOver = [&](const std::vector<ComplexFloat>& stream) {
            for (std::size_t at = 0; at < stream.size(); at += kBlockPairs) {
                dataMain.PostSamples(Raw16(stream, at, kBlockPairs), kBlockPairs * 4, 2);
            }
            ASSERT_TRUE(dataMain.WaitQueueEmpty(20000));
            ASSERT_TRUE(channel.WaitQueueEmpty(20000));
        };

        handOver(before);
        ASSERT_EQ(channel.UnitsRun(), 1u);
        ASSERT_EQ(channel.Gathered(), kHandOver - kUnitPairs);  // left over
        if (c.turnedOff) {
            dataMain.SetChannelActive(kChannel, false);
            dataMain.SetChannelActive(kOther, c.otherListens);
            dataMain.SampleRateWord().store(c.newRate);
            handOver(meanwhile);
        }
        channel.GetChannel().SetOffset(15000);
        dataMain.SampleRateWord().store(c.newRate);
        dataMain.SetChannelActive(kChannel, true);
        handOver(after);
        EXPECT_EQ(channel.UnitsRun(), 3u);
        EXPECT_EQ(channel.Gathered(), after.size() - 2 * kUnitPairs);  // of the new pairs only
        dataMain.Stop();
        channel.Stop();

        const std::lock_guard<std::mutex> lock(played.lock);
        ASSERT_EQ(played.samples.size(), expected.size() / 2048 * 2048);
        ASSERT_GT(played.samples.size(), expected.size() * 2 / 3);  // the new units' audio too
        EXPECT_TRUE(std::equal(played.samples.begin(), played.samples.end(), expected.begin()));
    }
    SetMainWindow(nullptr);
}

TEST_F(DemodThreadTest, AUnitWithoutOutputWritesNothing) {
    m_thread.PostSamples(Pairs(65536), 0,
                         HandOver::kContinues);  // no sample rate: the chain gives nothing
    Drain();
    EXPECT_EQ(m_thread.UnitsRun(), 1u);
    EXPECT_EQ(m_written.load(), 0u);
}

// The chain logs through the thread it runs on: its lines reach the main window under the
// thread's name.
TEST_F(DemodThreadTest, TheChainsLinesTravelThroughItsThread) {
    m_thread.PostSamples(Pairs(65536), 4000, HandOver::kContinues);  // below the lowest stream rate
    Drain();
    std::vector<std::string> lines;
    for (const auto& [source, text] : m_window.LogLines(RegMsgZUZ::nMsgSendLogfile)) {
        if (source == "Demod 4 of 15") {
            lines.push_back(text);
        }
    }
    EXPECT_EQ(lines, std::vector<std::string>{"Stream rate 4000 Hz is below 8000 Hz: no audio"});
}

TEST_F(DemodThreadTest, ModeItemsReachTheChainAndOthersChangeNothing) {
    m_thread.PostSamples(Pairs(1000), 96000, HandOver::kContinues);
    m_thread.PostSetMode(DemodMode::kWUsb);
    m_thread.PostSetFilter(300, 2700);
    m_thread.Post(TM_RESERVED_21, 5, 6, "x");
    m_thread.Post(99);
    Drain();
    EXPECT_EQ(m_thread.GetChannel().GetMode(), DemodMode::kWUsb);
    EXPECT_EQ(m_thread.Gathered(), 1000u);
    EXPECT_EQ(m_thread.UnitsRun(), 0u);
    m_thread.PostSetMode(DemodMode::kWideU);
    Drain();
    EXPECT_EQ(m_thread.GetChannel().GetMode(), DemodMode::kWideU);
}

TEST_F(DemodThreadTest, AChannelThatFallsBehindDropsItsOldestBlocks) {
    {
        // Hold the channel in an open while 40 MB of samples arrive.
        const std::lock_guard<std::mutex> lock(SoundcardLock());
        m_thread.PostOpenSoundcard("Speakers", 3);
        for (int b = 0; b < 40; ++b) {
            m_thread.PostSamples(Pairs(131072), 192000, HandOver::kContinues);  // 1 MB each
        }
        EXPECT_EQ(m_thread.DroppedBlocks(), 8u);
    }
    Drain();
    EXPECT_EQ(m_thread.UnitsRun(), 64u);  // the 32 newest blocks
    EXPECT_EQ(m_thread.Gathered(), 0u);
    const auto lines = m_window.LogLines(RegMsgZUZ::nMsgSendLogfile);
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         std::make_pair(
                             std::string("Demod 4 of 15"),
                             std::string("Falling behind the stream: 1 sample blocks dropped"))),
              1);
}

// A block that starts the stream afresh may be dropped while the channel is behind; the block
// that takes its place starts afresh in its stead.
TEST_F(DemodThreadTest, AFreshStartOutlivesItsBlockDroppedFromTheBacklog) {
    m_thread.PostSamples(Pairs(1000), 192000, HandOver::kContinues);
    Drain();
    ASSERT_EQ(m_thread.Gathered(), 1000u);
    {
        const std::lock_guard<std::mutex> lock(SoundcardLock());
        m_thread.PostOpenSoundcard("Speakers", 3);
        m_thread.PostSamples(Pairs(131072), 192000, HandOver::kFresh);  // 1 MB each
        for (int b = 0; b < 32; ++b) {
            m_thread.PostSamples(Pairs(131072), 192000, HandOver::kContinues);
        }
        EXPECT_EQ(m_thread.DroppedBlocks(), 1u);
    }
    Drain();
    EXPECT_EQ(m_thread.UnitsRun(), 64u);
    EXPECT_EQ(m_thread.Gathered(), 0u);  // the 1000 pairs held before were let go
}

// However long the channel is held up, its queue holds no more sample items than blocks wait,
// so an item posted after them is not kept waiting behind ever more of them.
TEST_F(DemodThreadTest, AChannelHeldUpKeepsItsQueueBounded) {
    {
        const std::lock_guard<std::mutex> lock(SoundcardLock());
        m_thread.PostOpenSoundcard("Speakers", 3);
        const SharedSampleBlock block = Pairs(131072);  // 1 MB, the same block each time
        for (int b = 0; b < 400; ++b) {
            m_thread.PostSamples(block, 192000, HandOver::kContinues);
        }
        EXPECT_EQ(m_thread.DroppedBlocks(), 368u);
        EXPECT_LE(m_thread.GetQueueLength(), 32u + 2u);  // the blocks kept, and the opens
        m_thread.PostSetMode(DemodMode::kWUsb);
    }
    Drain();
    EXPECT_EQ(m_thread.UnitsRun(), 64u);
    EXPECT_EQ(m_thread.GetChannel().GetMode(), DemodMode::kWUsb);
}

// A monitor may count the units while the channel runs them.
TEST_F(DemodThreadTest, UnitsAreCountedForAnyThread) {
    std::atomic<bool> done{false};
    std::uint64_t seen = 0;
    std::thread monitor([&] {
        while (!done.load()) {
            seen = std::max(seen, m_thread.UnitsRun());
            std::this_thread::yield();
        }
    });
    for (int b = 0; b < 4; ++b) {
        m_thread.PostSamples(Pairs(65536), 96000, HandOver::kContinues);
    }
    Drain();
    done = true;
    monitor.join();
    EXPECT_EQ(m_thread.UnitsRun(), 4u);
    EXPECT_LE(seen, 4u);
}

TEST_F(DemodThreadTest, TheTitleSetOnAnotherThreadNamesTheChannelInTheLog) {
    std::thread viewThread([this] { m_thread.SetChannel(6, "Approach 119.1"); });
    viewThread.join();
    m_thread.PostOpenSoundcard("Headphones", 2);
    m_thread.PostCloseSoundcard();
    Drain();
    const auto lines = m_window.LogLines(RegMsgZUZ::nMsgSendLogfile);
    const auto has = [&](const char* source, const char* text) {
        return std::find(lines.begin(), lines.end(),
                         std::make_pair(std::string(source), std::string(text))) != lines.end();
    };
    EXPECT_TRUE(has("Output Soundcard", "Channel .......................: 6, Approach 119.1"));
    EXPECT_TRUE(has("", "Opening .......................: Headphones, (ID = 2)"));
    EXPECT_TRUE(has("Output Soundcard", "Channel 6, Approach 119.1"));
    EXPECT_FALSE(m_thread.Soundcard().IsOpen());
}

// An open of the device that is open already (the same set applied again) keeps it playing.
TEST_F(DemodThreadTest, AnOpenOfTheDeviceAlreadyOpenKeepsItPlaying) {
    Drain();
    ASSERT_TRUE(m_thread.Soundcard().IsOpen());
    m_thread.PostSetMode(DemodMode::kUsb);
    m_thread.PostSamples(Pairs(65536), 96000, HandOver::kContinues);
    m_thread.PostOpenSoundcard("Speakers", 3);
    m_thread.PostSamples(Pairs(65536), 96000, HandOver::kContinues);
    Drain();
    EXPECT_EQ(m_played.opens.load(), 1);
    EXPECT_TRUE(m_thread.Soundcard().IsOpen());
    // One ring throughout: a new open would have started it again.
    EXPECT_GT(m_written.load(), 0u);
    EXPECT_EQ(static_cast<std::uint64_t>(m_thread.Soundcard().RingCounter()) *
                  CSoundcardOutput::kBufferBytes,
              m_written.load());
    const auto lines = m_window.LogLines(RegMsgZUZ::nMsgSendLogfile);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const auto& line) { return line.second.rfind("Closing", 0) == 0; }),
              0);

    // Another device is opened in its place.
    m_thread.PostOpenSoundcard("Headphones", 2);
    Drain();
    EXPECT_EQ(m_played.opens.load(), 2);
}

// While the last request was an open and the soundcard is not open, the open is tried again
// every two seconds; the first failure and the success are logged, the tries between are not.
// A device that goes away is closed and tried again the same way; a close ends the tries.
TEST_F(DemodThreadTest, AWantedSoundcardIsOpenedAgainOnceItIsThere) {
    Drain();
    const auto count = [this](const std::string& prefix) {
        const auto lines = m_window.LogLines(RegMsgZUZ::nMsgSendLogfile);
        return std::count_if(lines.begin(), lines.end(),
                             [&](const auto& line) { return line.second.rfind(prefix, 0) == 0; });
    };
    const auto waitFor = [](const std::function<bool()>& done, std::chrono::seconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    };
    m_played.present = false;
    const auto start = std::chrono::steady_clock::now();
    m_thread.PostOpenSoundcard("Dock", 7);
    ASSERT_TRUE(waitFor([&] { return m_played.opens.load() >= 4; }, std::chrono::seconds(30)));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 2 * 1.9);  // two tries after the request's own, two seconds apart
    EXPECT_FALSE(m_thread.Soundcard().IsOpen());
    EXPECT_EQ(count("Error opening Dock (ID = 7)"), 1);
    EXPECT_EQ(count("Opening .......................: Dock"), 1);

    m_played.present = true;
    ASSERT_TRUE(waitFor([&] { return m_thread.Soundcard().IsOpen(); }, std::chrono::seconds(30)));
    ASSERT_TRUE(waitFor([&] { return count("Ready") == 2; }, std::chrono::seconds(10)));
    EXPECT_EQ(count("Opening .......................: Dock"), 2);

    // The device goes away while open: it is closed with a line that says so, and opened again
    // once it is back.
    m_played.present = false;
    ASSERT_TRUE(waitFor([&] { return !m_thread.Soundcard().IsOpen(); }, std::chrono::seconds(30)));
    EXPECT_EQ(count("Lost Dock (ID = 7) -"), 1);
    const int opensWhileLost = m_played.opens.load();
    m_played.present = true;
    ASSERT_TRUE(waitFor([&] { return m_thread.Soundcard().IsOpen(); }, std::chrono::seconds(30)));
    EXPECT_GT(m_played.opens.load(), opensWhileLost);

    // A close ends the tries.
    m_played.present = false;
    m_thread.PostCloseSoundcard();
    Drain();
    const int opensAtClose = m_played.opens.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(4500));
    EXPECT_EQ(m_played.opens.load(), opensAtClose);
}

TEST(AudioConversionTest, RoundsHalfToEvenAndSaturates) {
    const float in[] = {40000.0F, -40000.0F, 1.5F, 2.5F, -1.5F, -2.5F, 32767.4F, -32768.6F, 0.49F};
    const std::int16_t expected[] = {32767, -32768, 2, 2, -2, -2, 32767, -32768, 0};
    std::int16_t out[std::size(in)] = {};
    ConvertAudio16(in, std::size(in), out);
    for (std::size_t i = 0; i < std::size(in); ++i) {
        EXPECT_EQ(out[i], expected[i]) << in[i];
    }
}

}  // namespace
}  // namespace kestrel
