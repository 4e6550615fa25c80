/*
 * Splits text and formats numbers around one held string. Split only reads that string; the two
 * format methods overwrite it and return a reference to it, so an earlier result changes with the
 * next format call on the same helper.
 */
#include "core/StringHelper.h"

#include <algorithm>
#include <cctype>

#include "core/Format.h"

namespace kestrel {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::vector<std::string> CStringHelper::Split(char separator) const {
    std::vector<std::string> parts;
    if (m_strText.empty()) {
        return parts;
    }
    std::size_t start = 0;
    for (std::size_t pos = m_strText.find(separator); pos != std::string::npos;
         pos = m_strText.find(separator, start)) {
        parts.push_back(m_strText.substr(start, pos - start));
        start = pos + 1;
    }
    // The rest after the last separator, empty when the text ends in one.
    parts.push_back(m_strText.substr(start));
    return parts;
}

const std::string& CStringHelper::FormatFrequency(std::uint32_t hz) {
    constexpr std::uint32_t kMHz = 1000000;
    constexpr std::uint32_t kKHz = 1000;
    // The remainder is zero-padded to read as a decimal fraction: 7050000 gives "7.050000 MHz".
    m_strText = hz >= kMHz ? StrFormat("%u.%06u MHz", hz / kMHz, hz % kMHz)
                           : StrFormat("%u.%03u kHz", hz / kKHz, hz % kKHz);
    return m_strText;
}

// The separator must not view this helper's own text, which is cleared before the separator is
// read.
const std::string& CStringHelper::FormatThousands(std::uint64_t number,
                                                  std::string_view separator) {
    const std::string digits = StrFormat("%llu", static_cast<unsigned long long>(number));
    m_strText.clear();
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: for 1234567 that is 6 at i = 1 and 3 at i = 4.
        // Excluding i = 0 keeps 123456 from starting with a separator.
        if (i != 0 && (digits.size() - i) % 3 == 0) {
            m_strText += separator;
        }
        m_strText += digits[i];
    }
    return m_strText;
}

}  // namespace kestrel
