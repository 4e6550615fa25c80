#pragma once
// ASCII test texts as the UTF-16 the mask models work in, and back.
#include <string>
#include <string_view>

namespace kestrel::testing {

inline std::u16string U16(std::string_view text) {
    return {text.begin(), text.end()};
}

inline std::string Narrow(std::u16string_view text) {
    std::string narrow;
    for (const char16_t ch : text) {
        narrow += ch < 0x80 ? static_cast<char>(ch) : '?';
    }
    return narrow;
}

}  // namespace kestrel::testing
