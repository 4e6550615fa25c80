/*
 * Feeds constants, ramps and computed tones to CDemodulator and compares the output with values
 * worked out from the same signal. Demodulate takes the mode with each call, gathers samples until
 * a block is full and returns how many it wrote. Waiting samples, the envelope's mean and the
 * synchronous loop's state carry over between calls. A test that needs a fresh start therefore
 * makes a new demodulator, and one that needs a settled state feeds many blocks before it
 * measures.
 */
#include "engine/Demodulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "core/DemodMode.h"
#include "tests/engine/DspTestUtil.h"

namespace kestrel {
namespace {

namespace M = DemodMode;
using testing::CToneSource;

// All calls share one demodulator, so each count depends on what the earlier ones left: 600
// samples give a block of 512 and leave 88, and 88 + 424 = 512 gives the next. Nothing waits after
// that, which the count for the 2048-sample block below relies on.
TEST(DemodulatorTest, WorksInWholeBlocks) {
    CDemodulator demodulator;
    std::vector<ComplexFloat> in(2048, {100.0F, 50.0F});
    std::vector<float> out(4096);
    EXPECT_EQ(demodulator.Demodulate(M::kSam, in.data(), 600, out.data()), 512);  // 88 wait
    EXPECT_EQ(demodulator.Demodulate(M::kSam, in.data(), 424, out.data()), 512);
    EXPECT_EQ(demodulator.Demodulate(M::kSam, in.data(), 0, out.data()), 0);

    // The data and wide modes gather 2048 samples and pass their real parts.
    for (int i = 0; i < 2048; ++i) {
        // An imaginary part leaking into the output would show as an offset. Whole numbers up to
        // 2047 are exact in a float, so the comparison can be exact too.
        in[static_cast<std::size_t>(i)] = {static_cast<float>(i), -1.0F};
    }
    EXPECT_EQ(demodulator.Demodulate(M::kDataL, in.data(), 1000, out.data()), 0);
    // A call can write more than it was given, here 2048 samples for 1048, so the output buffer
    // must have room for whole blocks.
    EXPECT_EQ(demodulator.Demodulate(M::kDataL, in.data() + 1000, 1048, out.data()), 2048);
    for (int i = 0; i < 2048; ++i) {
        ASSERT_EQ(out[static_cast<std::size_t>(i)], static_cast<float>(i));
    }
}

TEST(DemodulatorTest, RealPartModesDoubleSidebandAndSilentModes) {
    std::vector<ComplexFloat> in(512);
    for (int i = 0; i < 512; ++i) {
        in[static_cast<std::size_t>(i)] = {static_cast<float>(i) - 200.0F, 3.0F};
    }
    std::vector<float> out(512);
    // Sample 7 is -193, negative so that a magnitude taken in place of the real part would fail.
    for (int mode : {M::kLsb, M::kUsb, M::kCwL, M::kCwU, M::kEcss, M::kEccsL, M::kEccsU}) {
        CDemodulator demodulator;
        ASSERT_EQ(demodulator.Demodulate(mode, in.data(), 512, out.data()), 512);
        EXPECT_EQ(out[7], 7.0F - 200.0F) << mode;
    }
    CDemodulator dsb;
    dsb.Demodulate(M::kDsb, in.data(), 512, out.data());
    EXPECT_EQ(out[7], 2.0F * (7.0F - 200.0F));
    for (int mode : {M::kWUsb, kDemodModeCount, -1, 99}) {
        CDemodulator silent;
        // The 5s show that silence is really written: a mode that only returned 512 and left the
        // buffer alone would fail.
        std::fill(out.begin(), out.end(), 5.0F);
        ASSERT_EQ(silent.Demodulate(mode, in.data(), 512, out.data()), 512) << mode;
        for (float v : out) {
            ASSERT_EQ(v, 0.0F) << mode;
        }
    }
}

TEST(DemodulatorTest, EnvelopeRemovesTheMeanAndFollowsSteps) {
    CDemodulator demodulator;
    std::vector<ComplexFloat> in(512, {300.0F, 400.0F});  // magnitude 500
    std::vector<float> out(512);
    demodulator.Demodulate(M::kAm, in.data(), 512, out.data());
    EXPECT_NEAR(out[0], 250.0F, 1e-3);  // s rises by half the magnitude
    EXPECT_NEAR(out[1], 0.99F * 250.0F, 1e-2);
    // One block is not enough to settle: after 512 samples 250 * 0.99^511 is still about 1.5. Five
    // blocks bring it far below the tolerance, so the step that follows starts from rest.
    for (int block = 0; block < 4; ++block) {
        demodulator.Demodulate(M::kAm, in.data(), 512, out.data());
    }
    EXPECT_NEAR(out[511], 0.0F, 1e-3);  // a constant input decays towards 0
    // A step of 100 in magnitude jumps by half of it, then decays by 0.99 per sample.
    std::fill(in.begin(), in.end(), ComplexFloat{360.0F, 480.0F});
    demodulator.Demodulate(M::kAm, in.data(), 512, out.data());
    EXPECT_NEAR(out[0], 50.0F, 1e-2);
    EXPECT_NEAR(out[10], 50.0F * std::pow(0.99F, 10.0F), 1e-2);
}

TEST(DemodulatorTest, AmRecoversTheModulation) {
    // Carrier 1000 with 30 % modulation at 1000 Hz, at 16000 Hz: the envelope stage passes it
    // with the gain of 0.5 (1 - z^-1) / (1 - 0.99 z^-1) at 1000 Hz.
    const double w = 2 * std::numbers::pi * 1000.0 / 16000.0;
    // Comes to about 0.502, so the 300 of modulation should appear as about 151.
    const double gain =
        0.5 * std::abs(1.0 - std::polar(1.0, -w)) / std::abs(1.0 - 0.99 * std::polar(1.0, -w));
    CDemodulator demodulator;
    std::vector<ComplexFloat> in(16384);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const double a = 1000.0 * (1.0 + 0.3 * std::cos(w * static_cast<double>(i)));
        // The fixed phase of 0.7 puts the carrier on neither axis, so only a true magnitude gives
        // back the modulation.
        in[i] = std::polar(static_cast<float>(a), 0.7F);
    }
    std::vector<float> out(16384);
    ASSERT_EQ(demodulator.Demodulate(M::kAm, in.data(), 16384, out.data()), 16384);
    // Measures the second half only, when the jump at the carrier's start has decayed; 8192
    // samples hold 512 whole cycles of the tone.
    EXPECT_NEAR(testing::ToneAmplitude(out.data() + 8192, 8192, 1000.0, 16000.0), 300.0 * gain,
                3.0);
}

TEST(DemodulatorTest, FrequencyDiscriminatorLevel) {
    for (int mode : {M::kFm, M::kWfm, M::kBfm}) {
        CToneSource source;
        source.Add(1000.0, 5000.0, 16000.0);
        const std::vector<ComplexFloat> in = source.Block(1024);
        CDemodulator demodulator;
        std::vector<float> out(1024);
        ASSERT_EQ(demodulator.Demodulate(mode, in.data(), 1024, out.data()), 1024);
        // The output is the phase step per sample times 10000, whatever the amplitude: 5000 here
        // and 1 in the loop below.
        const double expected = 10000.0 * 2.0 * std::numbers::pi * 1000.0 / 16000.0;  // 3927
        EXPECT_NEAR(out[0], 0.0F, 1e-3);  // against the zero before the first sample
        for (std::size_t i = 1; i < out.size(); ++i) {
            ASSERT_NEAR(out[i], expected, 0.02) << i;
        }
    }
    // Negative frequencies turn the other way; the full circle is covered.
    for (double hz : {-1000.0, 7900.0, -7900.0, 3000.0}) {
        CToneSource source;
        source.Add(hz, 1.0, 16000.0);
        const std::vector<ComplexFloat> in = source.Block(512);
        CDemodulator demodulator;
        std::vector<float> out(512);
        demodulator.Demodulate(M::kFm, in.data(), 512, out.data());
        EXPECT_NEAR(out[100], 10000.0 * 2.0 * std::numbers::pi * hz / 16000.0, 0.05) << hz;
    }
}

TEST(DemodulatorTest, SynchronousAmLocksToTheCarrier) {
    CDemodulator demodulator;
    const CSamPll& pll = demodulator.GetPll();
    EXPECT_NEAR(pll.GetAlpha(), 0.047124, 1e-6);
    EXPECT_NEAR(pll.GetBeta(), 0.00055516, 1e-8);
    // Limits and loop frequency are in radians per sample: 2500 Hz at 16000 Hz is about 0.982.
    EXPECT_NEAR(pll.GetUpperLimit(), 2 * std::numbers::pi * 2500 / 16000, 1e-6);
    EXPECT_NEAR(pll.GetLowerLimit(), -2 * std::numbers::pi * 2500 / 16000, 1e-6);

    // A zero input leaves the loop at rest and gives zeros.
    std::vector<ComplexFloat> zeros(512);
    std::vector<float> out(16384);
    // Has to come before the carrier: the exact zeros hold only for a loop that has not yet been
    // pulled.
    demodulator.Demodulate(M::kSam, zeros.data(), 512, out.data());
    EXPECT_EQ(pll.GetPhase(), 0.0F);
    EXPECT_EQ(pll.GetFrequency(), 0.0F);
    EXPECT_EQ(out[511], 0.0F);

    // An unmodulated carrier at 0 Hz with a fixed phase: Q goes to 0, and the output to 0.
    std::vector<ComplexFloat> carrier(16384, std::polar(1000.0F, 1.0F));
    // 32 blocks, about one second of signal, give the loop time to turn by the carrier's 1 radian
    // and the output's mean time to die away.
    demodulator.Demodulate(M::kSam, carrier.data(), 16384, out.data());
    EXPECT_NEAR(pll.GetQuadrature(), 0.0F, 1e-2);
    EXPECT_LT(std::abs(out[16383]), 2.0F);
    EXPECT_GE(pll.GetPhase(), 0.0F);
    EXPECT_LT(pll.GetPhase(), 2 * std::numbers::pi);
}

TEST(DemodulatorTest, SynchronousAmRecoversTheModulationOfAnOffsetCarrier) {
    // Carrier 300 Hz off, 50 % modulation at 700 Hz.
    CDemodulator demodulator;
    const int n = 32768;
    std::vector<ComplexFloat> in(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double a = 1000.0 * (1.0 + 0.5 * std::cos(2 * std::numbers::pi * 700.0 * i / 16000));
        // The phase is reduced in double before it becomes a float. Left to grow it would reach
        // about 3860 radians, where neighbouring floats are 0.00024 apart.
        in[static_cast<std::size_t>(i)] =
            std::polar(static_cast<float>(a),
                       static_cast<float>(std::fmod(2 * std::numbers::pi * 300.0 * i / 16000,
                                                    2 * std::numbers::pi)));
    }
    std::vector<float> out(static_cast<std::size_t>(n));
    ASSERT_EQ(demodulator.Demodulate(M::kSam, in.data(), n, out.data()), n);
    EXPECT_NEAR(demodulator.GetPll().GetFrequency(), 2 * std::numbers::pi * 300.0 / 16000, 1e-3);
    // By the second half the loop has locked. The expected 500 is the full modulation, 0.5 * 1000,
    // without the halving of the envelope mode.
    EXPECT_NEAR(testing::ToneAmplitude(out.data() + n / 2, n / 2, 700.0, 16000.0), 500.0, 10.0);
}

TEST(DemodulatorTest, LoopFrequencyStaysWithinItsLimits) {
    CDemodulator demodulator;
    CToneSource source;
    source.Add(4000.0, 1000.0, 16000.0);  // outside the +-2500 Hz range
    const std::vector<ComplexFloat> in = source.Block(16384);
    std::vector<float> out(16384);
    // Goes block by block so that the limits are checked along the way and not just at the end.
    // Following this tone would take 1.571 radians per sample, above the limit of 0.982.
    for (int i = 0; i < 16384; i += 512) {
        demodulator.Demodulate(M::kSam, in.data() + i, 512, out.data());
        ASSERT_LE(demodulator.GetPll().GetFrequency(), demodulator.GetPll().GetUpperLimit());
        ASSERT_GE(demodulator.GetPll().GetFrequency(), demodulator.GetPll().GetLowerLimit());
    }
}

TEST(DemodulatorTest, ModeChangeKeepsTheWaitingSamples) {
    CDemodulator demodulator;
    std::vector<ComplexFloat> in(512, {2.0F, 0.0F});
    std::vector<float> out(1024);
    EXPECT_EQ(demodulator.Demodulate(M::kUsb, in.data(), 300, out.data()), 0);
    // 300 + 212 = 512 completes the block. The mode of the completing call counts for all of it,
    // including the 300 samples given as USB, which would have come out as 2.
    EXPECT_EQ(demodulator.Demodulate(M::kDsb, in.data(), 212, out.data()), 512);
    EXPECT_EQ(out[0], 4.0F);  // the block, completed in DSB, is demodulated as DSB
}

}  // namespace
}  // namespace kestrel
