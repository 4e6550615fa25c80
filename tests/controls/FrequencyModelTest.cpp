/*
 * Checks how the frequency field turns masked text into hertz and how typing, pasting and deleting
 * change that text. The model holds text and mask but no caret: callers pass the selection as
 * start and end, and get the new caret and flags back in a CEditResult. An edit that crosses the
 * group separator sets bPostUpdate, which asks the caller to call Reformat() afterwards; until
 * then the digits stay where they were put. GetValue() reads the text as it stands, so it gives
 * the same number before and after a reformat.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/FrequencyModel.h"
#include "tests/controls/MaskTestText.h"

namespace kestrel {
namespace {

using testing::Narrow;
using testing::U16;

// The definition editor's field.
CFrequencyModel EditorField() {
    // In the mask the backslash makes the dot a fixed character. The text has 15 positions:
    // megahertz at 0 to 3, the dot at 4, the fraction at 5 to 10, then " MHz". With multiplier 1
    // the ten digits count single hertz.
    CFrequencyModel model;
    model.SetPromptChar(u'_');
    model.SetMask(u"####\\.###### MHz");
    model.SetMultiplier(1);
    return model;
}

CFrequencyModel FieldShowing(const std::string& display) {
    CFrequencyModel model = EditorField();
    // The text is read back to make sure the model took it unchanged, prompts included. Otherwise
    // a later failure could come from the starting text and not from the edit.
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
    // SetValue() fills all ten digits: 14200000 becomes 0014200000, shown as "0014.200000". The
    // reformat then empties the leading zeros up to the first other digit, even past the dot, as
    // 7000 shows; for 0 no digit is left.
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
        // False means that there was nothing left to change.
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
    // The groups treat prompts differently. In the megahertz they are skipped and the digits close
    // up: "1_4_" is 14. In the fraction each digit keeps its place and a prompt counts as 0:
    // "_____7" is 7 Hz. Together they give 14000007.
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

// Without SetMultiplier() the factor is 10, so the field shows tens of hertz: 1234560 / 10 =
// 123456, padded with zeros to the ten positions.
TEST(FrequencyRules, MultiplierScalesTheShownNumber) {
    CFrequencyModel model;
    model.SetMask(u"##########");
    EXPECT_EQ(model.GetMultiplier(), 10U);
    model.SetValue(1234560);
    EXPECT_EQ(Narrow(model.GetDisplayText()), "0000123456");
    EXPECT_EQ(model.GetValue(), 1234560U);
    // The shown number saturates where its product with the multiplier would overflow.
    model.SetWindowText(u"9999999999");
    // 429496729 * 10 = 4294967290 still fits in 32 bits; 429496730 * 10 = 4294967300 would not.
    EXPECT_EQ(model.GetValue(), 4294967290U);
    model.Reformat();
    // No prompt character was set on this model, so the empty first position shows as a blank.
    EXPECT_EQ(Narrow(model.GetDisplayText()), " 429496729");
}

TEST(FrequencyTyping, HelpAroundTheGroupSeparator) {
    // "7." in an empty field: the caret jumps over the ".", the "." itself is refused there,
    // and the queued reformat right-aligns the megahertz.
    CFrequencyModel model = FieldShowing("____.______ MHz");
    EXPECT_EQ(model.TypeChar(u'7', 0, 0).nCaret, 1);
    const CEditResult dot = model.TypeChar(u'.', 1, 1);
    // The dot is at position 4, so the caret lands on 5, the first fraction digit. bRejected
    // refers to the character, which is not inserted; the jump still takes place.
    EXPECT_EQ(dot.nCaret, 5);
    EXPECT_TRUE(dot.bRejected);
    EXPECT_TRUE(dot.bPostUpdate);
    EXPECT_EQ(Narrow(model.GetDisplayText()), "7___.______ MHz");
    model.Reformat();
    // The reformat also fills the empty fraction with zeros, which leaves the value at 7 MHz.
    EXPECT_EQ(Narrow(model.GetDisplayText()), "___7.000000 MHz");

    // A "." right after the ".", or over a selection, is ignored.
    for (const auto& [start, end] : {std::pair{5, 5}, std::pair{1, 3}}) {
        const CEditResult ignored = model.TypeChar(u'.', start, end);
        EXPECT_FALSE(ignored.bRejected);
        EXPECT_FALSE(ignored.bPostUpdate);
        // A caret of -1 means that the model asks for no new position.
        EXPECT_EQ(ignored.nCaret, -1);
    }

    // Backspace right after the "." only steps over it.
    const CEditResult over = model.TypeChar(CMaskModel::kBackspace, 5, 5);
    EXPECT_EQ(over.nCaret, 4);
    EXPECT_EQ(Narrow(model.GetDisplayText()), "___7.000000 MHz");

    // Backspace elsewhere empties the position before the caret without moving the rest.
    CFrequencyModel field = FieldShowing("0014.200000 MHz");
    // With the caret at 3 the 1 at position 2 is emptied. The 4 stays in its place, and since the
    // gap is skipped the value drops from 14.2 to 4.2 MHz.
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

// An editing action on the definition editor's field and what it leaves.
struct EditCase {
    const char* what;
    const char* before;
    std::function<CEditResult(CFrequencyModel&)> action;
    const char* after;  // nullptr: refused, the text as before
    std::uint32_t hz;   // the value the field then stands for
};

// Each case starts on a fresh field, so the cases do not depend on their order. A refused edit
// must leave text and value alone, so its hz is the value of the text before. An edit that is
// accepted but changes nothing repeats that text in after instead of giving nullptr.
void RunEditCases(const std::vector<EditCase>& cases) {
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        CFrequencyModel model = FieldShowing(c.before);
        const CEditResult result = c.action(model);
        EXPECT_EQ(result.bRejected, c.after == nullptr);
        EXPECT_EQ(Narrow(model.GetDisplayText()), c.after != nullptr ? c.after : c.before);
        EXPECT_EQ(model.GetValue(), c.hz);
    }
}

CEditResult Paste(CFrequencyModel& model, const char* text, int start, int end) {
    return model.Paste(U16(text), start, end);
}

TEST(FrequencyEditing, APasteIsTakenAsTypingItsCharacters) {
    const char* empty = "____.______ MHz";
    const char* shown = "__14.200000 MHz";
    // The returned action runs later, inside RunEditCases(), when the parameters here are gone, so
    // it captures them by value. The texts are string literals and outlive it.
    const auto paste = [](const char* text, int start, int end) {
        return [=](CFrequencyModel& model) { return Paste(model, text, start, end); };
    };
    // A paste is taken whole or refused whole. "12345" has one digit too many for the four
    // megahertz positions, so not even "1234" is written, while fraction digits past the sixth are
    // simply dropped: "14.20000019" gives 14.200000. A selection is emptied first: "7" over
    // positions 2 to 4 turns "__14" into "__7_". A unit is skipped only if it is the field's own,
    // so "kHz" is refused here.
    RunEditCases({
        {"digits fill the group, the dot jumps", empty, paste("14.2", 0, 0), "14__.2_____ MHz",
         14200000},
        {"blanks and the field's unit skipped", empty, paste(" 14 . 2\tMHz ", 0, 0),
         "14__.2_____ MHz", 14200000},
        {"digits alone stay in their group", empty, paste("7", 0, 0), "7___.______ MHz", 7000000},
        {"over the whole text", shown, paste("7.05", 0, 15), "7___.05____ MHz", 7050000},
        {"over the megahertz", shown, paste("7", 2, 4), "__7_.200000 MHz", 7200000},
        {"into the fraction", shown, paste("35", 5, 5), "__14.350000 MHz", 14350000},
        {"a dot right after the dot", shown, paste(".5", 5, 5), "__14.500000 MHz", 14500000},
        {"fraction digits past its end dropped", empty, paste("14.20000019", 0, 0),
         "14__.200000 MHz", 14200000},
        {"first line only", empty, paste("3.5\n99", 0, 0), "3___.5_____ MHz", 3500000},
        {"blanks only: nothing", shown, paste("  ", 0, 0), shown, 14200000},
        {"more megahertz digits than the field has", shown, paste("12345", 0, 0), nullptr,
         14200000},
        {"no room left in the megahertz", shown, paste("5", 4, 4), nullptr, 14200000},
        {"a dot with no group after it", shown, paste("1.2", 5, 5), nullptr, 14200000},
        {"two dots", empty, paste("14.2.3", 0, 0), nullptr, 0},
        {"kilohertz into a megahertz field", empty, paste("950.000 kHz", 0, 0), nullptr, 0},
        {"a thousands separator", empty, paste("1,000", 0, 0), nullptr, 0},
        {"a letter", empty, paste("14.2x", 0, 0), nullptr, 0},
        {"a sign", empty, paste("-14", 0, 0), nullptr, 0},
    });

    // Where the user's locale writes a decimal comma, the comma jumps too.
    CFrequencyModel comma(CMaskSeparators{.decimal = u','});
    comma.SetPromptChar(u'_');
    comma.SetMask(u"####\\.###### MHz");
    comma.SetMultiplier(1);
    EXPECT_FALSE(comma.Paste(u"14,2", 0, 0).bRejected);
    EXPECT_EQ(Narrow(comma.GetDisplayText()), "14__.2_____ MHz");

    // The jump asks for the reformat that right-aligns the megahertz, as a typed "." does.
    CFrequencyModel model = FieldShowing(empty);
    EXPECT_TRUE(Paste(model, "14.2", 0, 0).bPostUpdate);
    // This digit goes into the fraction without crossing the dot, so no reformat is asked for.
    EXPECT_FALSE(Paste(model, "3", 5, 5).bPostUpdate);
}

TEST(FrequencyEditing, DeletingMovesDigitsOnlyWithinTheirGroup) {
    const char* shown = "__14.200000 MHz";
    // As with the paste actions, the positions are captured by value because the actions run
    // later.
    const auto deleteKey = [](int start, int end) {
        return [=](CFrequencyModel& model) { return model.DeleteKey(start, end); };
    };
    const auto backspace = [](int start, int end) {
        return [=](CFrequencyModel& model) {
            return model.TypeChar(CMaskModel::kBackspace, start, end);
        };
    };
    const auto cut = [](int start, int end) {
        return [=](CFrequencyModel& model) { return model.Clear(start, end); };
    };
    const auto type = [](char16_t ch, int start, int end) {
        return [=](CFrequencyModel& model) { return model.TypeChar(ch, start, end); };
    };
    // The digits after a deleted one move left, but only up to the end of their group. Deleting
    // positions 3 to 5 takes the 4 and the 2: the megahertz become "__1_", the fraction "00000_".
    // Delete with the caret on the dot takes the first fraction digit, since the dot itself cannot
    // go. Backspace without a selection moves nothing, so "__14" becomes "___4", but over a
    // selection it works like Delete.
    RunEditCases({
        {"Delete on the 1", shown, deleteKey(2, 2), "__4_.200000 MHz", 4200000},
        {"Delete before the dot", shown, deleteKey(4, 4), "__14.00000_ MHz", 14000000},
        {"Delete over the dot", shown, deleteKey(3, 6), "__1_.00000_ MHz", 1000000},
        {"Delete over the whole text", shown, deleteKey(0, 15), "____.______ MHz", 0},
        {"Backspace over the dot", shown, backspace(3, 6), "__1_.00000_ MHz", 1000000},
        {"Backspace after the 1", shown, backspace(3, 3), "___4.200000 MHz", 4200000},
        {"Cut the megahertz", shown, cut(2, 4), "____.200000 MHz", 200000},
        {"Cut over the dot", shown, cut(3, 7), "__1_.0000__ MHz", 1000000},
        {"Cut nothing", shown, cut(3, 3), shown, 14200000},
        {"typing over the dot", shown, type(u'9', 2, 6), "__9_.00000_ MHz", 9000000},
    });

    // Other masks keep the generic rules: a "." there is one more fixed character.
    CMaskModel plain;
    plain.SetPromptChar(u'_');
    plain.SetMask(u"##\\.##");
    plain.SetInputText(u"1234", 0, true);
    // The text is "12.34" before this. Deleting the 1 pulls the 3 across the dot and gives
    // "23.4_", which the frequency field does not allow.
    plain.DeleteKey(0, 0);
    EXPECT_EQ(Narrow(plain.GetDisplayText()), "23.4_");
}

TEST(FrequencyTyping, ArrowsAcrossTheSeparatorAskForAReformat) {
    CFrequencyModel model = FieldShowing("__14.200000 MHz");
    using Move = CMaskModel::Move;
    // The plain edit has moved the caret; the field places it and may ask for a reformat.
    EXPECT_TRUE(model.AfterMove(Move::Right, 4, false).bPostUpdate);  // lands on 5
    EXPECT_FALSE(model.AfterMove(Move::Right, 3, false).bPostUpdate);
    // Moving left to 4 means that the caret has just left the fraction, so this is a crossing as
    // well. At 3 it was already among the megahertz digits.
    EXPECT_TRUE(model.AfterMove(Move::Left, 4, false).bPostUpdate);
    EXPECT_FALSE(model.AfterMove(Move::Left, 3, false).bPostUpdate);
    // A reformat would move the digits under the selection while it is still being extended.
    EXPECT_FALSE(model.AfterMove(Move::Right, 4, true).bPostUpdate);  // extending a selection
}

}  // namespace
}  // namespace kestrel
