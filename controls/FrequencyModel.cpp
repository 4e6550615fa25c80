#include "controls/FrequencyModel.h"

#include <algorithm>
#include <limits>

namespace kestrel {

namespace {

constexpr char16_t kGroupSeparator = u'.';

// Leading blanks, then digits up to the first other character, saturating; no digits is 0.
std::uint64_t ParseSaturated(std::u16string_view text, std::uint64_t limit) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) {
        ++i;
    }
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = std::min(value * 10 + static_cast<std::uint64_t>(text[i] - u'0'), limit + 1);
    }
    return std::min(value, limit + 1);
}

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
    SetInputText(DigitsOf(hz / m_nMultiplier, 10), 0, true);
}

std::u16string CFrequencyModel::ReformattedInput() const {
    std::u16string work = GetInputText();
    const std::u16string shown = GetDisplayText();
    const char16_t prompt = GetPromptChar();

    // The group before the first ".": its digits right-aligned, leading zeros added.
    const std::size_t dot = shown.find(kGroupSeparator);
    if (dot != std::u16string::npos && dot > 0 && dot <= work.size() &&
        shown.substr(0, dot).find(prompt) != std::u16string::npos) {
        const std::u16string group = WithoutChar(WithoutChar(work.substr(0, dot), prompt), u' ');
        const std::uint64_t number =
            ParseSaturated(group, std::numeric_limits<std::uint64_t>::max() / 20);
        const std::u16string digits = DigitsOf(number, dot);
        work.replace(0, dot, digits.substr(digits.size() - dot));
    }
    std::replace(work.begin(), work.end(), prompt, m_chPad);

    // Never more than the largest value the field can stand for.
    const std::uint64_t limit = kMaxValue / m_nMultiplier;
    const bool allDigits =
        std::all_of(work.begin(), work.end(), [](char16_t ch) { return ch >= u'0' && ch <= u'9'; });
    if (allDigits && !work.empty() && ParseSaturated(work, limit) > limit) {
        work = DigitsOf(limit, work.size());
    }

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

bool CFrequencyModel::ValidateInput() {
    Reformat();
    return true;
}

CEditResult CFrequencyModel::TypeChar(char16_t ch, int start, int end) {
    if (!HasMask()) {
        return CMaskModel::TypeChar(ch, start, end);
    }
    const std::u16string shown = GetDisplayText();
    const auto before = [&](int caret) {
        return caret > 0 && caret <= static_cast<int>(shown.size()) ? shown[caret - 1] : u'\0';
    };

    if (ch == u' ') {
        ch = GetPromptChar();  // a blank empties a position
    }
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
            if (result.nCaret < 0 && !result.bFocusNext) {
                result.nCaret = caret;
            }
            return result;
        }
    }
    return CMaskModel::TypeChar(ch, start, end);
}

CEditResult CFrequencyModel::AfterMove(Move move, int selectionStart, bool shift) {
    CEditResult result = CMaskModel::AfterMove(move, selectionStart, shift);
    if (!HasMask()) {
        return result;
    }
    const int caret = result.nCaret >= 0 ? result.nCaret : selectionStart;
    const std::u16string shown = GetDisplayText();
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
