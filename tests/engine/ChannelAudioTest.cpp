// The whole road of a channel: raw stream bytes into Data Main, a shared block to the channel's
// worker, its chain in USB, and the tone on the channel's sink of the private sound server.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "core/DemodMode.h"
#include "engine/DataMainThread.h"
#include "engine/DemodThread.h"
#include "tests/engine/SoundTestSupport.h"

namespace kestrel {
namespace {

// seconds of a 192 kHz 16-bit stream: silence for leadIn seconds, then a carrier at hz.
std::vector<std::unique_ptr<RawSampleBlock>> Stream(double seconds, double leadIn, double hz) {
    constexpr int kRate = 192000;
    constexpr std::size_t kBlockPairs = 16000;
    const auto total = static_cast<std::size_t>(seconds * kRate);
    const auto silent = static_cast<std::size_t>(leadIn * kRate);
    std::vector<std::unique_ptr<RawSampleBlock>> blocks;
    for (std::size_t at = 0; at < total; at += kBlockPairs) {
        auto block = RawSampleBlock::Allocate(kBlockPairs * 4);
        for (std::size_t p = 0; p < kBlockPairs; ++p) {
            const std::size_t n = at + p;
            const double phase = 2 * std::numbers::pi * hz * static_cast<double>(n) / kRate;
            const double level = n < silent ? 0.0 : 4000.0;
            const auto i = static_cast<std::int16_t>(std::lround(level * std::cos(phase)));
            const auto q = static_cast<std::int16_t>(std::lround(level * std::sin(phase)));
            std::memcpy(block->Data() + 4 * p, &i, 2);
            std::memcpy(block->Data() + 4 * p + 2, &q, 2);
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

TEST(ChannelAudioTest, ACarrierAboveTheChannelIsHeardAsATone) {
    KESTREL_REQUIRE_SOUND_SERVER();
    testing::CMonitorRecorder recorder("kestrel_sink_14");
    ASSERT_TRUE(recorder.IsOpen()) << recorder.Error();

    CDemodThread channel(14, 15, testing::NewPulseOutput());
    CDataMainThread dataMain;
    dataMain.SetChannelReceiver(13, &channel);
    ASSERT_TRUE(channel.Start());
    ASSERT_TRUE(dataMain.Start());
    channel.SetChannel(13, "USB test");
    channel.PostSetMode(DemodMode::kUsb);
    channel.PostSetFilter(300, 2700);
    channel.GetChannel().SetOffset(10000);
    channel.PostOpenSoundcard("Kestrel_Test_Sink_14", 0);
    dataMain.SampleRateWord().store(192000);
    dataMain.PostFftSize(4096, 0);
    dataMain.SetDemodulation(true);
    dataMain.SetChannelActive(13, true);

    // 1000 Hz above the channel's frequency: a 1000 Hz tone in USB.
    for (auto& block : Stream(6.0, 2.0, 11000)) {
        dataMain.PostSamples(std::move(block), 16000 * 4, 2);
    }
    ASSERT_TRUE(dataMain.WaitQueueEmpty(30000));
    ASSERT_TRUE(channel.WaitQueueEmpty(30000));
    EXPECT_TRUE(channel.Soundcard().IsOpen());
    const auto recorded = recorder.ReadSound(16);
    channel.PostCloseSoundcard();
    ASSERT_TRUE(channel.WaitQueueEmpty(30000));
    dataMain.Stop();
    channel.Stop();

    const auto tone = testing::MeasureTone(recorded, 2000);
    EXPECT_NEAR(tone.frequency, 1000, 5);
    EXPECT_GT(tone.amplitude, 5000);
    EXPECT_GT(tone.seconds, 1.0);
}

}  // namespace
}  // namespace kestrel
