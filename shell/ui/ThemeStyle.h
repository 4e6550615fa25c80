#pragma once
// A theme row as Qt takes it: one style sheet and one palette per look, made once. They are set
// on the command bar (the ribbon), the dock panes' title bars, the MDI tab strip and the status
// bar only; the main window itself never carries them, so the panes and the dialogs keep the
// platform's look. The native row ("System") sets no sheet, the style's standard palette and
// the system's UI font.
#include <QPalette>
#include <QString>

class QWidget;

namespace kestrel {

class CThemeStyle {
  public:
    // The sheet of a look; empty for the native one. Numbers outside the table give theme 0's.
    static const QString& StyleSheet(int theme);
    static const QPalette& Palette(int theme);

    // Dresses one of the themed widgets in the look: the sheet and, when its children are all
    // the bar's own, the palette and the font too (a dock's pane would inherit them).
    static void Apply(int theme, QWidget& widget, bool ownsChildren);
};

}  // namespace kestrel
