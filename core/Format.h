#pragma once
// printf-style formatting into std::string. The format attribute lets the compiler check every
// call's arguments against its format, so a text is never used as a format by accident.
#include <cstdarg>
#include <string>

namespace kestrel {

#define KESTREL_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))

std::string StrFormat(const char* format, ...) KESTREL_PRINTF(1, 2);
std::string StrFormatV(const char* format, va_list args) KESTREL_PRINTF(1, 0);

}  // namespace kestrel
