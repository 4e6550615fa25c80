/*
 * Checks CFftFilter, a complex band-pass that takes chunks of varying size and hands back as many
 * samples as it was given. SetBand decides whether there is a band at all, and Process filters
 * only once one has been accepted. The output lags the input by 2048 samples plus the kernel's own
 * length, so the tests either count through that delay or skip it before they measure.
 */
#include "engine/FftFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "tests/engine/DspTestUtil.h"

namespace kestrel {
namespace {

TEST(FftFilterTest, AcceptsOnlyBandsStrictlyInsideHalfTheRate) {
    struct Case {
        double low;
        double high;
        double rate;
        bool accepted;
    };
    // Each edge must lie strictly between -rate/2 and rate/2, and low must be below high. At 8000
    // Hz, -3999 to 3999 passes, while an edge at exactly 4000 or a band of no width is refused.
    const Case cases[] = {
        {-2700, 2700, 16000, true}, {300, 2700, 8000, true},   {-2700, -300, 8000, true},
        {-4000, 0, 8000, false},    {0, 4000, 8000, false},    {2700, 300, 8000, false},
        {1000, 1000, 8000, false},  {-3999, 3999, 8000, true}, {-1, 9000, 16000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.low << " " << c.high);
        CFftFilter filter;
        EXPECT_EQ(filter.SetBand(c.low, c.high, c.rate), c.accepted);
        EXPECT_EQ(filter.HasBand(), c.accepted);
    }
}

TEST(FftFilterTest, WithoutBandWritesNothing) {
    CFftFilter filter;
    std::vector<ComplexDouble> in(300, {1.0, 2.0});
    std::vector<ComplexDouble> out(300, {7.0, 7.0});
    // The return value is 300 although nothing was written, so a caller cannot tell from it
    // whether a band is set; the 7s left in the output show it.
    EXPECT_EQ(filter.Process(300, in.data(), out.data()), 300);
    EXPECT_EQ(out[0], ComplexDouble(7.0, 7.0));
    EXPECT_FALSE(filter.SetBand(100, 50, 8000));  // refused: still no band
    EXPECT_EQ(filter.Process(300, in.data(), out.data()), 300);
    EXPECT_EQ(out[299], ComplexDouble(7.0, 7.0));
}

// The impulse response is the 1025-tap kernel: a Blackman-Nuttall-windowed sinc shifted to
// the band's centre, after the 2048 zeros the output starts with.
TEST(FftFilterTest, ImpulseResponseIsTheShiftedWindowedSinc) {
    CFftFilter filter;
    ASSERT_TRUE(filter.SetBand(300, 2700, 8000));
    const double halfWidth = (2700.0 - 300.0) / (2 * 8000.0);  // 0.15
    const double centre = (2700.0 + 300.0) / (2 * 8000.0);     // 0.1875
    std::vector<ComplexDouble> out;
    std::vector<ComplexDouble> in(256);
    std::vector<ComplexDouble> piece(256);
    // 16 calls of 256 give 4096 samples: 2048 zeros, the 1025 taps and 1023 more that must be zero
    // again.
    for (int call = 0; call < 16; ++call) {
        std::fill(in.begin(), in.end(), ComplexDouble{});
        if (call == 0) {
            in[0] = 1.0;
        }
        ASSERT_EQ(filter.Process(256, in.data(), piece.data()), 256);
        out.insert(out.end(), piece.begin(), piece.end());
    }
    for (int i = 0; i < 2048; ++i) {
        ASSERT_EQ(out[static_cast<std::size_t>(i)], ComplexDouble{}) << i;
    }
    for (int i = 0; i < 1025; ++i) {
        const int m = i - 512;
        const double x = 2.0 * std::numbers::pi * i / 1024.0;
        const double window = 0.3635819 - 0.4891775 * std::cos(x) + 0.1365995 * std::cos(2 * x) -
                              0.0106411 * std::cos(3 * x);
        // At m = 0 the sinc is 0 / 0, so its limit 2 * 0.15 = 0.3 is used. The window can be left
        // out there because its four terms add up to 1 at the middle.
        const double value = m == 0 ? 2 * halfWidth
                                    : window * std::sin(2 * std::numbers::pi * halfWidth * m) /
                                          (std::numbers::pi * m);
        // The turn by 0.1875 cycles per sample moves the low-pass to 1500 Hz and makes the taps
        // complex, which is why -1500 Hz is not passed as well.
        const ComplexDouble tap = value * std::polar(1.0, 2 * std::numbers::pi * centre * m);
        const ComplexDouble got = out[static_cast<std::size_t>(2048 + i)];
        ASSERT_NEAR(got.real(), tap.real(), 1e-12) << i;
        ASSERT_NEAR(got.imag(), tap.imag(), 1e-12) << i;
    }
    for (std::size_t i = 2048 + 1025; i < out.size(); ++i) {
        ASSERT_NEAR(std::abs(out[i]), 0.0, 1e-12) << i;
    }
}

// Passes the band at unity gain, stops the rest, and a new band takes over without a gap.
TEST(FftFilterTest, PassesTheBandAndStopsTheRest) {
    auto level = [](CFftFilter& filter, double frequency, double rate) {
        std::vector<ComplexDouble> in(1000);
        std::vector<ComplexDouble> out(1000);
        double peak = 0.0;
        long long n = 0;
        for (int call = 0; call < 12; ++call) {
            for (auto& x : in) {
                x = std::polar(1.0,
                               2 * std::numbers::pi * frequency * static_cast<double>(n++) / rate);
            }
            // EXPECT and not ASSERT, since ASSERT returns without a value and this lambda returns
            // a double.
            EXPECT_EQ(filter.Process(1000, in.data(), out.data()), 1000);
            // The first 6000 samples are dropped. They cover the delay, the start of the tone and
            // whatever the previous tone or band left in the filter.
            if (call >= 6) {
                for (const auto& y : out) {
                    peak = std::max(peak, std::abs(y));
                }
            }
        }
        return peak;
    };
    CFftFilter filter;
    ASSERT_TRUE(filter.SetBand(300, 2700, 8000));
    EXPECT_NEAR(level(filter, 1500, 8000), 1.0, 1e-3);
    EXPECT_NEAR(level(filter, 2500, 8000), 1.0, 1e-3);
    EXPECT_LT(testing::Db(level(filter, -1500, 8000)), -100.0);
    EXPECT_LT(testing::Db(level(filter, 3300, 8000)), -100.0);
    // Set on the filter already running: the two levels now swap, so the old band must be gone
    // completely.
    ASSERT_TRUE(filter.SetBand(-2700, -300, 8000));
    EXPECT_LT(testing::Db(level(filter, 1500, 8000)), -100.0);
    EXPECT_NEAR(level(filter, -1500, 8000), 1.0, 1e-3);
}

TEST(FftFilterTest, EveryChunkComesBackWhole) {
    CFftFilter filter;
    ASSERT_TRUE(filter.SetBand(-2700, 2700, 16000));
    std::vector<ComplexDouble> in(1024, {1.0, 0.0});
    std::vector<ComplexDouble> out(1024);
    // The sizes are uneven on purpose, from 1 up to the buffers' 1024, so that chunk ends fall at
    // odd places within the filter's own blocks.
    for (int n : {256, 44, 1, 1024, 1023, 700, 1024, 1024, 3}) {
        EXPECT_EQ(filter.Process(n, in.data(), out.data()), n);
    }
}

}  // namespace
}  // namespace kestrel
