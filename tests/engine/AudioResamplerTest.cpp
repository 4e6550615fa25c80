/*
 * Checks CAudioResampler by its output counts, by the fill and time it keeps between calls, and by
 * the spectrum of a converted tone. SetRates must accept a pair of rates before Process yields
 * samples. Input too short for the look-ahead is kept and used by a later call, so most counts
 * here follow from what earlier calls left behind.
 */
#include "engine/AudioResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "tests/engine/DspTestUtil.h"

namespace kestrel {
namespace {

TEST(AudioResamplerTest, GathersThenProducesWithLookAhead) {
    CAudioResampler resampler;
    ASSERT_TRUE(resampler.SetRates(16000, 48000, false));
    EXPECT_EQ(resampler.GetFill(), 128);
    EXPECT_EQ(resampler.GetTime(), 128.0);
    std::vector<float> in(512, 1.0F);
    std::vector<float> out(4096);
    // The 128 samples present from the start and 512 new ones make 640. With 128 before the
    // current time and 128 of look-ahead held back, 384 are used up, giving 384 * 3 = 1152 outputs
    // and leaving 256.
    EXPECT_EQ(resampler.Process(in.data(), 512, out.data()), 1152);
    EXPECT_EQ(resampler.GetFill(), 256);
    EXPECT_EQ(resampler.GetTime(), 128.0);

    CAudioResampler small;
    ASSERT_TRUE(small.SetRates(16000, 48000, false));
    EXPECT_EQ(small.Process(in.data(), 100, out.data()), 0);  // available is negative
    // The first call fell short, at 128 + 100 - 256 = -28, but kept its input. Now 328 - 256 = 72
    // samples can be used, giving 216 outputs.
    EXPECT_EQ(small.Process(in.data(), 100, out.data()), 216);
}

TEST(AudioResamplerTest, SameRatesKeepTheHistory) {
    CAudioResampler resampler;
    ASSERT_TRUE(resampler.SetRates(16000, 48000, false));
    std::vector<float> in(100, 1.0F);
    std::vector<float> out(1024);
    resampler.Process(in.data(), 100, out.data());
    EXPECT_TRUE(resampler.SetRates(16000, 48000, false));
    // The 128 starting samples plus the 100 just gathered, none of them used up yet.
    EXPECT_EQ(resampler.GetFill(), 228);
    EXPECT_TRUE(resampler.SetRates(16000, 48000, true));  // forced: starts again
    EXPECT_EQ(resampler.GetFill(), 128);
}

TEST(AudioResamplerTest, RefusesRatesNeedingTooManyPhases) {
    CAudioResampler resampler;
    EXPECT_FALSE(resampler.SetRates(44100, 48000, false));  // 160 phases
    EXPECT_FALSE(resampler.SetRates(0, 48000, false));
    std::vector<float> in(1000, 1.0F);
    std::vector<float> out(8000);
    // After refused rates Process produces nothing, however much input it gets.
    EXPECT_EQ(resampler.Process(in.data(), 1000, out.data()), 0);
}

// Every mode rate: output count follows the exact ratio, a tone keeps its frequency at gain
// 0.98, and the images of the lower rate stay far down.
TEST(AudioResamplerTest, ConvertsEveryModeRateTo48000) {
    for (int rate : {8000, 16000, 32000, 48000, 96000}) {
        SCOPED_TRACE(rate);
        CAudioResampler resampler;
        ASSERT_TRUE(resampler.SetRates(rate, 48000, false));
        const int n = rate;  // one second
        std::vector<float> in(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            in[static_cast<std::size_t>(i)] =
                static_cast<float>(1000.0 * std::sin(2 * std::numbers::pi * 1000.0 * i / rate));
        }
        std::vector<float> out;
        std::vector<float> piece(40000);
        // Pieces of 700 don't divide the second evenly (at 8000 Hz the last has 300), so the tone
        // must also survive the seams between calls and a short last piece.
        for (int at = 0; at < n; at += 700) {
            const int count = std::min(700, n - at);
            const int got = resampler.Process(in.data() + at, count, piece.data());
            out.insert(out.end(), piece.begin(), piece.begin() + got);
        }
        // Every output time up to 128 input samples before the end has been produced.
        const double expected = (n - 128.0) * 48000.0 / rate;
        EXPECT_NEAR(static_cast<double>(out.size()), expected, 48000.0 / rate + 1.0);
        // Only the second half is measured, which leaves out the start, where the filter still
        // sees the initial history.
        const float* tail = out.data() + out.size() / 2;
        const std::size_t len = out.size() / 2;
        EXPECT_NEAR(testing::ToneAmplitude(tail, len, 1000.0, 48000.0), 980.0, 1.0);
        for (double image : {rate - 1000.0, rate + 1000.0}) {
            // Images at or above 24000 Hz can't exist at the output rate. This leaves 7000 and
            // 9000 Hz for the rate 8000, and 15000 and 17000 Hz for 16000; the higher rates have
            // none to check.
            if (image < 24000.0) {
                EXPECT_LT(testing::Db(testing::ToneAmplitude(tail, len, image, 48000.0) / 980.0),
                          -85.0)
                    << image;
            }
        }
    }
}

}  // namespace
}  // namespace kestrel
