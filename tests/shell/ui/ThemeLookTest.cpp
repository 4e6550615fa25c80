// The nine looks on the frame's bars: each theme command dresses the command bar, the MDI tab
// strip, the dock's title and the status bar in its own colours and saves its number.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QFontDatabase>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>
#include <cmath>
#include <set>

#include "controls/ui/MDITabClient.h"
#include "core/RegistryOptions.h"
#include "shell/CommandIds.h"
#include "shell/RibbonModel.h"
#include "shell/ThemeTable.h"
#include "shell/ui/FrameLooks.h"
#include "shell/ui/MainStatusBar.h"
#include "shell/ui/RibbonBar.h"
#include "tests/shell/ui/LooksTestSupport.h"

namespace kestrel {
namespace {

constexpr unsigned kFirst = CThemeTable::kFirstCommand;

QTabBar* MdiTabs(CMainFrame& frame) {
    return frame.TabClient()->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
}

// The colour of a widget's own paint at a point, as the screen would show it.
QRgb PixelOf(QWidget& widget, QPoint at) {
    return widget.grab().toImage().pixel(at);
}

// The command bar's tab row, where no control is: right of the ribbon's tabs, or the interim
// menu bar's empty right end.
QRgb TabRowColour(CMainFrame& frame) {
    QWidget& bar = *frame.menuWidget();
    if (auto* row = bar.findChild<QWidget*>(QStringLiteral("RibbonTabRow"))) {
        const QRect tabs = row->findChild<QTabBar*>(QStringLiteral("RibbonTabs"))->geometry();
        return PixelOf(*row, QPoint(tabs.right() + 3, tabs.center().y()));
    }
    return PixelOf(bar, QPoint(bar.width() - 3, bar.height() / 2));
}

// The page under the shown tab, in its margin: the ribbon's page, or the MDI strip's shown tab
// while the interim menu bar stands in for the ribbon.
QRgb PageColour(CMainFrame& frame) {
    if (auto* pages =
            frame.menuWidget()->findChild<QStackedWidget*>(QStringLiteral("RibbonPages"))) {
        QWidget& page = *pages->currentWidget();
        return PixelOf(page, QPoint(0, 0));
    }
    QTabBar* tabs = MdiTabs(frame);
    const QRect shown = tabs->tabRect(tabs->currentIndex());
    return PixelOf(*tabs, QPoint(shown.left() + 2, shown.center().y()));
}

std::vector<bool> CheckMarks(CMainFrame& frame) {
    std::vector<bool> marks;
    for (unsigned id = kFirst; id <= CThemeTable::kLastCommand; ++id) {
        marks.push_back(frame.Commands().Query(id).checked);
    }
    return marks;
}

TEST(ThemeLook, EachThemeHasItsOwnBarsAndIsSavedAtOnce) {
    testing::LooksFrame looks;
    CMainFrame& frame = looks.Build();
    QWidget* bar = frame.menuWidget();
    ASSERT_NE(bar, nullptr);
    QTabBar* tabs = MdiTabs(frame);
    ASSERT_NE(tabs, nullptr);

    std::set<QRgb> barColours;
    std::set<QRgb> pageColours;
    std::set<QRgb> statusColours;
    for (int theme = 0; theme < CThemeTable::kCount; ++theme) {
        SCOPED_TRACE(theme);
        // Start from another value, so that the write is seen.
        Options::Set(Options::kMainTheme, -5);
        frame.Updater().Execute(kFirst + static_cast<unsigned>(theme));
        EXPECT_EQ(Options::Get(Options::kMainTheme), theme);
        std::vector<bool> expected(CThemeTable::kLastCommand - kFirst + 1, false);
        expected[static_cast<std::size_t>(theme)] = true;
        EXPECT_EQ(CheckMarks(frame), expected);

        const QRgb barColour = TabRowColour(frame);
        const QRgb pageColour = PageColour(frame);
        const QRect shown = tabs->tabRect(tabs->currentIndex());
        const QRgb mdiColour = PixelOf(*tabs, QPoint(shown.left() + 2, shown.center().y()));
        const QRgb statusColour =
            PixelOf(*frame.StatusBar(), QPoint(1, frame.StatusBar()->height() / 2));
        QDockWidget& dock = *frame.WaterfallDock();
        const QRgb dockColour = PixelOf(dock, QPoint(dock.width() / 2, 2));
        const ThemeRow& row = CThemeTable::Row(theme);
        if (!row.native) {
            EXPECT_EQ(dockColour & 0xFFFFFFU, row.colours.dockTitle.Value());
            EXPECT_EQ(barColour & 0xFFFFFFU, row.colours.tabRow.Value());
            EXPECT_EQ(pageColour & 0xFFFFFFU, row.colours.page.Value());
            EXPECT_EQ(mdiColour & 0xFFFFFFU, row.colours.page.Value());
            EXPECT_EQ(statusColour & 0xFFFFFFU, row.colours.statusBar.Value());
        }
        barColours.insert(barColour);
        pageColours.insert(pageColour);
        statusColours.insert(statusColour);
    }
    EXPECT_EQ(barColours.size(), std::size_t{CThemeTable::kCount});
    EXPECT_EQ(pageColours.size(), std::size_t{CThemeTable::kCount});
    EXPECT_EQ(statusColours.size(), std::size_t{CThemeTable::kCount});
}

double Luminance(QColor colour) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double Contrast(QColor a, QColor b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast any dot of a control on the tab row makes with the row's colour: its
// text's and its glyph's cores.
double StrongestContrast(CMainFrame& frame, unsigned id, QRgb background) {
    auto* row = frame.menuWidget()->findChild<QWidget*>(QStringLiteral("RibbonTabRow"));
    QToolButton* control = frame.Ribbon()->ControlsOf(id).front();
    const QImage shot = row->grab().toImage();
    const QRect area(control->mapTo(row, QPoint(0, 0)), control->size());
    double strongest = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            strongest = std::max(strongest, Contrast(shot.pixelColor(x, y), QColor(background)));
        }
    }
    return strongest;
}

// "Full Screen" and the ribbon's minimise chevron on the tab row read clearly in every painted
// look, the dark ones included.
TEST(ThemeLook, TheTabRowsTextAndChevronStandOutInEveryLook) {
    testing::LooksFrame looks;
    CMainFrame& frame = looks.Build();
    for (int theme = 0; theme < CThemeTable::kCount; ++theme) {
        const ThemeRow& row = CThemeTable::Row(theme);
        if (row.native) {
            continue;
        }
        SCOPED_TRACE(row.caption);
        frame.Updater().Execute(kFirst + static_cast<unsigned>(theme));
        ASSERT_EQ(TabRowColour(frame) & 0xFFFFFFU, row.colours.tabRow.Value());
        const QRgb background = TabRowColour(frame);
        EXPECT_GE(StrongestContrast(frame, CommandId::kFullScreen, background), 4.5);
        EXPECT_GE(StrongestContrast(frame, RibbonId::kRibbonMinimize, background), 4.5);
    }
}

TEST(ThemeLook, ASavedNumberOutsideTheTableShowsTheFirstLookChecksNothingAndStays) {
    testing::LooksFrame looks;
    Options::Set(Options::kMainTheme, 42);
    CMainFrame& frame = looks.Build();
    EXPECT_EQ(CheckMarks(frame), std::vector<bool>(CThemeTable::kLastCommand - kFirst + 1, false));
    EXPECT_EQ(Options::Get(Options::kMainTheme), 42);
    EXPECT_EQ(frame.Looks().Theme(), 42);
    const QRgb status = PixelOf(*frame.StatusBar(), QPoint(1, frame.StatusBar()->height() / 2));
    EXPECT_EQ(status & 0xFFFFFFU, CThemeTable::Row(0).colours.statusBar.Value());

    frame.Updater().Execute(kFirst + 3);
    EXPECT_TRUE(frame.Commands().Query(kFirst + 3).checked);
    EXPECT_EQ(Options::Get(Options::kMainTheme), 3);
}

// The looks stay on the bars: the window, its panes and its tab sizes are left alone.
TEST(ThemeLook, OnlyTheBarsAreDressed) {
    testing::LooksFrame looks;
    CMainFrame& frame = looks.Build();
    QTabBar* tabs = MdiTabs(frame);
    const QSize tabBefore = tabs->tabRect(0).size();
    QDockWidget* dock = frame.WaterfallDock();
    for (const int theme : {1, CThemeTable::kSystem, 8}) {
        SCOPED_TRACE(theme);
        frame.Updater().Execute(kFirst + static_cast<unsigned>(theme));
        EXPECT_TRUE(frame.styleSheet().isEmpty());
        EXPECT_EQ(frame.palette(), QApplication::palette());
        ASSERT_NE(dock->widget(), nullptr);
        EXPECT_TRUE(dock->widget()->styleSheet().isEmpty());
        EXPECT_EQ(dock->widget()->palette(), QApplication::palette());
        EXPECT_EQ(dock->widget()->font(), frame.font());
        EXPECT_EQ(tabs->tabRect(0).size(), tabBefore);
        EXPECT_EQ(dock->styleSheet().isEmpty(), theme == CThemeTable::kSystem);
    }
    // "System": no sheet, the style's own palette and the system's font on the bars.
    frame.Updater().Execute(kFirst + CThemeTable::kSystem);
    EXPECT_TRUE(frame.StatusBar()->styleSheet().isEmpty());
    EXPECT_EQ(frame.StatusBar()->palette(), frame.StatusBar()->style()->standardPalette());
    EXPECT_EQ(frame.menuWidget()->font(), QFontDatabase::systemFont(QFontDatabase::GeneralFont));
}

}  // namespace
}  // namespace kestrel
