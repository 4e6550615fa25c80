#pragma once
// The nine looks the user picks from the ribbon's theme list. Each row is a caption, whether it
// is the platform's own look ("System": no colours of ours at all) and the colours of the
// command bars, the dock title bars, the MDI tabs and the status bar. The user interface turns a
// row into a style sheet and a palette; nothing else of the window takes these colours.
#include <array>
#include <cstdint>
#include <string_view>

namespace kestrel {

struct ThemeRgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    constexpr bool operator==(const ThemeRgb&) const = default;
    // 0xRRGGBB
    constexpr std::uint32_t Value() const {
        return (std::uint32_t{r} << 16U) | (std::uint32_t{g} << 8U) | std::uint32_t{b};
    }
};

struct ThemeColours {
    ThemeRgb tabRow;        // behind the application button, the quick-access bar and the tabs
    ThemeRgb tabText;       // captions of the tabs not shown
    ThemeRgb page;          // the shown tab and its page of groups
    ThemeRgb pageText;      // the shown tab's caption and the captions of the buttons
    ThemeRgb groupCaption;  // the band under each group that names it
    ThemeRgb border;        // group frames, tab outlines, bar edges
    ThemeRgb hover;         // a button under the mouse
    ThemeRgb checked;       // a pressed or checked button
    ThemeRgb accent;        // the application button, whose caption is white
    ThemeRgb dockTitle;     // the dock panes' title bars and the MDI tab bar
    ThemeRgb dockText;      // their captions
    ThemeRgb statusBar;     // the status bar
    ThemeRgb statusText;    // its text
    constexpr bool operator==(const ThemeColours&) const = default;
};

struct ThemeRow {
    std::string_view caption;
    bool native;           // the platform's own look: no style sheet, the style's standard palette
    ThemeColours colours;  // all black in the native row, which paints none of its own
};

class CThemeTable {
  public:
    static constexpr int kCount = 9;
    static constexpr int kDefault = 3;  // "Office 2007 Silver"
    static constexpr int kSystem = 7;
    // The theme commands: the theme number is the id's offset from the first.
    static constexpr unsigned kFirstCommand = 5000;
    static constexpr unsigned kLastCommand = 5019;

    static bool IsTheme(int theme) { return theme >= 0 && theme < kCount; }
    // The row a saved number is shown with: any number outside the table is shown as theme 0
    // (and stays saved as it is).
    static const ThemeRow& Row(int theme);
    static const std::array<ThemeRow, kCount>& Rows();

    // The theme command's check mark: on for the saved number's own command only (a saved
    // number without a command, such as 42, checks none).
    static bool IsChecked(unsigned commandId, int savedTheme) {
        return commandId >= kFirstCommand && commandId <= kLastCommand &&
               static_cast<int>(commandId - kFirstCommand) == savedTheme;
    }
};

}  // namespace kestrel
