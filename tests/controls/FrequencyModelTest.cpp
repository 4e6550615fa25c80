#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "controls/FrequencyModel.h"
#include "tests/controls/MaskTestText.h"

namespace kestrel {
namespace {

using testing::Narrow;
using testing::U16;

// The definition editor's field.
CFrequencyModel EditorField() {
    CFrequencyModel model;
    model.SetPromptChar(u'_');
    model.SetMask(u"####\\.###### MHz");
    model.SetMultiplier(1);
    return model;
}

CFrequencyModel FieldShowing(const std::string& display) {
    CFrequencyModel model = EditorField();
    model.SetWindowText(U16(display));
    EXPECT_EQ(Narrow(model.GetDisplayText()), display);
    return model;
}

TEST(FrequencyRules, ValuesRoundTripAndReformat) {
    struct Case {
        std::uint32_t hz;
        const char* set;          // shown after SetValue
        const char* reformatted;  // shown after the reformat
    };
    const Case cases[] = {
        {0, "0000.000000 MHz", "____.______ MHz"},
        {14200000, "0014.200000 MHz", "__14.200000 MHz"},
        {7000, "0000.007000 MHz", "____.__7000 MHz"},
        {4294967295U, "4294.967295 MHz", "4294.967295 MHz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        CFrequencyModel model = EditorField();
        model.SetValue(c.hz);
        EXPECT_EQ(Narrow(model.GetDisplayText()), c.set);
        EXPECT_EQ(model.GetValue(), c.hz);
        model.Reformat();
        EXPECT_EQ(Narrow(model.GetDisplayText()), c.reformatted);
        EXPECT_EQ(model.GetValue(), c.hz);
        EXPECT_FALSE(model.Reformat());  // twice is once
        EXPECT_EQ(Narrow(model.GetDisplayText()), c.reformatted);
    }
}

TEST(FrequencyRules, ValueIsWhatTheReformatShows) {
    struct Case {
        const char* display;
        std::uint32_t hz;
        const char* reformatted;
    };
    const Case cases[] = {
        {"00_4.200000 MHz", 4200000, "___4.200000 MHz"},
        {"0014.2_0000 MHz", 14200000, "__14.200000 MHz"},
        {"__14.2_____ MHz", 14200000, "__14.200000 MHz"},
        {"1_4_._____7 MHz", 14000007, "__14.000007 MHz"},
        {"7___.______ MHz", 7000000, "___7.000000 MHz"},
        {"____.______ MHz", 0, "____.______ MHz"},
        {"9999.999999 MHz", 4294967295U, "4294.967295 MHz"},  // saturates, never wraps
        {"4294.967296 MHz", 4294967295U, "4294.967295 MHz"},
        {"4294.967294 MHz", 4294967294U, "4294.967294 MHz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        CFrequencyModel model = FieldShowing(c.display);
        EXPECT_EQ(model.GetValue(), c.hz);
        model.Reformat();
        EXPECT_EQ(Narrow(model.GetDisplayText()), c.reformatted);
        EXPECT_EQ(model.GetValue(), c.hz);
        EXPECT_FALSE(model.Reformat());
    }
}

TEST(FrequencyRules, MultiplierScalesTheShownNumber) {
    CFrequencyModel model;
    model.SetMask(u"##########");
    EXPECT_EQ(model.GetMultiplier(), 10U);
    model.SetValue(1234560);
    EXPECT_EQ(Narrow(model.GetDisplayText()), "0000123456");
    EXPECT_EQ(model.GetValue(), 1234560U);
    // The shown number saturates where its product with the multiplier would overflow.
    model.SetWindowText(u"9999999999");
    EXPECT_EQ(model.GetValue(), 4294967290U);
    model.Reformat();
    EXPECT_EQ(Narrow(model.GetDisplayText()), " 429496729");
}

TEST(FrequencyTyping, HelpAroundTheGroupSeparator) {
    // "7." in an empty field: the caret jumps over the ".", the "." itself is refused there,
    // and the queued reformat right-aligns the megahertz.
    CFrequencyModel model = FieldShowing("____.______ MHz");
    EXPECT_EQ(model.TypeChar(u'7', 0, 0).nCaret, 1);
    const CEditResult dot = model.TypeChar(u'.', 1, 1);
    EXPECT_EQ(dot.nCaret, 5);
    EXPECT_TRUE(dot.bRejected);
    EXPECT_TRUE(dot.bPostUpdate);
    EXPECT_EQ(Narrow(model.GetDisplayText()), "7___.______ MHz");
    model.Reformat();
    EXPECT_EQ(Narrow(model.GetDisplayText()), "___7.000000 MHz");

    // A "." right after the ".", or over a selection, is ignored.
    for (const auto& [start, end] : {std::pair{5, 5}, std::pair{1, 3}}) {
        const CEditResult ignored = model.TypeChar(u'.', start, end);
        EXPECT_FALSE(ignored.bRejected);
        EXPECT_FALSE(ignored.bPostUpdate);
        EXPECT_EQ(ignored.nCaret, -1);
    }

    // Backspace right after the "." only steps over it.
    const CEditResult over = model.TypeChar(CMaskModel::kBackspace, 5, 5);
    EXPECT_EQ(over.nCaret, 4);
    EXPECT_EQ(Narrow(model.GetDisplayText()), "___7.000000 MHz");

    // Backspace elsewhere empties the position before the caret without moving the rest.
    CFrequencyModel field = FieldShowing("0014.200000 MHz");
    const CEditResult back = field.TypeChar(CMaskModel::kBackspace, 3, 3);
    EXPECT_EQ(back.nCaret, 2);
    EXPECT_TRUE(back.bRedisplay);
    EXPECT_EQ(Narrow(field.GetDisplayText()), "00_4.200000 MHz");
    EXPECT_EQ(field.GetValue(), 4200000U);

    // A blank typed over a digit leaves a prompt; digits overwrite.
    field.TypeChar(u' ', 6, 6);
    EXPECT_EQ(Narrow(field.GetDisplayText()), "00_4.2_0000 MHz");
    field.TypeChar(u'9', 0, 0);
    EXPECT_EQ(Narrow(field.GetDisplayText()), "90_4.2_0000 MHz");
}

TEST(FrequencyTyping, ArrowsAcrossTheSeparatorAskForAReformat) {
    CFrequencyModel model = FieldShowing("__14.200000 MHz");
    using Move = CMaskModel::Move;
    // The plain edit has moved the caret; the field places it and may ask for a reformat.
    EXPECT_TRUE(model.AfterMove(Move::Right, 4, false).bPostUpdate);  // lands on 5
    EXPECT_FALSE(model.AfterMove(Move::Right, 3, false).bPostUpdate);
    EXPECT_TRUE(model.AfterMove(Move::Left, 4, false).bPostUpdate);
    EXPECT_FALSE(model.AfterMove(Move::Left, 3, false).bPostUpdate);
    EXPECT_FALSE(model.AfterMove(Move::Right, 4, true).bPostUpdate);  // extending a selection
}

}  // namespace
}  // namespace kestrel
