/*
 * Pins how decimal text becomes a 32-bit pattern: leading white space, one optional sign, then
 * digits up to the first other character, the value kept modulo 2^32. One table fixes accepted and
 * rejected forms. The second test formats numbers as unsigned and as signed text and expects the
 * same bits from both.
 */
#include "core/NumberParser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/Format.h"

namespace kestrel {
namespace {

TEST(NumberParser, WhiteSpaceSignDigitsAndTheRest) {
    struct Case {
        std::string text;
        std::uint32_t bits;
    };
    const Case cases[] = {
        {"", 0},
        {"0", 0},
        {"42", 42},
        {" \t\n\v\f\r42", 42},
        {"+7", 7},
        {"-1", 0xFFFFFFFFU},
        {"-100", 0xFFFFFF9CU},
        {"  -0", 0},
        {"4294967295", 0xFFFFFFFFU},
        {"4294967296", 0},  // modulo 2^32, no overflow check
        {"2147483648", 0x80000000U},
        {"99999999999999999999", 1661992959U},
        {"20000abc", 20000},  // text after the digits is ignored
        {"12 34", 12},
        {"abc", 0},
        {"- 5", 0},
        {"+-5", 0},
        {"--5", 0},
        {"x12", 0},
        {"-", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseDecimalBits32(c.text), c.bits) << '"' << c.text << '"';
    }
    // 2147483648 is one past INT32_MAX, so its bits read as the minimum; 4294967196 is 2^32 - 100
    // and reads as -100.
    EXPECT_EQ(ParseDecimalInt32("2147483648"), INT32_MIN);
    EXPECT_EQ(ParseDecimalInt32("-100"), -100);
    EXPECT_EQ(ParseDecimalInt32("4294967196"), -100);
}

TEST(NumberParser, SignedAndUnsignedTextsRoundTripAsTheSamePattern) {
    for (const std::uint32_t bits :
         {0U, 1U, 919U, 0x7FFFFFFFU, 0x80000000U, 0xFFFFFF9CU, 0xFFFFFFFFU}) {
        EXPECT_EQ(ParseDecimalBits32(StrFormat("%u", bits)), bits);
        EXPECT_EQ(ParseDecimalBits32(StrFormat("%d", static_cast<std::int32_t>(bits))), bits);
    }
}

}  // namespace
}  // namespace kestrel
