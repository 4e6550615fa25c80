#pragma once
// Texts that come from the console are shown and logged only with their control characters
// made visible: each C0 character, DEL and each C1 character becomes \xHH (its code point), so
// a reply can neither break a log line nor hide text in a box.
#include <string>
#include <string_view>

namespace kestrel {

// The UTF-8 text with its control characters written as \xHH. Bytes that are not UTF-8 are
// written as \xHH too.
std::string EscapeControlCharacters(std::string_view text);

}  // namespace kestrel
