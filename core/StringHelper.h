#pragma once
// Small text jobs several parts share: splitting a list, and showing frequencies and large
// numbers. The helper holds the text it works on or produces.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrel {

// Whether two texts are equal but for the case of their ASCII letters.
bool EqualsNoCase(std::string_view a, std::string_view b);

class CStringHelper {
  public:
    CStringHelper() = default;
    explicit CStringHelper(std::string text) : m_strText(std::move(text)) {}

    const std::string& Text() const { return m_strText; }

    // Every piece between separators, empty ones included: n separators give n + 1 parts, and
    // an empty text gives none.
    std::vector<std::string> Split(char separator) const;

    // "%u.%06u MHz" from 1 MHz up, else "%u.%03u kHz": 999999 gives "999.999 kHz".
    const std::string& FormatFrequency(std::uint32_t hz);

    // The decimal number with the separator before every group of three digits from the right:
    // 1234567 with "." gives "1.234.567". The separator may be any UTF-8 text.
    const std::string& FormatThousands(std::uint64_t number, std::string_view separator);

  private:
    std::string m_strText;
};

}  // namespace kestrel
