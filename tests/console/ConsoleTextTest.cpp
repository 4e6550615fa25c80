/*
 * Checks EscapeControlCharacters against a table of inputs and the exact text expected for each.
 */
#include "console/ConsoleText.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrel {
namespace {

TEST(ConsoleText, ControlCharactersBecomeHexEscapes) {
    struct Case {
        std::string text;
        std::string shown;
    };
    // A C1 control is two bytes in UTF-8 but becomes one escape of its code point (C2 85 gives
    // \x85), while malformed bytes are escaped one by one. The NUL case passes its length, as a
    // plain literal would end at the NUL.
    const Case cases[] = {
        {"Receiver overheated", "Receiver overheated"},
        {"", ""},
        {std::string("a\0b", 3), "a\\x00b"},
        {"line\r\nbreak\ttab", "line\\x0D\\x0Abreak\\x09tab"},
        {"\x1b[31mred\x1b[0m", "\\x1B[31mred\\x1B[0m"},
        {"del\x7f", "del\\x7F"},
        {"c1 \xc2\x85 and \xc2\x9f", "c1 \\x85 and \\x9F"},  // NEL, APC
        {"nbsp\xc2\xa0 \xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xbb",
         "nbsp\xc2\xa0 \xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xbb"},
        {"<b>markup</b> & \\x41", "<b>markup</b> & \\x41"},  // only controls change
        {"bad \xff\xc2", "bad \\xFF\\xC2"},                  // not UTF-8
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},                 // a lone surrogate
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeControlCharacters(c.text), c.shown) << c.shown;
    }
}

}  // namespace
}  // namespace kestrel
