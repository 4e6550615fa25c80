/*
 * Turns the rows of the theme table into Qt style sheets and palettes and puts them on widgets.
 * The first request for a sheet builds the sheets of every row in one go, and the first request
 * for a palette does the same for palettes; later requests only look them up. Apply sets the sheet
 * first, then the palette and font when the widget owns its children. A native row has an empty
 * sheet and takes its palette and font from the platform.
 */
#include "shell/ui/ThemeStyle.h"

#include <QFontDatabase>
#include <QStyle>
#include <QWidget>
#include <array>

#include "shell/ThemeTable.h"

namespace kestrel {
namespace {

QColor ToColor(ThemeRgb rgb) {
    return {rgb.r, rgb.g, rgb.b};
}

// name() gives the #rrggbb form that style sheets read: 255, 128, 0 becomes #ff8000.
QString Css(ThemeRgb rgb) {
    return ToColor(rgb).name();
}

QString MakeStyleSheet(const ThemeRow& row) {
    // The empty sheet has an effect of its own: set on a widget, it removes the sheet of the look
    // before.
    if (row.native) {
        return {};
    }
    const ThemeColours& c = row.colours;
    // Tabs get colours only: a border or padding here would replace the strip's own sizes.
    QString sheet = QStringLiteral(
        "QMenuBar { background: $tabRow; color: $tabText; border-bottom: 1px solid $border; }"
        "QMenuBar::item { background: transparent; color: $tabText; }"
        "QMenuBar::item:selected { background: $hover; color: $pageText; }"
        "QMenuBar::item:pressed { background: $checked; color: $pageText; }"
        "QDockWidget { color: $dockText; }"
        "QDockWidget::title { background: $dockTitle; padding-left: 4px; }"
        "QTabBar { background: $dockTitle; }"
        "QTabBar::tab { background: $tabRow; color: $tabText; }"
        "QTabBar::tab:selected { background: $page; color: $pageText; }"
        "QTabBar::tab:hover:!selected { background: $hover; color: $pageText; }"
        "QStatusBar { background: $statusBar; color: $statusText; border-top: 1px solid $border; }"
        "QStatusBar QLabel { color: $statusText; }"
        "QStatusBar QProgressBar::chunk { background: $accent; }"
        // The ribbon, by its widgets' names: tab row, pages, groups and their buttons.
        "#RibbonTabRow { background: $tabRow; }"
        "#RibbonPages, #RibbonPage, #RibbonGroup { background: $page; color: $pageText; }"
        "#RibbonGroupCaption { background: $groupCaption; color: $pageText; }"
        "#RibbonSeparator { color: $border; }"
        "#Ribbon QToolButton { color: $pageText; background: transparent; }"
        "#Ribbon QToolButton:hover { background: $hover; color: $pageText; }"
        "#Ribbon QToolButton:checked, #Ribbon QToolButton:pressed { background: $checked; "
        "color: $pageText; }"
        // The tab row's buttons stand on the row's colour (the rule above of the same weight
        // gives way to this later one; a button under the mouse or checked keeps its own).
        "#RibbonTabRow QToolButton { color: $tabText; background: transparent; }"
        "QToolButton#RibbonApplicationButton { background: $accent; color: #ffffff; }");
    const std::pair<const char*, ThemeRgb> names[] = {{"$tabRow", c.tabRow},
                                                      {"$tabText", c.tabText},
                                                      {"$pageText", c.pageText},
                                                      {"$page", c.page},
                                                      {"$groupCaption", c.groupCaption},
                                                      {"$border", c.border},
                                                      {"$hover", c.hover},
                                                      {"$checked", c.checked},
                                                      {"$accent", c.accent},
                                                      {"$dockTitle", c.dockTitle},
                                                      {"$dockText", c.dockText},
                                                      {"$statusBar", c.statusBar},
                                                      {"$statusText", c.statusText}};
    // Longer names first where one begins another ("$pageText" before "$page").
    for (const auto& [name, colour] : names) {
        // This is plain text replacement, so the order of the table matters. With $page done first
        // and white as its colour, "$pageText" would become "#ffffffText", which is no colour. A
        // new name that begins with another one must stand above it.
        sheet.replace(QLatin1String(name), Css(colour));
    }
    return sheet;
}

// Setting a colour without a group sets it for active, inactive and disabled alike, so disabled
// text looks the same as enabled text. Native rows get a palette here as well, though Apply takes
// the style's own for them.
QPalette MakePalette(const ThemeRow& row) {
    QPalette palette;
    const ThemeColours& c = row.colours;
    palette.setColor(QPalette::Window, ToColor(c.tabRow));
    palette.setColor(QPalette::WindowText, ToColor(c.tabText));
    palette.setColor(QPalette::Base, ToColor(c.page));
    palette.setColor(QPalette::AlternateBase, ToColor(c.groupCaption));
    palette.setColor(QPalette::Text, ToColor(c.pageText));
    palette.setColor(QPalette::Button, ToColor(c.page));
    palette.setColor(QPalette::ButtonText, ToColor(c.pageText));
    palette.setColor(QPalette::Light, ToColor(c.hover));
    palette.setColor(QPalette::Midlight, ToColor(c.groupCaption));
    palette.setColor(QPalette::Mid, ToColor(c.border));
    palette.setColor(QPalette::Dark, ToColor(c.border));
    palette.setColor(QPalette::Highlight, ToColor(c.checked));
    palette.setColor(QPalette::HighlightedText, ToColor(c.pageText));
    return palette;
}

// Each pair of T and Make has its own static array, so sheets and palettes do not mix. The array
// is filled by the first call, and the make of later calls is not used. Two makers of the same
// function type and the same T would share one array, so a second maker needs a type of its own.
// The references returned stay valid until the program ends.
template <typename T, typename Make>
const T& PerRow(int theme, Make make) {
    static const std::array<T, CThemeTable::kCount> made = [&] {
        std::array<T, CThemeTable::kCount> all;
        for (int row = 0; row < CThemeTable::kCount; ++row) {
            all[static_cast<std::size_t>(row)] = make(CThemeTable::Row(row));
        }
        return all;
    }();
    // A number outside the table falls back to row 0 and cannot index past the array.
    return made[static_cast<std::size_t>(CThemeTable::IsTheme(theme) ? theme : 0)];
}

}  // namespace

const QString& CThemeStyle::StyleSheet(int theme) {
    return PerRow<QString>(theme, MakeStyleSheet);
}

const QPalette& CThemeStyle::Palette(int theme) {
    return PerRow<QPalette>(theme, MakePalette);
}

void CThemeStyle::Apply(int theme, QWidget& widget, bool ownsChildren) {
    const bool native = CThemeTable::Row(theme).native;
    // Set for every look, so that switching also clears what the previous look left behind.
    widget.setStyleSheet(StyleSheet(theme));
    // Palette and font pass down to child widgets, so a widget holding foreign content stops here
    // with the sheet alone.
    if (!ownsChildren) {
        return;
    }
    if (native) {
        widget.setPalette(widget.style()->standardPalette());
        widget.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    } else {
        widget.setPalette(Palette(theme));
        // A default QFont has no attributes set, so the widget drops the font a native look gave
        // it and inherits again.
        widget.setFont(QFont());  // the frame's own again
    }
}

}  // namespace kestrel
