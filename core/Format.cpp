/*
 * Formats in two passes, one to measure the text and one to write it; a formatting error gives an
 * empty string, just as an empty text does.
 */
#include "core/Format.h"

#include <cstdio>

namespace kestrel {

std::string StrFormatV(const char* format, va_list args) {
    va_list copy;
    // Measuring uses up a va_list, so it works on a copy.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<size_t>(length), '\0');
    (void)std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

std::string StrFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = StrFormatV(format, args);
    va_end(args);
    return text;
}

}  // namespace kestrel
