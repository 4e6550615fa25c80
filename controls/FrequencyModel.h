#pragma once
// The text of a frequency field, without the widget: a masked text of digit groups separated by
// "." (the definition editor's mask is "####\.###### MHz"), typed over rather than inserted into,
// with typing help around the "." and a reformat that right-aligns the digits before the first
// "." and blanks their leading zeros.
//
// The value is what the reformat shows, whether it has run or not: an empty position after the
// "." counts as 0 and the group before it is right-aligned. Values never wrap: they saturate at
// 4294967295 Hz, and the reformat writes the saturated value into the field, so what the program
// keeps is what the user sees.
#include <cstdint>
#include <string>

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
    CEditResult AfterMove(Move move, int selectionStart, bool shift) override;
    bool ValidateInput() override;

  private:
    std::uint32_t m_nMultiplier = 10;
    char16_t m_chPad = u'0';
};

}  // namespace kestrel
