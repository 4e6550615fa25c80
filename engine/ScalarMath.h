#pragma once
// Scalar maths for the loops that run sample by sample (the synchronous AM loop) and for the
// vector kernels: an arctangent of a quotient and the sine and cosine of an angle, both inline,
// so that a loop that calls them per sample keeps them in its own code.
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kestrel {

namespace vec {

// atan2(y, x) in single precision, to within a few units in the last place; atan2(0, 0) = 0.
[[gnu::always_inline]] inline float FastAtan2(float y, float x) {
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    const float hi = ax > ay ? ax : ay;
    const float lo = ax > ay ? ay : ax;
    const float a = hi > 0.0F ? lo / hi : 0.0F;  // in [0, 1]
    // Above tan(pi/8), atan(a) = pi/4 + atan((a - 1) / (a + 1)) keeps the argument small.
    const bool upper = a > 0.41421356F;
    const float z = upper ? (a - 1.0F) / (a + 1.0F) : a;
    const float z2 = z * z;
    float r = (((8.05374449538e-2F * z2 - 1.38776856032e-1F) * z2 + 1.99777106478e-1F) * z2 -
               3.33329491539e-1F) *
                  z2 * z +
              z;
    r = upper ? r + 0.78539816339F : r;
    r = ay > ax ? 1.57079632679F - r : r;
    r = x < 0.0F ? 3.14159265359F - r : r;
    return std::copysign(r, y);
}

}  // namespace vec

namespace detail {

// The rare case of SinCosOfFloat: the standard library in double precision.
[[gnu::noinline, gnu::cold]] inline void SinCosByLibrary(double angle, float& sine, float& cosine) {
    sine = static_cast<float>(std::sin(angle));
    cosine = static_cast<float>(std::cos(angle));
}

// Whether every value within a relative 2^-40 of v rounds to the same float: then so do the
// exact value and the library's, both far closer to v than that.
inline bool RoundsSurely(double v) {
    constexpr double kMargin = 0x1p-40;
    const double spread = kMargin * std::fabs(v);
    return static_cast<float>(v + spread) == static_cast<float>(v - spread);
}

}  // namespace detail

// sine = float(sin(double(angle))), cosine = float(cos(double(angle))), exactly the values of
// the standard library's double-precision functions rounded to float, about twice as fast for
// the angles a phase-locked loop carries (up to 10^5 in size).
//
// How: the angle is reduced by pi/2 in three parts (the first two products exact), the sine
// and cosine of the remainder (at most pi/4) come from their series to the 16th power (error
// below 10^-16), and the result, good to about 2^-50, decides the rounding to float unless it
// lies within 2^-40 of a point halfway between two floats, which happens about once in 10^4
// calls; those, larger angles and non-finite ones take the library's path.
inline void SinCosOfFloat(float angle, float& sine, float& cosine) {
    const double x = angle;
    // The quadrant k, rounded to the nearest whole number by the 1.5 * 2^52 shift.
    constexpr double kTwoOverPi = 0.63661977236758134308;
    constexpr double kShift = 0x1.8p52;
    const double shifted = x * kTwoOverPi + kShift;
    const double k = shifted - kShift;
    std::uint64_t kBits = 0;
    std::memcpy(&kBits, &shifted, sizeof kBits);
    // pi/2 in three parts, the first two of 33 bits: k times each is exact for |k| < 2^20.
    constexpr double kPart1 = 0x1.921fb54400000p+0;
    constexpr double kPart2 = 0x1.0b4611a600000p-34;
    constexpr double kPart3 = 0x1.3198a2e037073p-69;
    const double r = ((x - k * kPart1) - k * kPart2) - k * kPart3;
    const double z = r * r;
    const double z2 = z * z;
    const double z4 = z2 * z2;
    // sin r = r (1 + z ps(z)), cos r = 1 + z pc(z): Taylor series, in pairs of terms.
    const double s01 = -1.0 / 6 + z * (1.0 / 120);
    const double s23 = -1.0 / 5040 + z * (1.0 / 362880);
    const double s45 = -1.0 / 39916800 + z * (1.0 / 6227020800);
    const double s6 = -1.0 / 1307674368000;
    const double ps = (s01 + z2 * s23) + z4 * (s45 + z2 * s6);
    const double c01 = -0.5 + z * (1.0 / 24);
    const double c23 = -1.0 / 720 + z * (1.0 / 40320);
    const double c45 = -1.0 / 3628800 + z * (1.0 / 479001600);
    const double c67 = -1.0 / 87178291200 + z * (1.0 / 20922789888000);
    const double pc = (c01 + z2 * c23) + z4 * (c45 + z2 * c67);
    const double sinR = r * (1.0 + z * ps);  // keeps the sign of a zero
    const double cosR = 1.0 + z * pc;
    // sin(r + k pi/2) and cos(r + k pi/2) by the quadrant k mod 4.
    const auto quadrant = static_cast<unsigned>(kBits & 3U);
    double s = (quadrant & 1U) != 0 ? cosR : sinR;
    double c = (quadrant & 1U) != 0 ? sinR : cosR;
    s = (quadrant & 2U) != 0 ? -s : s;
    c = ((quadrant + 1U) & 2U) != 0 ? -c : c;
    constexpr double kLargest = 1e5;
    if (std::fabs(x) <= kLargest && detail::RoundsSurely(s) && detail::RoundsSurely(c)) [[likely]] {
        sine = static_cast<float>(s);
        cosine = static_cast<float>(c);
        return;
    }
    detail::SinCosByLibrary(x, sine, cosine);
}

}  // namespace kestrel
