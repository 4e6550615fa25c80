#pragma once
// The text of a frequency field, without the widget: a masked text of digit groups separated by
// "." (the definition editor's mask is "####\.###### MHz"), typed over rather than inserted into,
// with typing help around the "." and a reformat that right-aligns the digits before the first
// "." and blanks their leading zeros.
//
// Deleting, cutting and typing over a selection move digits only within their group (before the
// first ".", between two, after the last), never across a ".". A paste is taken as typing its
// characters: digits fill the caret's group, "." or the locale's decimal separator jumps to the
// next group; blanks and a trailing unit the same as the field's own (" MHz") are skipped. A
// paste holding anything else, or more digits than a group before a "." has room for, is
// refused whole; digits past the end of the last group are dropped, as typing drops them.
//
// The value is what the reformat shows, whether it has run or not: an empty position after the
// "." counts as 0 and the group before it is right-aligned. Values never wrap: they saturate at
// 4294967295 Hz, and the reformat writes the saturated value into the field, so what the program
// keeps is what the user sees.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "controls/MaskModel.h"

namespace kestrel {

class CFrequencyModel : public CMaskModel {
  public:
    explicit CFrequencyModel(const CMaskSeparators& separators = CMaskSeparators());

    static constexpr std::uint32_t kMaxValue = 4294967295U;

    // Hz per unit of the shown number: 10 unless the owner sets it (the definition editor: 1).
    std::uint32_t GetMultiplier() const { return m_nMultiplier; }
    void SetMultiplier(std::uint32_t multiplier) {
        m_nMultiplier = multiplier == 0 ? 1 : multiplier;
    }

    // Shows hz / multiplier as ten digits with leading zeros (no reformat).
    void SetValue(std::uint32_t hz);
    // The value the reformat would show, times the multiplier, saturated.
    std::uint32_t GetValue() const;
    // Right-aligns the first group, pads empty positions with "0" and blanks leading zeros.
    // True when the input text changed.
    bool Reformat();
    // The input text Reformat would leave.
    std::u16string ReformattedInput() const;

    CEditResult TypeChar(char16_t ch, int start, int end) override;
    CEditResult Paste(std::u16string_view pasted, int start, int end) override;
    CEditResult AfterMove(Move move, int selectionStart, bool shift) override;
    bool ValidateInput() override;

  protected:
    bool SeparatesGroups(int position) const override;

  private:
    // The keys a paste stands for: digits and "." (the locale's decimal separator as "."),
    // blanks and the field's own unit left out; nothing when the paste holds anything else.
    std::optional<std::u16string> PastedKeys(std::u16string_view pasted) const;
    // The unit the field shows after its last input position, blanks left out ("MHz").
    std::u16string Unit() const;
    // Types the keys from the selection [start, end) on: false, with the text left part-typed,
    // when the paste is to be refused. caret: where the caret ends; jumped: a "." moved it on.
    bool TypeKeys(std::u16string_view keys, int start, int end, int& caret, bool& jumped);

    std::uint32_t m_nMultiplier = 10;
    char16_t m_chPad = u'0';
};

}  // namespace kestrel
