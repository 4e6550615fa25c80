#pragma once
// Conversions at the edges of the channel engine: the stream's raw interleaved little-endian
// signed I/Q values to complex floats on the 16-bit scale, and the 48000 Hz float audio to
// signed 16-bit samples.
#include <cstddef>
#include <cstdint>

#include "engine/DspTypes.h"

namespace kestrel {

// pairs I/Q pairs of 16-bit values (4 bytes a pair) to complex floats, unscaled.
void ConvertIq16(const std::uint8_t* bytes, std::size_t pairs, ComplexFloat* out);
// pairs I/Q pairs of packed 24-bit values (6 bytes a pair), divided by 256 to the 16-bit scale.
void ConvertIq24(const std::uint8_t* bytes, std::size_t pairs, ComplexFloat* out);
// Each value rounded to the nearest integer (a half to the even neighbour), saturated to
// -32768 .. 32767, no scaling.
void ConvertAudio16(const float* in, std::size_t n, std::int16_t* out);

}  // namespace kestrel
