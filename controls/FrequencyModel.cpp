/*
 * Turns typed and pasted characters into a masked number and that number into Hz. Keys enter
 * through TypeChar and pastes through Paste, which tries them on a copy of the model first.
 * GetValue and Reformat both rest on ReformattedInput, so the value read and the text shown after
 * a reformat agree. The shown digits, taken without their ".", count units of m_nMultiplier Hz.
 */
#include "controls/FrequencyModel.h"

#include <algorithm>
#include <limits>

namespace kestrel {

namespace {

constexpr char16_t kGroupSeparator = u'.';

// Includes the no-break space and the narrow no-break space, which formatted numbers often carry
// between digit groups or before a unit.
bool IsBlank(char16_t ch) {
    return ch == u' ' || ch == u'\t' || ch == u'\u00A0' || ch == u'\u202F';
}

// Leading blanks, then digits up to the first other character, saturating; no digits is 0.
std::uint64_t ParseSaturated(std::u16string_view text, std::uint64_t limit) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) {
        ++i;
    }
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // The cap on every digit keeps value at limit + 1 or below, and limit + 1 tells the caller
        // that the number was too large. The multiplication cannot overflow as long as limit stays
        // clearly below a tenth of the 64-bit range.
        value = std::min(value * 10 + static_cast<std::uint64_t>(text[i] - u'0'), limit + 1);
    }
    return std::min(value, limit + 1);
}

// The width is a minimum: 7 with width 4 gives "0007", while 12345 with width 4 stays "12345". The
// loop runs once even for 0, which gives "0" and not an empty text.
std::u16string DigitsOf(std::uint64_t value, std::size_t width) {
    std::u16string digits;
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value != 0);
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), u'0');
    }
    return digits;
}

std::u16string WithoutChar(std::u16string_view text, char16_t drop) {
    std::u16string kept;
    for (const char16_t ch : text) {
        if (ch != drop) {
            kept += ch;
        }
    }
    return kept;
}

}  // namespace

CFrequencyModel::CFrequencyModel(const CMaskSeparators& separators) : CMaskModel(separators) {
    SetInsertMode(false);  // typed digits overwrite
}

void CFrequencyModel::SetValue(std::uint32_t hz) {
    // Ten digits hold even the largest 32-bit value. The division drops what is below one unit:
    // with multiplier 10, 14074005 Hz becomes "0001407400", which stands for 14074000 Hz.
    SetInputText(DigitsOf(hz / m_nMultiplier, 10), 0, true);
}

std::u16string CFrequencyModel::ReformattedInput() const {
    std::u16string work = GetInputText();
    const std::u16string shown = GetDisplayText();
    const char16_t prompt = GetPromptChar();

    // The group before the first ".": its digits right-aligned, leading zeros added.
    const std::size_t dot = shown.find(kGroupSeparator);
    // The input text has no literals, so dot is also the length of the first group there, provided
    // the mask has no literal before the ".". With prompt "_", "14__.074___" has the input
    // "14__074___"; its group "14" becomes "0014". A group without empty positions is already
    // aligned and is skipped.
    if (dot != std::u16string::npos && dot > 0 && dot <= work.size() &&
        shown.substr(0, dot).find(prompt) != std::u16string::npos) {
        const std::u16string group = WithoutChar(WithoutChar(work.substr(0, dot), prompt), u' ');
        const std::uint64_t number =
            ParseSaturated(group, std::numeric_limits<std::uint64_t>::max() / 20);
        const std::u16string digits = DigitsOf(number, dot);
        work.replace(0, dot, digits.substr(digits.size() - dot));
    }
    // Has to follow the alignment, which recognises empty positions by their prompts; padding
    // first would turn "14__" into 1400. The example is now "0014074000".
    std::replace(work.begin(), work.end(), prompt, m_chPad);

    // Never more than the largest value the field can stand for.
    const std::uint64_t limit = kMaxValue / m_nMultiplier;
    const bool allDigits =
        std::all_of(work.begin(), work.end(), [](char16_t ch) { return ch >= u'0' && ch <= u'9'; });
    // With multiplier 1, "9999999999" becomes "4294967295". A number above limit has at least as
    // many digits as limit, so the text keeps its length.
    if (allDigits && !work.empty() && ParseSaturated(work, limit) > limit) {
        work = DigitsOf(limit, work.size());
    }

    // Blanks zeros up to the first other character, even beyond the first group, so the example
    // ends as "__14074000" and a zero value as prompts alone. Reformatting that result again gives
    // the same text.
    for (char16_t& ch : work) {
        if (ch != u'0') {
            break;
        }
        ch = prompt;
    }
    return work;
}

std::uint32_t CFrequencyModel::GetValue() const {
    const std::u16string digits = WithoutChar(ReformattedInput(), GetPromptChar());
    // ParseSaturated returns at most 2^32 here, and that times a 32-bit multiplier still fits in
    // 64 bits, so the cap below sees the true product.
    const std::uint64_t value = ParseSaturated(digits, kMaxValue) * m_nMultiplier;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, kMaxValue));
}

bool CFrequencyModel::Reformat() {
    const std::u16string work = ReformattedInput();
    if (work == GetInputText()) {
        return false;
    }
    SetInputText(work, 0, true);
    return true;
}

// Brings the text into shape instead of refusing it, so validation succeeds whatever the field
// holds.
bool CFrequencyModel::ValidateInput() {
    Reformat();
    return true;
}

CEditResult CFrequencyModel::TypeChar(char16_t ch, int start, int end) {
    if (!HasMask()) {
        return CMaskModel::TypeChar(ch, start, end);
    }
    const std::u16string shown = GetDisplayText();
    // Gives a null character when nothing stands left of the caret, so the comparisons with "."
    // simply fail there.
    const auto before = [&](int caret) {
        return caret > 0 && caret <= static_cast<int>(shown.size()) ? shown[caret - 1] : u'\0';
    };

    if (ch == u' ') {
        ch = GetPromptChar();  // a blank empties a position
    }
    // Without a selection, the position before the caret is emptied and the digits after it stay
    // where they are. Backspace over a selection goes to the base class.
    if (ch == kBackspace && start == end && start > 0) {
        CEditResult result;
        result.nCaret = start - 1;
        if (before(start) == kGroupSeparator) {
            return result;  // steps over the "." and deletes nothing
        }
        std::u16string text = shown;
        if (start <= static_cast<int>(text.size())) {
            text[start - 1] = GetPromptChar();
        }
        if (text != shown) {
            SetWindowText(text);
            result.bRedisplay = true;
        }
        return result;
    }
    if (ch == kGroupSeparator) {
        if (start != end || before(start) == kGroupSeparator) {
            return {};  // ignored
        }
        const std::size_t dot = shown.find(kGroupSeparator, static_cast<std::size_t>(start));
        if (dot != std::u16string::npos) {
            // Jump into the next group; the "." itself is then refused there.
            const int caret = static_cast<int>(dot) + 1;
            CEditResult result = CMaskModel::TypeChar(ch, caret, caret);
            result.bPostUpdate = true;
            // The base class's own caret or focus change wins; the position after the "." is used
            // only when it gives neither.
            if (result.nCaret < 0 && !result.bFocusNext) {
                result.nCaret = caret;
            }
            return result;
        }
    }
    return CMaskModel::TypeChar(ch, start, end);
}

// A "." counts only as a fixed part of the mask. The position must lie within the mask, so callers
// check it against Count() first.
bool CFrequencyModel::SeparatesGroups(int position) const {
    const CMaskData& element = Element(position);
    return !element.IsInputType() && element.m_chValue == kGroupSeparator;
}

std::u16string CFrequencyModel::Unit() const {
    // Stays -1 when the mask has no input position; the whole mask is then read as the unit.
    int last = -1;
    for (int i = 0; i < Count(); ++i) {
        if (Element(i).IsInputType()) {
            last = i;
        }
    }
    std::u16string unit;
    for (int i = last + 1; i < Count(); ++i) {
        if (!IsBlank(Element(i).m_chValue)) {
            unit += Element(i).m_chValue;
        }
    }
    return unit;
}

std::optional<std::u16string> CFrequencyModel::PastedKeys(std::u16string_view pasted) const {
    // Only the first line of a paste counts, so a trailing line break does no harm.
    const std::u16string_view line = pasted.substr(0, pasted.find_first_of(u"\r\n"));
    std::u16string text;
    for (const char16_t ch : line) {
        if (!IsBlank(ch)) {
            text += ch;
        }
    }
    for (const std::u16string_view unit :
         {std::u16string_view(u"MHz"), std::u16string_view(u"kHz")}) {
        if (text.ends_with(unit)) {
            // The number is not converted: "14074 kHz" pasted into a MHz field is refused.
            if (Unit() != unit) {
                return std::nullopt;  // a number in another unit is not this field's number
            }
            text.resize(text.size() - unit.size());
            break;
        }
    }
    std::u16string keys;
    for (const char16_t ch : text) {
        // Where the locale's decimal separator is a comma, "14,074" and "14.074" both give
        // "14.074". An empty result means there is nothing to type, which Paste treats differently
        // from a refusal.
        if (ch >= u'0' && ch <= u'9') {
            keys += ch;
        } else if (ch == kGroupSeparator || ch == Separators().decimal) {
            keys += kGroupSeparator;
        } else {
            return std::nullopt;
        }
    }
    return keys;
}

bool CFrequencyModel::TypeKeys(std::u16string_view keys, int start, int end, int& caret,
                               bool& jumped) {
    // The first digit takes the place of the selection, as a typed one does; the rest overwrite.
    bool replacing = start != end && DeleteRange(start, end) > 0;
    int pos = start;
    // On "####\.######" from position 0, "14.074" fills 0 and 1, jumps to 5, fills 5 to 7 and
    // leaves the caret at 8. "14074" fills 0 to 3 and is refused at its fifth digit, because the
    // "." at 4 stops it.
    for (const char16_t key : keys) {
        if (key == kGroupSeparator) {
            if (pos > 0 && SeparatesGroups(pos - 1)) {
                continue;  // right after a ".", as typed: nothing to jump over
            }
            int dot = pos;
            while (dot < Count() && !SeparatesGroups(dot)) {
                ++dot;
            }
            if (dot == Count()) {
                return false;  // no group left to jump to
            }
            pos = dot + 1;
            jumped = true;
            replacing = false;
            continue;
        }
        int at = pos;
        // Skips literals but stops at a ".", except for the digit that replaces a selection, which
        // may pass it to reach the next input position.
        while (at < Count() && !IsInputPosition(at) && (replacing || !SeparatesGroups(at))) {
            ++at;
        }
        if (at == Count()) {
            continue;  // past the last group: dropped
        }
        if (!IsInputPosition(at)) {
            return false;  // more digits than the group has room for
        }
        // The first digit is inserted into the room DeleteRange made; those after it overwrite in
        // place.
        if ((replacing ? InsertAt(at, key) : SetCharAt(at, key)) < 0) {
            return false;
        }
        replacing = false;
        pos = at + 1;
    }
    caret = pos;
    return true;
}

CEditResult CFrequencyModel::Paste(std::u16string_view pasted, int start, int end) {
    if (!HasMask()) {
        return CMaskModel::Paste(pasted, start, end);
    }
    const std::optional<std::u16string> keys = PastedKeys(pasted);
    if (keys && keys->empty()) {
        return {};  // nothing to type
    }
    // TypeKeys changes the text as it goes and can fail halfway, so it works on a copy that
    // replaces this model only on success.
    CFrequencyModel typed(*this);
    int caret = start;
    bool jumped = false;
    if (!keys || !typed.TypeKeys(*keys, start, end, caret, jumped)) {
        return CEditResult{.bRejected = true};  // refused whole: nothing changes
    }
    *this = typed;
    CEditResult result = RedisplayAt(caret);
    result.bPostUpdate = jumped;
    return result;
}

CEditResult CFrequencyModel::AfterMove(Move move, int selectionStart, bool shift) {
    CEditResult result = CMaskModel::AfterMove(move, selectionStart, shift);
    if (!HasMask()) {
        return result;
    }
    // A negative caret from the base class means it set none, so the selection start is used.
    const int caret = result.nCaret >= 0 ? result.nCaret : selectionStart;
    const std::u16string shown = GetDisplayText();
    // In "0014.074", moving right to 5 leaves the "." just behind the caret, and moving left to 4
    // leaves it just ahead. Both moves crossed it and ask for the update.
    if (move == Move::Right) {
        result.bPostUpdate = caret > 0 && caret <= static_cast<int>(shown.size()) &&
                             shown[caret - 1] == kGroupSeparator;
    } else if (move == Move::Left) {
        result.bPostUpdate =
            caret >= 0 && caret < static_cast<int>(shown.size()) && shown[caret] == kGroupSeparator;
    }
    return result;
}

}  // namespace kestrel
