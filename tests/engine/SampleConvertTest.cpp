/*
 * Feeds hand-made bytes and floats to the sample converters and compares the results exactly, with
 * no tolerance. Both I/Q widths must land on the same 16-bit scale.
 */
#include "engine/SampleConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kestrel {
namespace {

TEST(SampleConvertTest, SixteenAndTwentyFourBitValuesOnTheSixteenBitScale) {
    const std::uint8_t s16[] = {0x01, 0x00, 0xff, 0xff, 0x00, 0x80, 0xff, 0x7f};
    std::vector<ComplexFloat> out(2);
    ConvertIq16(s16, 2, out.data());
    EXPECT_EQ(out[0], ComplexFloat(1.0F, -1.0F));
    EXPECT_EQ(out[1], ComplexFloat(-32768.0F, 32767.0F));

    // Little-endian, divided by 256: 00 01 00 is 256 and gives 1.0, ff ff ff is -1 and gives
    // -1/256.
    const std::uint8_t s24[] = {0x00, 0x01, 0x00, 0xff, 0xff, 0xff,
                                0x00, 0x00, 0x80, 0xff, 0xff, 0x7f};
    ConvertIq24(s24, 2, out.data());
    EXPECT_EQ(out[0], ComplexFloat(1.0F, -1.0F / 256.0F));
    EXPECT_EQ(out[1], ComplexFloat(-32768.0F, 8388607.0F / 256.0F));
}

TEST(SampleConvertTest, AudioRoundsHalfToEvenAndSaturates) {
    // 1.5 and 2.5 both round to 2; 32767.5 would round to 32768 and is held at 32767; NaN becomes
    // 0.
    const std::vector<float> in = {
        40000.0F, -40000.0F, 1.5F,      2.5F,     -2.5F,
        -0.4F,    32767.4F,  -32768.0F, 32767.5F, std::numeric_limits<float>::quiet_NaN()};
    const std::vector<std::int16_t> expected = {32767, -32768, 2,      2,     -2,
                                                0,     32767,  -32768, 32767, 0};
    std::vector<std::int16_t> out(in.size());
    ConvertAudio16(in.data(), in.size(), out.data());
    EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace kestrel
