/*
 * Turns decimal text into a 32-bit pattern in one forward pass that has no failure result,
 * whatever the text holds.
 */
#include "core/NumberParser.h"

namespace kestrel {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::uint32_t ParseDecimalBits32(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos])) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    std::uint32_t value = 0;  // unsigned arithmetic wraps modulo 2^32
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10U + static_cast<std::uint32_t>(text[pos] - '0');
    }
    // Subtracting from 0U negates modulo 2^32: "-1" gives 0xFFFFFFFF, which the signed wrapper
    // turns back into -1.
    return negative ? 0U - value : value;
}

}  // namespace kestrel
