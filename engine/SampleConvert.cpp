/*
 * Turns raw I/Q bytes into floats and audio floats into 16-bit samples, value by value; the
 * integers are assembled by shifts, so neither alignment nor the host's byte order matters.
 */
#include "engine/SampleConvert.h"

#include <cmath>

namespace kestrel {
namespace {

float Value16(const std::uint8_t* b) {
    return static_cast<float>(
        static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8))));
}

float Value24(const std::uint8_t* b) {
    // Bytes 00 00 80 give raw 0x800000, which the next step turns into -8388608 and the division
    // into -32768.
    const auto raw = static_cast<std::uint32_t>(b[0] | (b[1] << 8) | (b[2] << 16));
    // Sign-extend bit 23.
    const std::int32_t value = static_cast<std::int32_t>(raw ^ 0x800000U) - 0x800000;
    // Exact: the value fits a float's significand and 256 is a power of two.
    return static_cast<float>(value) / 256.0F;
}

}  // namespace

void ConvertIq16(const std::uint8_t* bytes, std::size_t pairs, ComplexFloat* out) {
    for (std::size_t i = 0; i < pairs; ++i) {
        out[i] = {Value16(bytes + 4 * i), Value16(bytes + 4 * i + 2)};
    }
}

void ConvertIq24(const std::uint8_t* bytes, std::size_t pairs, ComplexFloat* out) {
    for (std::size_t i = 0; i < pairs; ++i) {
        out[i] = {Value24(bytes + 6 * i), Value24(bytes + 6 * i + 3)};
    }
}

void ConvertAudio16(const float* in, std::size_t n, std::int16_t* out) {
    for (std::size_t i = 0; i < n; ++i) {
        // nearbyint rounds a half to even in the default rounding mode; NaN becomes 0.
        const float v = std::nearbyint(in[i]);
        // The limits come first because casting a float outside the target's range is undefined;
        // NaN fails every comparison and ends at 0.
        out[i] = v >= 32767.0F    ? std::int16_t{32767}
                 : v <= -32768.0F ? std::int16_t{-32768}
                 : v == v         ? static_cast<std::int16_t>(v)
                                  : std::int16_t{0};
    }
}

}  // namespace kestrel
