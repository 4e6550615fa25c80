/*
 * Turns a mask string into a list of elements and carries out the edits of a masked field on it.
 * Inserting, deleting and pasting don't shift elements: they build a new string of input
 * characters and hand it to SetInputText, which deals it out over the input positions again. The
 * key and paste handlers call these edits and then describe the outcome in a CEditResult, with a
 * caret found by the position searches. The prompt character doubles as the mark of an empty
 * position, so it takes part in nearly every step.
 */
#include "controls/MaskModel.h"

#include <algorithm>

namespace kestrel {

namespace {

MaskElementType TypeOfMaskChar(char16_t ch) {
    switch (ch) {
        case u'#':
            return MaskElementType::Digit;
        case u'A':
            return MaskElementType::AlphaNumeric;
        case u'?':
            return MaskElementType::Letter;
        case u'>':
            return MaskElementType::UpperLetter;
        case u'<':
            return MaskElementType::LowerLetter;
        case u'&':
            return MaskElementType::Printable;
        case u'.':
            return MaskElementType::DecimalSeparator;
        case u',':
            return MaskElementType::ThousandsSeparator;
        case u':':
            return MaskElementType::TimeSeparator;
        case u'/':
            return MaskElementType::DateSeparator;
        default:
            return MaskElementType::Literal;
    }
}

}  // namespace

// Rebuilds the list from nothing, so text already entered is lost. Separator and prompt characters
// are copied into the elements as they are at this call.
void CMaskModel::SetMask(std::u16string_view mask) {
    m_elements.clear();
    for (std::size_t i = 0; i < mask.size(); ++i) {
        const char16_t ch = mask[i];
        // The escaped character is consumed here, so the mask \# gives one fixed "#" and no digit
        // position. A backslash at the very end fails the size test and falls through to Literal.
        if (ch == u'\\' && i + 1 < mask.size()) {
            m_elements.emplace_back(MaskElementType::EscapedLiteral, mask[++i]);
            continue;
        }
        const MaskElementType type = TypeOfMaskChar(ch);
        char16_t value = ch;
        switch (type) {
            case MaskElementType::DecimalSeparator:
                value = m_separators.decimal;
                break;
            case MaskElementType::ThousandsSeparator:
                value = m_separators.thousands;
                break;
            case MaskElementType::TimeSeparator:
                value = m_separators.time;
                break;
            case MaskElementType::DateSeparator:
                value = m_separators.date;
                break;
            case MaskElementType::Literal:
                break;
            default:
                value = m_chPrompt;
                break;
        }
        m_elements.emplace_back(type, value);
    }
}

std::u16string CMaskModel::GetInputText() const {
    std::u16string text;
    for (const CMaskData& element : m_elements) {
        if (element.IsInputType()) {
            text += element.m_chValue;
        }
    }
    return text;
}

std::u16string CMaskModel::GetDisplayText() const {
    std::u16string text;
    text.reserve(m_elements.size());
    for (const CMaskData& element : m_elements) {
        text += element.m_chValue;
    }
    return text;
}

bool CMaskModel::SetInputText(std::u16string_view text, int n, bool keepPrompts) {
    const std::u16string input = GetInputText();
    // The kept part is copied before the loop below overwrites the elements it came from. Clamping
    // lets n be negative or larger than the input text.
    std::u16string work =
        input.substr(0, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(input.size()))));
    for (const char16_t ch : text) {
        if (keepPrompts || ch != m_chPrompt) {
            work += ch;
        }
    }

    bool result = true;
    bool exhausted = false;
    std::size_t read = 0;
    for (CMaskData& element : m_elements) {
        if (!element.IsInputType()) {
            continue;
        }
        if (exhausted || read >= work.size()) {
            element.m_chValue = m_chPrompt;
            continue;
        }
        while (read < work.size()) {
            const char16_t ch = work[read++];
            // The prompt passes at any input position, which is how a hole in the middle survives
            // a rewrite. A refused character is used up and the next one is tried at the same
            // position: with mask ## and text a1, the first digit becomes 1, the second gets the
            // prompt and the result is false. Characters left after the last input position are
            // never read and don't make the result false.
            if (ch == m_chPrompt || element.IsValidChar(ch)) {
                element.m_chValue = element.ConvertCase(ch);
                break;
            }
            result = false;
            if (read >= work.size()) {
                exhausted = true;  // this position keeps its value, later ones get the prompt
            }
        }
    }
    return result;
}

void CMaskModel::SetWindowText(std::u16string_view text) {
    SetInputText(ExtractInput(text), 0, true);
}

bool CMaskModel::SetPromptChar(char16_t prompt) {
    const bool refused = prompt == 0 || prompt == u'\r' || prompt == u'\n' || prompt == 0x7F ||
                         (prompt >= 0xD800 && prompt <= 0xDFFF);
    if (refused) {
        return false;
    }
    // Runs before m_chPrompt changes, because the old prompt is what identifies the empty
    // positions.
    for (CMaskData& element : m_elements) {
        if (element.IsInputType() && element.m_chValue == m_chPrompt) {
            element.m_chValue = prompt;
        }
    }
    m_chPrompt = prompt;
    return true;
}

bool CMaskModel::IsEmpty() const {
    // Emptiness is judged by comparison alone, so a space typed while the prompt is a space counts
    // as empty. A mask without input positions, or no mask, is empty too.
    return std::all_of(m_elements.begin(), m_elements.end(), [this](const CMaskData& element) {
        return !element.IsInputType() || element.m_chValue == m_chPrompt;
    });
}

bool CMaskModel::IsInputPosition(int position) const {
    if (!HasMask()) {
        return true;
    }
    // The range tests come first because Element does not check its index.
    return position >= 0 && position < Count() && Element(position).IsInputType();
}

int CMaskModel::DeleteRange(int start, int end) {
    std::u16string work;
    int removed = 0;
    std::size_t groupEnd = 0;  // where the current group's characters end in work
    for (int i = 0; i < Count(); ++i) {
        if (SeparatesGroups(i)) {
            // groupEnd counts the input positions passed so far, so padding work to that length
            // keeps later groups in place. In a plain mask SetInputText fills the freed end
            // instead: ##-## showing 12-34 with position 1 deleted gives work 134 and shows 13-4
            // and a prompt.
            work.resize(groupEnd, m_chPrompt);  // the group's freed positions at its end
            continue;
        }
        if (!Element(i).IsInputType()) {
            continue;
        }
        ++groupEnd;
        if (i >= start && i < end) {
            ++removed;
        } else {
            work += Element(i).m_chValue;
        }
    }
    SetInputText(work, 0, true);
    return removed;
}

int CMaskModel::InsertAt(int pos, char16_t ch) {
    // Kept for undoing, since SetInputText has already changed elements by the time it reports a
    // refusal.
    const std::u16string old = GetInputText();
    std::u16string work;
    int placed = -1;
    bool overfull = false;  // the group that took ch has one character too many
    for (int i = 0; i < Count(); ++i) {
        if (SeparatesGroups(i)) {
            if (overfull) {
                // Without this the surplus character would push every later group one position
                // right. The last group needs no such step, because SetInputText stops at the last
                // input position: ### holding 123 with 9 inserted at 1 gives work 1923 and stores
                // 192.
                work.pop_back();  // its last character falls off
                overfull = false;
            }
            continue;
        }
        if (!Element(i).IsInputType()) {
            continue;
        }
        if (placed < 0 && i >= pos) {
            placed = i;
            work += ch;
            overfull = true;
        }
        work += Element(i).m_chValue;
    }
    if (!SetInputText(work, 0, true)) {
        SetInputText(old, 0, true);
        return -1;
    }
    return placed;
}

int CMaskModel::SetCharAt(int pos, char16_t ch) {
    if (pos < 0 || pos >= Count() || !Element(pos).IsInputType()) {
        return pos;
    }
    CMaskData& element = m_elements[static_cast<std::size_t>(pos)];
    // The prompt is let through for any input type, so storing it empties the position.
    if (ch != m_chPrompt && !element.IsValidChar(ch)) {
        return -1;
    }
    element.m_chValue = element.ConvertCase(ch);
    return pos;
}

int CMaskModel::NextInputPosition(int position) const {
    return FirstInputFrom(position, false);
}

int CMaskModel::NextPromptPosition(int position) const {
    return FirstInputFrom(position, true);
}

int CMaskModel::FirstInputFrom(int position, bool empty) const {
    const int from = std::max(position, 0);
    if (from >= Count()) {
        // A position at or past the end comes back unchanged, while a search that finds nothing
        // gives Count().
        return from;
    }
    for (int i = from; i < Count(); ++i) {
        if (Element(i).IsInputType() && (!empty || Element(i).m_chValue == m_chPrompt)) {
            return i;
        }
    }
    return Count();
}

int CMaskModel::CaretPosition(int position) const {
    const int p = std::max(position, 0);
    if (p >= Count() || Element(p).IsInputType()) {
        return p;
    }
    // For the mask (##) # a caret asked for at 4 lands at 3, just after the second digit. At 0
    // there is no input position before it, so the search goes forward to 1.
    for (int i = p - 1; i >= 0; --i) {
        if (Element(i).IsInputType()) {
            return i + 1;
        }
    }
    return NextInputPosition(position);
}

std::u16string CMaskModel::ExtractInput(std::u16string_view text) const {
    std::u16string result(text);
    const int length = static_cast<int>(text.size());
    int cut = 0;
    int runStart = -1;
    // Stopping at the shorter of mask and text keeps the comparison of a run inside result. A run
    // is compared only when the next input position is reached, so fixed characters after the last
    // one stay in the result.
    for (int i = 0; i < Count() && i < length; ++i) {
        if (!Element(i).IsInputType()) {
            if (runStart < 0) {
                runStart = i;
            }
            continue;
        }
        if (runStart < 0) {
            continue;
        }
        // Indices in result lag behind mask positions by the characters already cut. With mask
        // (##) # and text (12) 3, the first run is erased at 0, the second starts at 3 - 1 = 2,
        // and 123 remains. A run that differs in any character is left whole.
        const auto from = static_cast<std::size_t>(runStart - cut);
        const auto runLength = static_cast<std::size_t>(i - runStart);
        bool same = true;
        for (std::size_t k = 0; k < runLength && same; ++k) {
            same = result[from + k] == Element(runStart + static_cast<int>(k)).m_chValue;
        }
        if (same) {
            result.erase(from, runLength);
            cut += static_cast<int>(runLength);
        }
        runStart = -1;
    }
    return result;
}

CEditResult CMaskModel::RedisplayAt(int position) const {
    CEditResult result;
    result.bRedisplay = true;
    const int next = NextInputPosition(position);
    // With auto-tab and no input position left, nCaret stays -1 and the focus moves on instead.
    if (m_bAutoTab && next == Count()) {
        result.bFocusNext = true;
    } else {
        result.nCaret = next;
    }
    return result;
}

CEditResult CMaskModel::TypeChar(char16_t ch, int start, int end) {
    // Must precede the control character test, as Backspace is itself below 0x20.
    if (ch == kBackspace) {
        return Backspace(start, end);
    }
    if (ch < 0x20) {
        return CEditResult{.bHandled = false};
    }
    return TypePrintable(ch, start, end);
}

CEditResult CMaskModel::TypePrintable(char16_t ch, int start, int end) {
    const auto refusedHere = [&](int position) {
        CEditResult result = RedisplayAt(position);
        // Nothing has changed on this path, so only the caret moves, to the next input position.
        result.bRedisplay = false;
        result.bRejected = true;
        return result;
    };
    const auto placed = [&](int position) {
        if (position < 0) {
            // The text is shown again even on a refusal, because a selection may already have been
            // deleted.
            CEditResult result = RedisplayAt(start);
            result.bRejected = true;
            return result;
        }
        return RedisplayAt(position + 1);
    };

    if (start == end) {
        if (!IsInputPosition(start)) {
            return refusedHere(start);
        }
        return placed(m_bInsertMode ? InsertAt(start, ch) : SetCharAt(start, ch));
    }
    if (DeleteRange(start, end) == 0) {
        return refusedHere(start);
    }
    // Inserts even in overtype mode, since the deletion has already pulled later characters left.
    // In ### showing 123, typing 9 over the 1 gives 23 and then 923; overwriting would lose the 2.
    return placed(InsertAt(start, ch));
}

CEditResult CMaskModel::Backspace(int start, int end) {
    if (start == end) {
        // Steps left over fixed characters until an input position is hit. In ##-# showing 12-3,
        // Backspace at 3 passes the hyphen and removes the 2.
        for (int from = start - 1; from >= 0; --from) {
            if (DeleteRange(from, from + 1) > 0) {
                return RedisplayAt(from);
            }
        }
        return {};
    }
    if (DeleteRange(start, end) > 0) {
        return RedisplayAt(start);
    }
    // The selection held only fixed characters, so a window of the same width slides left until it
    // covers an input position.
    for (int from = start - 1, to = end - 1; from >= 0; --from, --to) {
        if (DeleteRange(from, to) > 0) {
            return RedisplayAt(from);
        }
    }
    return {};
}

CEditResult CMaskModel::DeleteKey(int start, int end) {
    if (start == end && start >= Count()) {
        return RedisplayAt(start);
    }
    // A bare caret acts as a selection of one position. The window slides right past fixed
    // characters, the mirror image of Backspace, and stops when it would pass the end.
    const int width = std::max(end - start, 1);
    for (int from = start; from + width <= Count(); ++from) {
        if (DeleteRange(from, from + width) > 0) {
            return RedisplayAt(from);
        }
    }
    return {};
}

CEditResult CMaskModel::Clear(int start, int end) {
    DeleteRange(start, end);
    return RedisplayAt(start);
}

CEditResult CMaskModel::Paste(std::u16string_view pasted, int start, int end) {
    // A single-line field takes the pasted text up to its first line break.
    const std::u16string_view line = pasted.substr(0, pasted.find_first_of(u"\r\n"));
    const std::u16string shown = GetDisplayText();
    const auto from = static_cast<std::size_t>(std::clamp(start, 0, Count()));
    const auto to = static_cast<std::size_t>(std::clamp(end, start, Count()));
    std::u16string text = shown.substr(0, from);
    text += line;
    text += shown.substr(to);
    // Prompts are dropped here, so pasted text can fill empty positions. With ##-## showing only
    // 12, pasting 34 at 3 spreads 12-34: the hyphen is refused by the third digit position, which
    // then takes 3. The false result this gives is expected and ignored.
    SetInputText(text, 0, false);
    CEditResult result;
    result.bRedisplay = true;
    result.nCaret = NextPromptPosition(start);
    return result;
}

CEditResult CMaskModel::AfterMove(Move move, int selectionStart, bool shift) {
    if (shift) {
        return {};
    }
    if (move == Move::Left || move == Move::Up) {
        return CEditResult{.nCaret = CaretPosition(selectionStart)};
    }
    // Borrowed for its caret and auto-tab choice; the text itself has not changed, so the
    // redisplay is switched off.
    CEditResult result = RedisplayAt(selectionStart);
    result.bRedisplay = false;
    return result;
}

}  // namespace kestrel
