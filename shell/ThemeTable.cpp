/*
 * Holds the colour table of the themes, built at compile time, and looks rows up by theme number.
 * Each row's hex values pass through ColourValues and Colours into the typed theme colours. A
 * row's position is its theme number, so reordering rows changes which look a saved number or a
 * theme command selects.
 */
#include "shell/ThemeTable.h"

namespace kestrel {
namespace {

// The narrowing casts keep the low eight bits of each shift: 0xC4D9E8 gives 0xC4, then 0xC4D9 cut
// to 0xD9, then 0xE8.
constexpr ThemeRgb Rgb(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 16U), static_cast<std::uint8_t>(value >> 8U),
            static_cast<std::uint8_t>(value)};
}

// The rows fill these fields by position and all have one type, so two swapped values still
// compile and merely show the wrong colours.
struct ColourValues {
    std::uint32_t tabRow, tabText, page, pageText, groupCaption, border, hover, checked, accent,
        dockTitle, dockText, statusBar, statusText;
};

// The result is filled by position too: this order must match the field order of ThemeColours.
constexpr ThemeColours Colours(const ColourValues& v) {
    return {Rgb(v.tabRow),       Rgb(v.tabText),   Rgb(v.page),     Rgb(v.pageText),
            Rgb(v.groupCaption), Rgb(v.border),    Rgb(v.hover),    Rgb(v.checked),
            Rgb(v.accent),       Rgb(v.dockTitle), Rgb(v.dockText), Rgb(v.statusBar),
            Rgb(v.statusText)};
}

// Columns: tabRow, tabText, page, pageText, groupCaption, border, hover, checked, accent,
// dockTitle, dockText, statusBar, statusText.
constexpr std::array<ThemeRow, CThemeTable::kCount> kRows{{
    {"Office 2007 Aqua", false,
     Colours({0xC4D9E8, 0x1E3F5A, 0xE3EFF7, 0x15334B, 0xB3CDE0, 0x8DAFC8, 0xFFE8A6, 0xF9C46B,
              0x2A6F99, 0xCADFEE, 0x1E3F5A, 0xD2E3F0, 0x15334B})},
    {"Office 2007 Black", false,
     Colours({0x3B3B3B, 0xE6E6E6, 0xDCDCDC, 0x1A1A1A, 0xC4C4C4, 0x6E6E6E, 0xFFDF8C, 0xF5B754,
              0x202020, 0x4A4A4A, 0xF0F0F0, 0x2E2E2E, 0xE8E8E8})},
    {"Office 2007 Blue", false,
     Colours({0xBFDBFF, 0x15428B, 0xDFECF7, 0x15428B, 0xC2D9F0, 0x8DB2E3, 0xFFE7A2, 0xFBC065,
              0x1F5FA8, 0xA9C8ED, 0x15428B, 0xC7DCF5, 0x15428B})},
    {"Office 2007 Silver", false,
     Colours({0xD0D4DD, 0x3C3C3C, 0xEEF0F4, 0x2A2A2A, 0xC9CED8, 0xA5ACB8, 0xFFE9A8, 0xF7C46E,
              0x5E6878, 0xDADDE3, 0x333333, 0xE0E3E8, 0x2A2A2A})},
    {"Office 2010 Black", false,
     Colours({0x262626, 0xD8D8D8, 0x5A5A5A, 0xF2F2F2, 0x444444, 0x111111, 0x3F3F3F, 0x6B5020,
              0x0B0B0B, 0x333333, 0xE8E8E8, 0x1C1C1C, 0xDDDDDD})},
    {"Office 2010 Blue", false,
     Colours({0xCFDDEE, 0x1C3A63, 0xF4F8FC, 0x1C3A63, 0xDCE6F2, 0xA3B9D6, 0xFCE9AC, 0xF4C36F,
              0x2B5797, 0xBDD0E8, 0x1C3A63, 0xDEE8F4, 0x1C3A63})},
    {"Office 2010 Silver", false,
     Colours({0xE9ECEE, 0x3B3B3B, 0xFAFAFB, 0x262626, 0xEDEEF0, 0xBCC1C7, 0xFDEAAE, 0xF5C676,
              0x5D6673, 0xE2E5E8, 0x2F2F2F, 0xF1F2F4, 0x262626})},
    {"System", true, {}},
    {"W7 Scenic", false,
     Colours({0xDDE7F3, 0x1F3B5C, 0xFFFFFF, 0x1E395B, 0xE6EDF6, 0xB6C7DC, 0xD9ECFB, 0xB1D6F3,
              0x1A6AA8, 0xD3E0F0, 0x1E395B, 0xE9EFF7, 0x1E395B})},
}};

}  // namespace

// The reference is to a constant with static storage, so it stays valid for the whole run.
const std::array<ThemeRow, CThemeTable::kCount>& CThemeTable::Rows() {
    return kRows;
}

// The range test comes before the cast, which would turn a negative number into a huge index. Both
// -1 and 42 give row 0, "Office 2007 Aqua", not the kDefault row.
const ThemeRow& CThemeTable::Row(int theme) {
    return kRows[static_cast<std::size_t>(IsTheme(theme) ? theme : 0)];
}

}  // namespace kestrel
