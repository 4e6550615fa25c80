// The inline sine and cosine against the standard library's double-precision functions rounded
// to float, the form the synchronous AM loop used before: every value must be the same bits.
#include "engine/ScalarMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>

namespace kestrel {
namespace {

// The number of angles whose sine or cosine differs from the library form in any bit.
class CSinCosCheck {
  public:
    void Check(float angle) {
        float sine = 0.0F;
        float cosine = 0.0F;
        SinCosOfFloat(angle, sine, cosine);
        const auto x = static_cast<double>(angle);
        const auto wantSine = static_cast<float>(std::sin(x));
        const auto wantCosine = static_cast<float>(std::cos(x));
        if (std::bit_cast<std::uint32_t>(sine) != std::bit_cast<std::uint32_t>(wantSine) ||
            std::bit_cast<std::uint32_t>(cosine) != std::bit_cast<std::uint32_t>(wantCosine)) {
            if (m_differences++ < 5) {
                ADD_FAILURE() << "angle " << angle << ": sine " << sine << " not " << wantSine
                              << ", cosine " << cosine << " not " << wantCosine;
            }
        }
    }
    int Differences() const { return m_differences; }

  private:
    int m_differences = 0;
};

TEST(ScalarMathTest, SinCosOfFloatGivesTheLibraryValuesRoundedToFloat) {
    CSinCosCheck check;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Zeros keep their sign, tiny angles their value; beyond the inline range, infinities and
    // NaN go to the library.
    for (const float angle : {0.0F, -0.0F, 1e-40F, -1e-30F, 1e-4F, 0.5F, 1.0F, -3.0F, 6.2831855F,
                              99999.99F, 100000.0F, 100000.01F, -123456.7F, 1e7F, 3e38F, kInf,
                              -kInf, std::numeric_limits<float>::quiet_NaN()}) {
        check.Check(angle);
    }
    // The floats nearest to multiples of pi/2, where the remainder is smallest and the series
    // meet, and a run of neighbours on each side.
    for (int k = -2000; k <= 2000; ++k) {
        float angle = static_cast<float>(k * std::numbers::pi / 2);
        for (int step = 0; step < 16; ++step) {
            angle = std::nextafter(angle, -kInf);
        }
        for (int step = 0; step < 32; ++step) {
            check.Check(angle);
            angle = std::nextafter(angle, kInf);
        }
    }
    // Angles of every size a loop carries: up to a few hundred turns either way.
    std::mt19937 random(3);  // NOLINT(cert-msc51-cpp): the same angles on every run
    std::uniform_real_distribution<float> turns(-2000.0F, 2000.0F);
    for (int i = 0; i < 2'000'000; ++i) {
        check.Check(std::ldexp(turns(random), -(i % 24)));
    }
    EXPECT_EQ(check.Differences(), 0);
}

}  // namespace
}  // namespace kestrel
