/*
 * Checks splitting text at a separator and writing numbers for display, as frequencies and with
 * grouped digits. The formatting tests reuse one helper for their whole table, so text left over
 * from an earlier call would show up.
 */
#include "core/StringHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrel {
namespace {

using Parts = std::vector<std::string>;

TEST(StringHelper, SplitKeepsEveryPieceEmptyOnesIncluded) {
    // Empty text gives no pieces at all; otherwise there is one piece more than there are
    // separators, with blanks kept.
    const std::pair<std::string, Parts> cases[] = {
        {"", {}},
        {",", {"", ""}},
        {"a,b,", {"a", "b", ""}},
        {"abc", {"abc"}},
        {",a", {"", "a"}},
        {"a,,b", {"a", "", "b"}},
        {"1, 2 ,3", {"1", " 2 ", "3"}},
    };
    for (const auto& [text, parts] : cases) {
        EXPECT_EQ(CStringHelper(text).Split(','), parts) << '"' << text << '"';
    }
    EXPECT_EQ(CStringHelper("a;b,c").Split(';'), (Parts{"a", "b,c"}));
}

TEST(StringHelper, FrequenciesInKilohertzAndMegahertz) {
    // The unit changes at 1000000 Hz, and three or six decimals show every single hertz.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "0.000 kHz"},
        {999, "0.999 kHz"},
        {1000, "1.000 kHz"},
        {999999, "999.999 kHz"},
        {1000000, "1.000000 MHz"},
        {7074000, "7.074000 MHz"},
        {4294967295U, "4294.967295 MHz"},
    };
    CStringHelper helper;
    for (const auto& [hz, text] : cases) {
        EXPECT_EQ(helper.FormatFrequency(hz), text);
        EXPECT_EQ(helper.Text(), text);
    }
}

TEST(StringHelper, ThousandsSeparators) {
    struct Case {
        std::uint32_t number;
        const char* separator;
        const char* text;
    };
    // The separator may be several bytes long. The last literals are split because a hex escape
    // would otherwise swallow the digits 234.
    const Case cases[] = {
        {0, ",", "0"},
        {999, ",", "999"},
        {1000, ",", "1,000"},
        {100000, ",", "100,000"},
        {1234567, ".", "1.234.567"},
        {4294967295U, ",", "4,294,967,295"},
        {1234, "\xE2\x80\xAF",
         "1\xE2\x80\xAF"
         "234"},  // a narrow no-break space
    };
    CStringHelper helper;
    for (const Case& c : cases) {
        EXPECT_EQ(helper.FormatThousands(c.number, c.separator), c.text);
    }
}

}  // namespace
}  // namespace kestrel
