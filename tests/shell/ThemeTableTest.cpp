/*
 * Checks the fixed table of looks: its order and captions, what numbers outside it give, which
 * command shows as checked, and the painted colours. The native row is skipped where colours are
 * compared. Luminance and Contrast serve the last test, which measures text colours against their
 * backgrounds.
 */
#include "shell/ThemeTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace kestrel {
namespace {

// Relative luminance, from 0 for black to 1 for white: the channels are made linear first and then
// weighted, with weights that add up to 1.
double Luminance(ThemeRgb colour) {
    const auto channel = [](std::uint8_t value) {
        const double c = value / 255.0;
        // Very dark values take the straight part of the curve: 10 / 255 = 0.0392 still does,
        // while 11 / 255 = 0.0431 takes the power.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.r) + 0.7152 * channel(colour.g) + 0.0722 * channel(colour.b);
}

// The lighter colour is always the numerator, so the argument order does not matter. Results run
// from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
double Contrast(ThemeRgb a, ThemeRgb b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ThemeTable, NineLooksInTheRibbonsOrderWithSystemTheOnlyNativeOne) {
    const char* const captions[] = {
        "Office 2007 Aqua",  "Office 2007 Black", "Office 2007 Blue",   "Office 2007 Silver",
        "Office 2010 Black", "Office 2010 Blue",  "Office 2010 Silver", "System",
        "W7 Scenic"};
    ASSERT_EQ(CThemeTable::Rows().size(), std::size(captions));
    for (int theme = 0; theme < CThemeTable::kCount; ++theme) {
        SCOPED_TRACE(theme);
        EXPECT_EQ(CThemeTable::Row(theme).caption, captions[theme]);
        EXPECT_EQ(CThemeTable::Row(theme).native, theme == CThemeTable::kSystem);
    }
    EXPECT_EQ(CThemeTable::Row(CThemeTable::kDefault).caption, "Office 2007 Silver");
}

TEST(ThemeTable, ANumberOutsideTheTableIsShownAsTheFirstLook) {
    for (const int saved : {-1, 9, 42, 1 << 30}) {
        SCOPED_TRACE(saved);
        EXPECT_FALSE(CThemeTable::IsTheme(saved));
        // Comparing addresses shows that the first row itself comes back, not an equal copy.
        EXPECT_EQ(&CThemeTable::Row(saved), &CThemeTable::Row(0));
    }
    EXPECT_TRUE(CThemeTable::IsTheme(0));
    EXPECT_TRUE(CThemeTable::IsTheme(8));
}

TEST(ThemeTable, EveryPaintedLookHasItsOwnTabRowAndPage) {
    std::set<std::uint32_t> tabRows;
    std::set<std::uint32_t> pages;
    std::set<std::string> captions;
    for (const ThemeRow& row : CThemeTable::Rows()) {
        // Taken before the native row is skipped, because its caption must be unique too.
        captions.emplace(row.caption);
        if (row.native) {
            continue;
        }
        EXPECT_TRUE(tabRows.insert(row.colours.tabRow.Value()).second) << row.caption;
        EXPECT_TRUE(pages.insert(row.colours.page.Value()).second) << row.caption;
        EXPECT_NE(row.colours.tabRow, row.colours.page) << row.caption;
    }
    EXPECT_EQ(captions.size(), std::size_t{CThemeTable::kCount});
}

TEST(ThemeTable, OnlyTheSavedThemesOwnCommandIsChecked) {
    struct Case {
        int saved;
        unsigned checkedId;  // 0: none
    };
    for (const Case c : {Case{3, 5003}, Case{0, 5000}, Case{8, 5008}, Case{19, 5019}, Case{42, 0},
                         Case{-1, 0}, Case{20, 0}}) {
        SCOPED_TRACE(c.saved);
        // The scan reaches past both ends of 5000 to 5019, so a saved -1 must not check 4999, nor
        // 20 check 5020. An expected 0 lies outside the scan and matches no id.
        for (unsigned id = 4990; id <= 5030; ++id) {
            EXPECT_EQ(CThemeTable::IsChecked(id, c.saved), id == c.checkedId) << id;
        }
    }
}

// Text drawn in a look stays readable on what it is drawn over. The tab row's pair also colours
// its buttons' captions and the ribbon's minimise and expand chevrons.
TEST(ThemeTable, EveryTextColourStandsOutFromItsBackground) {
    const ThemeRgb white{255, 255, 255};
    for (const ThemeRow& row : CThemeTable::Rows()) {
        if (row.native) {
            continue;
        }
        const ThemeColours& c = row.colours;
        const struct {
            const char* what = nullptr;
            ThemeRgb text;
            ThemeRgb background;
        } pairs[] = {{"tab row text and chevrons", c.tabText, c.tabRow},
                     {"page", c.pageText, c.page},
                     {"group", c.pageText, c.groupCaption},
                     {"hover", c.pageText, c.hover},
                     {"checked", c.pageText, c.checked},
                     {"application", white, c.accent},
                     {"dock", c.dockText, c.dockTitle},
                     {"status", c.statusText, c.statusBar}};
        for (const auto& pair : pairs) {
            // 4.5 is the WCAG minimum contrast for normal-sized text. EXPECT goes on after a
            // failure, so one run names each pair that falls short.
            EXPECT_GE(Contrast(pair.text, pair.background), 4.5)
                << row.caption << ": " << pair.what;
        }
    }
}

}  // namespace
}  // namespace kestrel
