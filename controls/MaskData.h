#pragma once
// One element of an edit mask: an input position (what it accepts) or a fixed character, and the
// character it shows. Characters are UTF-16 units, so an element's index is a caret position;
// units of characters outside the Basic Multilingual Plane (surrogates) are never valid input.
#include <cstdint>

namespace kestrel {

enum class MaskElementType : std::int32_t {
    DecimalSeparator = 0,    // shows the decimal separator
    ThousandsSeparator = 1,  // shows the thousands separator
    TimeSeparator = 2,
    DateSeparator = 3,
    Digit = 4,         // ASCII "0" to "9"
    AlphaNumeric = 5,  // a letter or a digit
    Letter = 6,
    UpperLetter = 7,  // a letter, stored in upper case
    LowerLetter = 8,  // a letter, stored in lower case
    Printable = 9,    // code 0x20 to 0x7E or 0x80 to 0xFF
    EscapedLiteral = 10,
    Literal = 11,
};

class CMaskData {
  public:
    CMaskData() = default;
    CMaskData(MaskElementType type, char16_t value) : m_eType(type), m_chValue(value) {}

    // True for the types that accept input (Digit to Printable).
    bool IsInputType() const;
    // Whether the element accepts the character; false for every fixed character.
    bool IsValidChar(char16_t ch) const;
    // The character as the element stores it: upper or lower case for the letter types.
    char16_t ConvertCase(char16_t ch) const;

    MaskElementType m_eType = MaskElementType::Literal;
    char16_t m_chValue = 0;  // the character shown
};

}  // namespace kestrel
