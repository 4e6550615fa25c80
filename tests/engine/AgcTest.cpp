#include "engine/Agc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace kestrel {
namespace {

constexpr double kRate = 16000.0;

// The channel's preset at 16000 Hz.
void Preset(CAgc& agc, bool on = true) {
    AgcSettings settings = kChannelAgc;
    settings.on = on;
    agc.Configure(settings, kRate);
}

// A 1000 Hz sine at 16000 Hz whose samples reach the peak exactly.
std::vector<float> Sine(double peak, int n, int start = 0) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        v[static_cast<std::size_t>(i)] = static_cast<float>(
            peak * std::sin(2 * std::numbers::pi * 1000.0 * (start + i) / kRate));
    }
    return v;
}

float Peak(const std::vector<float>& v, std::size_t from) {
    float peak = 0.0F;
    for (std::size_t i = from; i < v.size(); ++i) {
        peak = std::max(peak, std::abs(v[i]));
    }
    return peak;
}

TEST(AgcTest, DerivedLengthsAndCoefficients) {
    CAgc agc;
    Preset(agc);
    EXPECT_EQ(agc.GetDelayLength(), 240);
    EXPECT_EQ(agc.GetWindowLength(), 288);
    EXPECT_EQ(agc.GetHangLength(), 4000);
    EXPECT_DOUBLE_EQ(agc.GetFastRise(), 1.0 - std::exp(-1.0 / 32.0));
    EXPECT_NEAR(agc.GetKneeGain(), 0.7 * std::pow(10.0, 4.7), 1e-6);
    EXPECT_NEAR(CAgc::Level(32767.0), 0.0, 1e-8);
    EXPECT_NEAR(CAgc::Level(0.0), -8.0, 1e-12);
    // At 96000 Hz, the highest mode rate, the window still fits.
    agc.Configure(kChannelAgc, 96000.0);
    EXPECT_EQ(agc.GetDelayLength(), 1440);
    EXPECT_EQ(agc.GetWindowLength(), 1727);  // the integer part of 0.018 * 96000 in binary
}

TEST(AgcTest, DelaysByFifteenMilliseconds) {
    CAgc agc;
    Preset(agc);
    std::vector<float> in = Sine(1000.0, 1000);
    std::vector<float> out(in.size());
    agc.Apply(static_cast<int>(in.size()), in.data(), out.data());
    for (int i = 0; i < 240; ++i) {
        ASSERT_EQ(out[static_cast<std::size_t>(i)], 0.0F) << i;
    }
    EXPECT_NE(out[241], 0.0F);  // input sample 1, delayed
}

TEST(AgcTest, StaticLaw) {
    struct Case {
        double inputPeak;
        double gain;
    };
    const Case cases[] = {
        {32767.0, 0.7},                              // full scale: out peak about 22937
        {32.767, 0.7 * std::pow(10.0, 0.94 * 3.0)},  // 60 dB down: gain about 462.5
        {0.1, 0.7 * std::pow(10.0, 4.7)},            // below the knee: the constant gain
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputPeak);
        CAgc agc;
        Preset(agc);
        const std::vector<float> in = Sine(c.inputPeak, 48000);  // 3 s: the slow level settles
        std::vector<float> out(in.size());
        agc.Apply(static_cast<int>(in.size()), in.data(), out.data());
        EXPECT_NEAR(Peak(out, 40000) / c.inputPeak, c.gain, c.gain * 2e-3);
    }
    CAgc full;
    Preset(full);
    const std::vector<float> in = Sine(32767.0, 48000);
    std::vector<float> out(in.size());
    full.Apply(48000, in.data(), out.data());
    EXPECT_NEAR(Peak(out, 40000), 22937.0F, 30.0F);
    EXPECT_NEAR(full.GetSlowLevel(), 0.0, 1e-3);
}

TEST(AgcTest, OffAppliesTheManualGain) {
    CAgc agc;
    Preset(agc, false);
    EXPECT_NEAR(agc.GetManualFactor(), 32.767, 1e-9);
    std::vector<float> in = {1.0F, -2.0F, 1000.0F};
    std::vector<float> out(3);
    agc.Apply(3, in.data(), out.data());
    EXPECT_FLOAT_EQ(out[0], 32.767F);
    EXPECT_FLOAT_EQ(out[1], -65.534F);
    EXPECT_FLOAT_EQ(out[2], 32767.0F);
}

TEST(AgcTest, BurstRaisesTheFastLevelAheadAndTheSlowLevelHangsThenDecays) {
    CAgc agc;
    Preset(agc);
    int t = 0;
    std::vector<float> out(16);
    auto run = [&](double peak, int samples) {
        for (int i = 0; i < samples; i += 16) {
            const std::vector<float> in = Sine(peak, 16, t);
            agc.Apply(16, in.data(), out.data());
            t += 16;
        }
    };
    run(32.767, 48000);  // settle on a signal 60 dB down
    EXPECT_NEAR(agc.GetSlowLevel(), -3.0, 1e-3);
    EXPECT_NEAR(agc.GetFastLevel(), -3.0, 1e-3);

    run(32767.0, 64);  // 4 ms of full scale: the fast level has risen, long before the burst
    EXPECT_GT(agc.GetFastLevel(), -0.5);  // leaves the 15 ms delay line
    run(32767.0, 256);                    // the burst lasts 20 ms
    const double slowAfterBurst = agc.GetSlowLevel();
    EXPECT_GT(slowAfterBurst, -2.8);  // rose with the 150 ms time constant
    EXPECT_LT(slowAfterBurst, -2.4);

    run(32.767, 288 + 16);  // the burst leaves the 18 ms window
    const double slowHeld = agc.GetSlowLevel();
    run(32.767, 480);  // 30 ms more: the fast level has fallen (5 ms time constant)
    EXPECT_LT(agc.GetFastLevel(), -2.9);
    run(32.767, 3200);  // 200 ms of the 250 ms hang: the slow level holds
    EXPECT_EQ(agc.GetSlowLevel(), slowHeld);
    run(32.767, 800 + 8000);  // past the hang, then 500 ms: decayed by about 1/e
    EXPECT_NEAR(agc.GetSlowLevel() + 3.0, (slowHeld + 3.0) * std::exp(-1.0), 0.03);
}

TEST(AgcTest, ConfigurationKeepsTheStateUnlessTheRateChanges) {
    CAgc agc;
    Preset(agc);
    const std::vector<float> in = Sine(32767.0, 4800);
    std::vector<float> out(in.size());
    agc.Apply(4800, in.data(), out.data());
    const double slow = agc.GetSlowLevel();
    Preset(agc);  // same values: nothing happens
    AgcSettings slower = kChannelAgc;
    slower.decayMs = 400;
    agc.Configure(slower, kRate);  // another decay: levels kept
    EXPECT_EQ(agc.GetSlowLevel(), slow);
    agc.Configure(slower, 8000.0);  // a new rate resets
    EXPECT_EQ(agc.GetSlowLevel(), -5.0);
    EXPECT_EQ(agc.GetPeak(), -16.0);
}

}  // namespace
}  // namespace kestrel
