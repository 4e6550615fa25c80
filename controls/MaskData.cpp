/*
 * Decides which UTF-16 units one mask element accepts and in which letter case it stores them. The
 * tests combine exact code ranges with the C library's letter functions, whose answers for letters
 * follow the current C locale. Checking and converting are separate steps, so a caller validates a
 * character first and then stores the converted one.
 */
#include "controls/MaskData.h"

#include <cwctype>

namespace kestrel {

namespace {

bool IsSurrogate(char16_t ch) {
    return ch >= 0xD800 && ch <= 0xDFFF;
}

bool IsLetter(char16_t ch) {
    return !IsSurrogate(ch) && std::iswalpha(static_cast<wint_t>(ch)) != 0;
}

// The C library's digit test: ASCII digits only, whatever the locale.
bool IsAsciiDigit(char16_t ch) {
    return ch >= u'0' && ch <= u'9';
}

}  // namespace

bool CMaskData::IsInputType() const {
    // Relies on the enum order: the input types must stay contiguous from Digit to Printable, or
    // fixed characters would start to take input.
    return m_eType >= MaskElementType::Digit && m_eType <= MaskElementType::Printable;
}

bool CMaskData::IsValidChar(char16_t ch) const {
    switch (m_eType) {
        case MaskElementType::Digit:
            return IsAsciiDigit(ch);
        case MaskElementType::AlphaNumeric:
            return IsAsciiDigit(ch) || IsLetter(ch);
        case MaskElementType::Letter:
        case MaskElementType::UpperLetter:
        case MaskElementType::LowerLetter:
            return IsLetter(ch);
        case MaskElementType::Printable:
            return (ch >= 0x20 && ch <= 0x7E) || (ch >= 0x80 && ch <= 0xFF);
        default:
            return false;
    }
}

char16_t CMaskData::ConvertCase(char16_t ch) const {
    // A surrogate is half a character and has no case of its own.
    if (IsSurrogate(ch)) {
        return ch;
    }
    const auto wide = static_cast<wint_t>(ch);
    wint_t converted = wide;
    if (m_eType == MaskElementType::UpperLetter) {
        converted = std::towupper(wide);
    } else if (m_eType == MaskElementType::LowerLetter) {
        converted = std::towlower(wide);
    }
    // A case partner outside the 16-bit range cannot be stored in one element.
    return converted <= 0xFFFF ? static_cast<char16_t>(converted) : ch;
}

}  // namespace kestrel
