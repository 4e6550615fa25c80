/*
 * Copies UTF-8 text one sequence at a time, writing control characters and malformed bytes as
 * visible escapes. SequenceLength judges the start of the remaining text, and each pass removes at
 * least one byte, so the loop ends.
 */
#include "console/ConsoleText.h"

#include <array>
#include <cstdint>

namespace kestrel {

namespace {

void AppendEscape(std::string& out, unsigned value) {
    static constexpr std::array<char, 16> kHex{'0', '1', '2', '3', '4', '5', '6', '7',
                                               '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    out += "\\x";
    out += kHex[(value >> 4) & 0xF];
    out += kHex[value & 0xF];
}

// The length of the well-formed UTF-8 sequence at the start of text, 0 when there is none.
std::size_t SequenceLength(std::string_view text) {
    const auto lead = static_cast<std::uint8_t>(text[0]);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    std::uint32_t value = 0;
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        minimum = 0x80;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        minimum = 0x800;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        minimum = 0x10000;
        value = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as malformed.
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<std::uint8_t>(text[i]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms must fail here: C0 8A would otherwise pass as a two-byte sequence although it
    // decodes to a line feed. It comes out as \xC0\x8A.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    return length;
}

}  // namespace

std::string EscapeControlCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto lead = static_cast<std::uint8_t>(text[0]);
        const std::size_t length = SequenceLength(text);
        // Only the lead byte is given up; the next pass judges what follows on its own, so E2 41
        // gives \xE2 and then "A".
        if (length == 0) {
            AppendEscape(out, lead);
            text.remove_prefix(1);
            continue;
        }
        if (lead < 0x20 || lead == 0x7F) {
            AppendEscape(out, lead);
        } else if (lead == 0xC2 && static_cast<std::uint8_t>(text[1]) < 0xA0) {
            // For these characters the second byte equals the code point: C2 85 is U+0085 and
            // becomes \x85.
            AppendEscape(out, static_cast<std::uint8_t>(text[1]));  // C1: U+0080 .. U+009F
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return out;
}

}  // namespace kestrel
