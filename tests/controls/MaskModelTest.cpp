/*
 * Drives the mask model without a window: a mask string becomes a row of elements, some taking
 * input and the others fixed, and the tests check what the row shows after each call. They start
 * with the mask language and the characters each type accepts, go on to the text, range and caret
 * calls, and end with the editing actions built on the same positions. Positions count all
 * elements, fixed ones included, while input text counts only the input positions. A random run at
 * the end checks that the mask survives mixed edits.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "controls/MaskModel.h"
#include "tests/controls/MaskTestText.h"

namespace kestrel {
namespace {

using testing::Narrow;
using testing::U16;
using T = MaskElementType;

// The four separators are letters no real locale uses, so a D, G, T or S in the shown text can
// only have come from here. The prompt is set before the mask, and a fresh model shows it at each
// input position.
CMaskModel MakeModel(const std::string& mask, char16_t prompt = u'_') {
    CMaskModel model(CMaskSeparators{u'D', u'G', u'T', u'S'});
    model.SetPromptChar(prompt);
    model.SetMask(U16(mask));
    return model;
}

// The mask has 14 characters but makes 13 elements, because the backslash and the # after it join
// into one fixed #. The last backslash has nothing to escape and becomes a literal.
TEST(MaskLanguage, EachMaskCharacterMakesOneElement) {
    const CMaskModel model = MakeModel("#A?><&.,:/\\#x\\");
    const std::vector<std::pair<T, char16_t>> expected = {
        {T::Digit, u'_'},
        {T::AlphaNumeric, u'_'},
        {T::Letter, u'_'},
        {T::UpperLetter, u'_'},
        {T::LowerLetter, u'_'},
        {T::Printable, u'_'},
        {T::DecimalSeparator, u'D'},
        {T::ThousandsSeparator, u'G'},
        {T::TimeSeparator, u'T'},
        {T::DateSeparator, u'S'},
        {T::EscapedLiteral, u'#'},
        {T::Literal, u'x'},
        {T::Literal, u'\\'},  // a lone "\" at the end stands for itself
    };
    // Must hold before the loop, which indexes the expected list by the model's count.
    ASSERT_EQ(model.Count(), static_cast<int>(expected.size()));
    for (int i = 0; i < model.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(model.Element(i).m_eType, expected[i].first);
        EXPECT_EQ(model.Element(i).m_chValue, expected[i].second);
        // The six input types come first in this mask, so positions 0 to 5 take input and the rest
        // are fixed.
        EXPECT_EQ(model.IsInputPosition(i), i < 6);
    }
    EXPECT_EQ(Narrow(model.GetDisplayText()), "______DGTS#x\\");
    // Empty input positions are returned as prompts, so the input text has one character for each
    // input position even when nothing was typed.
    EXPECT_EQ(Narrow(model.GetInputText()), "______");
    EXPECT_FALSE(model.IsInputPosition(-1));
    EXPECT_FALSE(model.IsInputPosition(model.Count()));
    EXPECT_TRUE(CMaskModel().IsInputPosition(5));  // without a mask every position takes input
}

// Validity and case conversion are separate questions: ConvertCase gives refused characters back
// unchanged, and the two case types accept a letter of either case and convert it. Printable takes
// 0xE9 but neither 0x7F nor 0x100.
TEST(MaskLanguage, WhatEachInputTypeAccepts) {
    struct Case {
        T type;
        char16_t ch;
        bool valid;
        char16_t stored;
    };
    const Case cases[] = {
        {T::Digit, u'7', true, u'7'},
        {T::Digit, u'a', false, u'a'},
        {T::Digit, u'\u0663', false, u'\u0663'},  // other scripts' digits are not digits here
        {T::Digit, u'\uFF15', false, u'\uFF15'},
        {T::AlphaNumeric, u'7', true, u'7'},
        {T::AlphaNumeric, u'q', true, u'q'},
        {T::AlphaNumeric, u'-', false, u'-'},
        {T::Letter, u'Q', true, u'Q'},
        {T::Letter, u'3', false, u'3'},
        {T::Letter, u'\xD83D', false, u'\xD83D'},  // half of a character outside the BMP
        {T::UpperLetter, u'q', true, u'Q'},
        {T::LowerLetter, u'Q', true, u'q'},
        {T::Printable, u' ', true, u' '},
        {T::Printable, u'~', true, u'~'},
        {T::Printable, u'\x7F', false, u'\x7F'},
        {T::Printable, u'\xE9', true, u'\xE9'},
        {T::Printable, u'\x100', false, u'\x100'},
        {T::Literal, u'x', false, u'x'},
        {T::EscapedLiteral, u'x', false, u'x'},
        {T::DecimalSeparator, u'.', false, u'.'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.type) << " " << int(c.ch));
        const CMaskData element(c.type, u' ');
        EXPECT_EQ(element.IsValidChar(c.ch), c.valid);
        EXPECT_EQ(element.ConvertCase(c.ch), c.stored);
        // Relies on the order of the enum: the input types must stay together from Digit to
        // Printable, so a new type placed between them counts as input here.
        EXPECT_EQ(element.IsInputType(), c.type >= T::Digit && c.type <= T::Printable);
    }
}

// The number n says how many input positions keep their value before the new text starts. With
// 1234567 and n = 2, the 1 and 2 stay, 9 takes the third place and everything later is emptied,
// giving (129) ____. A negative n acts as 0, and one beyond the end changes nothing. The result is
// false once a character is refused, but the accepted ones are still stored; surplus text and
// left-out prompts do not count as refused.
TEST(MaskText, SetInputTextSpreadsOverTheInputPositions) {
    struct Case {
        const char* mask;
        const char* before;  // input text first set (prompts kept)
        const char* text;
        int n;
        bool keep;
        const char* display;
        bool result;
    };
    const Case cases[] = {
        {"(###) ####", "", "5551234", 0, true, "(555) 1234", true},
        {"(###) ####", "", "55", 0, true, "(55_) ____", true},
        {"(###) ####", "", "555123499", 0, true, "(555) 1234", true},  // the rest is ignored
        {"(###) ####", "", "5x5", 0, true, "(55_) ____", false},       // refused ones skipped
        {"(###) ####", "", "5_5", 0, true, "(5_5) ____", true},        // prompts kept
        {"(###) ####", "", "5_5", 0, false, "(55_) ____", true},       // prompts left out
        {"(###) ####", "1234567", "9", 2, true, "(129) ____", true},   // after the first n
        {"(###) ####", "1234567", "9", 99, true, "(123) 4567", true},
        {"(###) ####", "1234567", "9", -3, true, "(9__) ____", true},
        // Running out while skipping: that position keeps its value, the later ones empty.
        {"###", "123", "x", 1, true, "12_", false},
        {"###", "123", "4x", 0, true, "42_", false},
        {">>", "", "ab", 0, true, "AB", true},
        {"", "", "abc", 0, true, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mask << " <- " << c.text);
        CMaskModel model = MakeModel(c.mask);
        // Fills the model from position 0 with prompts kept, so a row can start with values for
        // the call under test to keep or replace.
        model.SetInputText(U16(c.before), 0, true);
        EXPECT_EQ(model.SetInputText(U16(c.text), c.n, c.keep), c.result);
        EXPECT_EQ(Narrow(model.GetDisplayText()), c.display);
    }
}

// A fixed run is cut only if the whole run matches the text at the same positions and an input
// position follows it within the text. In "(555)-1234" the opening parenthesis goes, but ")-"
// differs from the mask's ") " and stays whole.
TEST(MaskText, ExtractInputCutsOnlyFixedCharactersStillInPlace) {
    const CMaskModel model = MakeModel("(###) ####x");
    struct Case {
        const char* text;
        const char* input;
    };
    const Case cases[] = {
        {"(555) 1234x", "5551234x"},  // the trailing run has no input after it: it stays
        {"(555)-1234", "555)-1234"},  // runs that differ stay
        {"[555) 1234", "[5551234"},
        {"(555)", "555)"},  // shorter than the mask: no input follows ")" within it
        {"(5", "5"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Narrow(model.ExtractInput(U16(c.text))), c.input);
    }

    // A shown text set from outside keeps the literals and takes the digits.
    CMaskModel field = MakeModel("(###) ####");
    // The shown text carries its own literals, and they must not be taken as input: the display
    // comes back exactly as given.
    field.SetWindowText(u"(555) 1234");
    EXPECT_EQ(Narrow(field.GetDisplayText()), "(555) 1234");
    field.SetWindowText(u"(987) 6543");
    EXPECT_EQ(Narrow(field.GetInputText()), "9876543");
}

// The model starts as 12-34. The end of a range is exclusive, so deleting 1 to 4 removes the 2 and
// the 3, and the 4 slides over the fixed dash into position 1.
TEST(MaskText, RangeInsertAndSetChar) {
    CMaskModel model = MakeModel("##-##");
    model.SetInputText(u"1234", 0, true);
    EXPECT_EQ(model.DeleteRange(1, 4), 2);  // positions 1 and 3
    EXPECT_EQ(Narrow(model.GetDisplayText()), "14-__");
    EXPECT_EQ(model.DeleteRange(2, 3), 0);
    // InsertAt returns the position where the character landed, which may lie beyond the one asked
    // for, or -1 if it could not be placed.
    EXPECT_EQ(model.InsertAt(2, u'9'), 3);  // before the first input position from 2
    EXPECT_EQ(Narrow(model.GetDisplayText()), "14-9_");
    EXPECT_EQ(model.InsertAt(5, u'9'), -1);  // no input position from there
    EXPECT_EQ(model.InsertAt(0, u'x'), -1);
    EXPECT_EQ(Narrow(model.GetDisplayText()), "14-9_");
    EXPECT_EQ(model.SetCharAt(4, u'7'), 4);
    EXPECT_EQ(model.SetCharAt(4, u'_'), 4);  // the prompt empties a position
    EXPECT_EQ(model.SetCharAt(4, u'x'), -1);
    // Success here does not mean a change: a fixed position answers with its own index, while a
    // refused character or a position outside the mask gives -1.
    EXPECT_EQ(model.SetCharAt(2, u'x'), 2);  // not an input position: nothing changes
    EXPECT_EQ(model.SetCharAt(-1, u'5'), -1);
    EXPECT_EQ(Narrow(model.GetDisplayText()), "14-9_");

    // An insertion that would push a letter onto a digit position is refused and undone.
    CMaskModel mixed = MakeModel("?#");
    mixed.SetInputText(u"a", 0, true);
    // Position 0 accepts b, but the a it displaces would land on the digit position, so the whole
    // insertion fails and the text stays as it was.
    EXPECT_EQ(mixed.InsertAt(0, u'b'), -1);
    EXPECT_EQ(Narrow(mixed.GetDisplayText()), "a_");
}

// The text shown is "(1_) _", with input positions 1, 2 and 5. NextInputPosition looks for any
// input position, NextPromptPosition for an empty one. CaretPosition pulls back to just behind the
// last input position before a literal, so 4 gives 3, but before the first input it moves forward
// to 1. Positions at or past the end come back unchanged.
TEST(MaskText, CaretPositions) {
    CMaskModel model = MakeModel("(##) #");
    model.SetInputText(u"1", 0, true);
    struct Case {
        int position;
        int next;
        int prompt;
        int caret;
    };
    const Case cases[] = {
        {-5, 1, 2, 1}, {0, 1, 2, 1}, {1, 1, 2, 1}, {3, 5, 5, 3},
        {4, 5, 5, 3},  {5, 5, 5, 5}, {6, 6, 6, 6}, {9, 9, 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(model.NextInputPosition(c.position), c.next);
        EXPECT_EQ(model.NextPromptPosition(c.position), c.prompt);
        EXPECT_EQ(model.CaretPosition(c.position), c.caret);
    }
    // A mask with no input position answers with its length, 2, and not with -1.
    EXPECT_EQ(MakeModel("ab").NextInputPosition(0), 2);
}

// A new prompt replaces the old one at empty positions and leaves typed characters alone. Control
// characters and half a surrogate pair are refused, and the prompt in use then stays. A mask
// without input positions counts as empty.
TEST(MaskText, PromptCharacterAndEmptiness) {
    CMaskModel model = MakeModel("#-#");
    EXPECT_TRUE(model.IsEmpty());
    model.SetInputText(u"5", 0, true);
    EXPECT_FALSE(model.IsEmpty());
    EXPECT_TRUE(model.SetPromptChar(u'*'));
    EXPECT_EQ(Narrow(model.GetDisplayText()), "5-*");
    for (const char16_t refused : {u'\0', u'\r', u'\n', u'\x7F', u'\xDC00'}) {
        EXPECT_FALSE(model.SetPromptChar(refused));
    }
    EXPECT_EQ(model.GetPromptChar(), u'*');
    EXPECT_EQ(Narrow(model.GetDisplayText()), "5-*");
    EXPECT_TRUE(MakeModel("xyz").IsEmpty());
}

// The editing actions, each from a given text and selection.
enum class Action { Type, Backspace, Delete, Clear, Paste };

// One row of the actions table. The input is spread over the mask first, then the action runs on
// the selection from start up to but not including end; equal values mean a plain caret. A caret
// of -1 means the result names no new position.
struct ActionCase {
    const char* name;
    const char* mask;
    const char* input;
    bool insert;
    int start;
    int end;
    Action action;
    const char* arg;  // the character typed or the text pasted
    const char* display;
    int caret;
    bool rejected;
};

// Turns a row into the matching model call. Only Type and Paste read arg, and Type takes just its
// first character.
CEditResult RunAction(CMaskModel& model, const ActionCase& c) {
    switch (c.action) {
        case Action::Type:
            return model.TypeChar(static_cast<char16_t>(c.arg[0]), c.start, c.end);
        case Action::Backspace:
            return model.TypeChar(CMaskModel::kBackspace, c.start, c.end);
        case Action::Delete:
            return model.DeleteKey(c.start, c.end);
        case Action::Clear:
            return model.Clear(c.start, c.end);
        case Action::Paste:
            return model.Paste(U16(c.arg), c.start, c.end);
    }
    // Reached only for a value outside the enum, since each action returns from its own case.
    return {};
}

// Rejection and change are independent: typing x over a selection is rejected, yet the selected
// digits are gone. Paste, in contrast, skips what does not fit without reporting a rejection.
TEST(MaskEditing, ActionsTable) {
    // Ten positions: digits at 1 to 3 and 6 to 9, fixed characters at 0, 4 and 5. A caret of 10 is
    // behind the last digit.
    const char* phone = "(###) ####";
    // Typing over a selection inserts even in overwrite mode: removing 1 and 2 from 1234567 leaves
    // 34567, and the 9 goes in front, giving (934) 567_. Typing on a fixed position is rejected
    // and only moves the caret to the next input. Backspace and Delete pass over fixed characters
    // instead: from 6, Backspace removes the digit at 3, and from 4, Delete removes the one at 6.
    const ActionCase cases[] = {
        {"typed on the parenthesis", phone, "", true, 0, 0, Action::Type, "5", "(___) ____", 1,
         true},
        {"typed on a digit position", phone, "", true, 1, 1, Action::Type, "5", "(5__) ____", 2,
         false},
        {"next position skips literals", phone, "12", true, 3, 3, Action::Type, "3", "(123) ____",
         6, false},
        {"letter into a digit", phone, "12", true, 2, 2, Action::Type, "x", "(12_) ____", 2, true},
        {"insert shifts right, last lost", phone, "1234567", true, 1, 1, Action::Type, "9",
         "(912) 3456", 2, false},
        {"overwrite", phone, "1234567", false, 1, 1, Action::Type, "9", "(923) 4567", 2, false},
        {"typed at the end", phone, "1234567", true, 10, 10, Action::Type, "9", "(123) 4567", 10,
         true},
        {"typed over a selection", phone, "1234567", false, 1, 3, Action::Type, "9", "(934) 567_",
         2, false},
        {"refused over a selection keeps it removed", phone, "1234567", true, 1, 3, Action::Type,
         "x", "(345) 67__", 1, true},
        {"selection of literals only", phone, "1234567", true, 4, 6, Action::Type, "9",
         "(123) 4567", 6, true},
        {"backspace at 0", phone, "1234567", true, 0, 0, Action::Backspace, "", "(123) 4567", -1,
         false},
        {"backspace after a digit", phone, "1234567", true, 3, 3, Action::Backspace, "",
         "(134) 567_", 2, false},
        {"backspace over literals", phone, "1234567", true, 6, 6, Action::Backspace, "",
         "(124) 567_", 3, false},
        {"backspace of literals slides left", phone, "1234567", true, 4, 6, Action::Backspace, "",
         "(124) 567_", 3, false},
        {"delete on a literal", phone, "1234567", true, 4, 4, Action::Delete, "", "(123) 567_", 6,
         false},
        {"delete at the end", phone, "1234567", true, 10, 10, Action::Delete, "", "(123) 4567", 10,
         false},
        {"delete of literals slides right", phone, "1234567", true, 4, 6, Action::Delete, "",
         "(123) 567_", 6, false},
        {"delete of a selection", phone, "1234567", true, 2, 8, Action::Delete, "", "(167) ____", 2,
         false},
        {"cut leaves prompts at the end", phone, "1234567", true, 1, 4, Action::Clear, "",
         "(456) 7___", 1, false},
        {"paste spreads from the first input", phone, "", true, 1, 1, Action::Paste, "5551234",
         "(555) 1234", 10, false},
        {"paste skips refused characters", phone, "12", true, 3, 3, Action::Paste, "a9-8",
         "(129) 8___", 7, false},
        {"paste stops at a line break", phone, "", true, 1, 1, Action::Paste, "12\n34",
         "(12_) ____", 3, false},
        {"upper-case position", ">>>", "", true, 0, 0, Action::Type, "q", "Q__", 1, false},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMaskModel model = MakeModel(c.mask);
        model.SetInsertMode(c.insert);
        model.SetInputText(U16(c.input), 0, true);
        const CEditResult result = RunAction(model, c);
        EXPECT_TRUE(result.bHandled);
        EXPECT_EQ(Narrow(model.GetDisplayText()), c.display);
        EXPECT_EQ(result.nCaret, c.caret);
        EXPECT_EQ(result.bRejected, c.rejected);
    }
}

// An unhandled result leaves the key to the plain edit. After a move, the caret that edit chose is
// corrected: in #-#, Right arriving at 1 goes on to 2, while Left may rest at 1, just behind the
// first digit. With the last argument true, no correction is given.
TEST(MaskEditing, ControlCharactersAndMovesGoToThePlainEdit) {
    CMaskModel model = MakeModel("#-#");
    EXPECT_FALSE(model.TypeChar(u'\t', 0, 0).bHandled);
    EXPECT_EQ(model.AfterMove(CMaskModel::Move::Right, 1, false).nCaret, 2);
    EXPECT_EQ(model.AfterMove(CMaskModel::Move::Left, 1, false).nCaret, 1);
    EXPECT_EQ(model.AfterMove(CMaskModel::Move::Home, 0, false).nCaret, 0);
    EXPECT_EQ(model.AfterMove(CMaskModel::Move::Right, 1, true).nCaret, -1);

    model.SetAutoTab(true);
    model.SetInsertMode(false);
    model.TypeChar(u'1', 0, 0);
    // Fills the last input position, so with auto-tab on the result asks for the next control and
    // names no caret.
    const CEditResult last = model.TypeChar(u'2', 2, 2);
    EXPECT_TRUE(last.bFocusNext);
    EXPECT_EQ(last.nCaret, -1);
}

// Thousands of random keys, pastes and cuts: fixed characters never change and every input
// position holds the prompt or a character it accepts.
TEST(MaskEditing, RandomActionsKeepTheMask) {
    // The seed is fixed and the standard defines this generator's sequence, so a failing step
    // comes up again on the next run.
    std::mt19937 random(20261217);
    const char* masks[] = {"(###) ###-####", "####\\.###### MHz", "A?><&-##/##:##.##,#", "#"};
    // The last visible character is a surrogate pair, but units are picked one by one, so its
    // halves also arrive alone. The tab covers a key the model leaves unhandled.
    const std::u16string alphabet = u"0123456789abcXYZ _-.()/:\\\xE9\x100\xD83D\xDE00\t";
    for (const char* mask : masks) {
        SCOPED_TRACE(mask);
        CMaskModel model = MakeModel(mask);
        // Taken before any edit, as the reference for the fixed characters.
        const std::u16string fresh = model.GetDisplayText();
        const int count = model.Count();
        // Gives 0 to n - 1. n must be above zero, as the remainder by zero is undefined; the
        // callers here all pass positive counts.
        const auto pick = [&](int n) {
            return static_cast<int>(random() % static_cast<unsigned>(n));
        };
        for (int step = 0; step < 5000; ++step) {
            // The extra one lets the caret stand behind the last element.
            int start = pick(count + 1);
            // About two steps in three use a plain caret; the others draw a second end, swapped
            // below if needed so that start is not above end.
            int end = pick(3) == 0 ? pick(count + 1) : start;
            if (end < start) {
                std::swap(start, end);
            }
            const char16_t ch =
                alphabet[static_cast<std::size_t>(pick(static_cast<int>(alphabet.size())))];
            // Three of the seven outcomes type a character, so the mask tends to fill up between
            // deletions; 6 falls to the default and pastes 0 to 11 units.
            switch (pick(7)) {
                case 0:
                case 1:
                case 2:
                    model.TypeChar(ch, start, end);
                    break;
                case 3:
                    model.TypeChar(CMaskModel::kBackspace, start, end);
                    break;
                case 4:
                    model.DeleteKey(start, end);
                    break;
                case 5:
                    model.Clear(start, end);
                    break;
                default: {
                    std::u16string pasted;
                    for (int k = pick(12); k > 0; --k) {
                        pasted += alphabet[static_cast<std::size_t>(
                            pick(static_cast<int>(alphabet.size())))];
                    }
                    model.Paste(pasted, start, end);
                    break;
                }
            }
            if (pick(50) == 0) {
                model.SetInsertMode(!model.GetInsertMode());
            }
            const std::u16string shown = model.GetDisplayText();
            // Guards the indexing below and shows that no edit makes the text longer or shorter.
            ASSERT_EQ(shown.size(), fresh.size());
            for (int i = 0; i < count; ++i) {
                const CMaskData& element = model.Element(i);
                if (element.IsInputType()) {
                    // The prompt needs its own test, since an underscore is not valid at a digit
                    // position.
                    ASSERT_TRUE(element.m_chValue == model.GetPromptChar() ||
                                element.IsValidChar(element.m_chValue))
                        << "step " << step << " position " << i;
                } else {
                    ASSERT_EQ(shown[static_cast<std::size_t>(i)],
                              fresh[static_cast<std::size_t>(i)])
                        << "step " << step;
                }
            }
        }
    }
}

}  // namespace
}  // namespace kestrel
