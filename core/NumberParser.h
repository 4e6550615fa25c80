#pragma once
// The one reading of a stored number (settings, XML attributes): leading white space is
// skipped, one optional sign is taken, decimal digits are accumulated up to the first other
// character modulo 2^32, and the sign is applied last. A value written as "%u" or "%d" thus reads
// back as the same 32-bit pattern whether the field is signed or unsigned; text without digits
// reads as 0 and text after the digits is ignored.
#include <cstdint>
#include <string_view>

namespace kestrel {

// The 32-bit pattern of the number.
std::uint32_t ParseDecimalBits32(std::string_view text);

// The same pattern read as a signed number.
inline std::int32_t ParseDecimalInt32(std::string_view text) {
    return static_cast<std::int32_t>(ParseDecimalBits32(text));
}

}  // namespace kestrel
