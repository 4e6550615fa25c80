/*
 * Checks the ribbon on its own, over a command table that records ids instead of running the
 * program's handlers. A click or menu trigger goes through the registry to a lambda that notes the
 * id, and the tests compare that record with the id the control or list entry carries. Checked and
 * enabled states travel the other way, from fixture variables through the registry's state
 * callbacks to the items. A list is filled when its menu is about to show, so tests open it before
 * reading its items and again after a state changes.
 */
#include "shell/ui/RibbonBar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <set>

#include "core/CommandRegistry.h"
#include "display/ui/LayoutPicker.h"
#include "shell/ui/CommandUpdater.h"

namespace kestrel {
namespace {

// Feeds the ribbon its list entries and gives the tests their expected values, so both sides work
// from the same data.
std::vector<RibbonListItem> Lists(unsigned listId) {
    switch (listId) {
        case RibbonId::kSetList:
            return {{5100, "First", false}, {5101, "Second", false}};
        case RibbonId::kHelpList:
            return {{5300, "manual.pdf", false}};
        default:
            return FixedListItems(listId);
    }
}

// A ribbon over a table where every id runs and is recorded, palettes checked by a setting and
// speeds enabled only while "connected".
class RibbonBarTest : public ::testing::Test {
  protected:
    // The two narrow ranges are added before the catch-all over 0 to 65535, which covers their ids
    // as well. The tests need the narrow entries to win, since only those carry state callbacks. A
    // palette is kept as its offset in the range, so kPaletteFirst + 4 gives 4. The closing pass
    // gives the buttons their first states before a test looks at them.
    RibbonBarTest() {
        registry.Add(
            RibbonId::kPaletteFirst, RibbonId::kPaletteLast,
            [this](unsigned id) {
                ran.push_back(id);
                palette = static_cast<int>(id - RibbonId::kPaletteFirst);
            },
            [this](unsigned id, CommandState& state) {
                state.checked = static_cast<int>(id - RibbonId::kPaletteFirst) == palette;
            });
        registry.Add(
            RibbonId::kSpeedFirst, RibbonId::kSpeedLast, [this](unsigned id) { ran.push_back(id); },
            [this](unsigned, CommandState& state) { state.enabled = connected; });
        registry.Add(
            0, 65535, [this](unsigned id) { ran.push_back(id); }, nullptr);
        // A text has two halves split at the newline: first the description, which goes into the
        // tooltip, then the caption. The first one here gives a button captioned Connect.
        registry.SetText(32798, "Start connection with the console\nConnect");
        registry.SetText(32809, "Show the Ribbon expanded.\nExpand the Ribbon");
        registry.SetText(32810, "Show only the tab names.\nMinimize the Ribbon");
        ribbon = std::make_unique<CRibbonBar>(MakeRibbonModel(3), registry, updater, Lists);
        ribbon->resize(1400, 140);
        ribbon->show();
        updater.RunPass();
    }

    // Opens a drop-down's list as a click would, without waiting on a popup's event loop.
    static QMenu* Open(QToolButton* control) {
        // Emitting the signal by hand sets off the refill that a real popup would. The control
        // must have a menu, and item pointers from an earlier opening must not be used afterwards.
        QMenu* menu = control->menu();
        Q_EMIT menu->aboutToShow();
        return menu;
    }
    static std::vector<QAction*> Items(QMenu* menu) {
        std::vector<QAction*> items;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                items.push_back(action);
            }
        }
        return items;
    }

    CCommandRegistry registry;
    CCommandUpdater updater{registry};
    std::unique_ptr<CRibbonBar> ribbon;
    // Ids in the order they ran. It is cleared before each compared step, so matching it against a
    // single id catches a command that runs twice as well as one that does not run.
    std::vector<unsigned> ran;
    int palette = 2;
    bool connected = false;
};

TEST_F(RibbonBarTest, EveryControlAndEveryListItemRunsExactlyItsCommand) {
    QSignalSpy cells(ribbon.get(), &CRibbonBar::layoutCellChosen);
    std::set<unsigned> seenLists;
    int galleries = 0;
    for (QToolButton* control : ribbon->Controls()) {
        const unsigned id = CRibbonBar::IdOf(control);
        if (control->menu() == nullptr) {
            ran.clear();
            // A disabled button ignores click(), so its action is enabled first; the test is about
            // routing, whatever state the update pass gave.
            control->defaultAction()->setEnabled(true);
            control->click();
            EXPECT_EQ(ran, std::vector<unsigned>{id}) << id;
        } else if (auto* picker = control->menu()->findChild<CLayoutPicker*>()) {
            ++galleries;
            ran.clear();
            Q_EMIT picker->cellChosen(7);
            EXPECT_TRUE(ran.empty());  // the choice goes to the grid, not through the table
            ASSERT_EQ(cells.size(), galleries);
            EXPECT_EQ(cells.back().front().toInt(), 7);
        } else {
            seenLists.insert(id);
            const std::vector<QAction*> items = Items(Open(control));
            ASSERT_EQ(items.size(), Lists(id).size()) << id;
            for (std::size_t i = 0; i < items.size(); ++i) {
                ran.clear();
                // With connected false the speed items come out disabled, and trigger() on a
                // disabled action does nothing.
                items[i]->setEnabled(true);
                items[i]->trigger();
                EXPECT_EQ(ran, std::vector<unsigned>{Lists(id)[i].id}) << id << " " << i;
            }
        }
    }
    EXPECT_EQ(galleries, 2);  // the Home tab's and the quick-access bar's
    EXPECT_EQ(seenLists, (std::set<unsigned>{25, 42, 46, 62, 70, 71}));
    for (QAction* item : Items(ribbon->ApplicationMenu())) {
        ran.clear();
        item->setEnabled(true);
        item->trigger();
        EXPECT_EQ(ran.size(), 1U) << item->text().toStdString();
    }
}

TEST_F(RibbonBarTest, ARefilledListShowsItsStateBeforeItOpens) {
    QToolButton* palettes = ribbon->ControlsOf(RibbonId::kPaletteList).front();
    std::vector<QAction*> items = Items(Open(palettes));
    ASSERT_EQ(items.size(), 5U);
    // The fixture starts with palette 2, so the third item carries the check mark. No update pass
    // runs after the opening, so the refill itself has to set the states.
    EXPECT_TRUE(items[2]->isChecked());
    EXPECT_FALSE(items[0]->isChecked());
    // Triggering the fifth item stores offset 4, so at the next opening the check mark must move
    // from index 2 to index 4.
    items[4]->trigger();
    items = Items(Open(palettes));  // new items, checked by the new setting
    EXPECT_TRUE(items[4]->isChecked());
    EXPECT_FALSE(items[2]->isChecked());

    std::vector<QAction*> speeds = Items(Open(ribbon->ControlsOf(RibbonId::kSpeedList).front()));
    EXPECT_FALSE(speeds[0]->isEnabled());
    connected = true;
    speeds = Items(Open(ribbon->ControlsOf(RibbonId::kSpeedList).front()));
    EXPECT_TRUE(speeds[0]->isEnabled());
    // Lists are always enabled buttons; the set list follows its command.
    EXPECT_TRUE(ribbon->ControlsOf(RibbonId::kSpeedList).front()->isEnabled());

    // The theme list keeps its two separators; the update pass drops the replaced items.
    QMenu* themes = Open(ribbon->ControlsOf(RibbonId::kThemeList).front());
    int separators = 0;
    for (QAction* action : themes->actions()) {
        separators += action->isSeparator() ? 1 : 0;
    }
    EXPECT_EQ(separators, 2);
}

TEST_F(RibbonBarTest, ImagesSizesCaptionsAndTooltips) {
    // The quick-access bar's copy comes first, then the Home tab's.
    QToolButton* connect = ribbon->ControlsOf(32798).back();
    EXPECT_EQ(connect->iconSize(), QSize(32, 32));
    EXPECT_EQ(connect->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(connect->text(), "Connect");
    // The tooltip takes the halves of the text in reverse order, the caption in bold above the
    // description, in a block at most 180 px wide.
    EXPECT_EQ(connect->toolTip(),
              "<div style=\"max-width: 180px\"><b>Connect</b><br>Start connection with the "
              "console</div>");
    QToolButton* quick = ribbon->ControlsOf(32798).front();
    EXPECT_EQ(quick->iconSize(), QSize(16, 16));
    EXPECT_EQ(quick->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QToolButton* monitor = ribbon->ControlsOf(5022).front();
    EXPECT_EQ(monitor->text(), "-3-");
    EXPECT_EQ(monitor->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    // The fixture enters no text for this id, so its caption has to be there without one.
    EXPECT_EQ(ribbon->ControlsOf(32785).front()->text(), "Edit Current");
    for (QToolButton* control : ribbon->Controls()) {
        const unsigned id = CRibbonBar::IdOf(control);
        if (id != 32787) {  // Full Screen shows its caption only
            EXPECT_FALSE(control->icon().isNull()) << id;
        }
    }
    // Demodulation has its own image while checked.
    const QIcon demod = ribbon->ControlsOf(32824).front()->icon();
    EXPECT_NE(demod.pixmap(32, QIcon::Normal, QIcon::On).toImage(),
              demod.pixmap(32, QIcon::Normal, QIcon::Off).toImage());
    // A view's texts entered later reach its controls.
    registry.SetText(32813, "Show the console's signal\nShow Console");
    ribbon->UpdateTexts();
    EXPECT_EQ(ribbon->ControlsOf(32813).front()->text(), "Show Console");
}

TEST_F(RibbonBarTest, MinimisedShowsAPageOnlyUntilACommandRuns) {
    ASSERT_TRUE(ribbon->IsPageShown());
    ribbon->SetMinimised(true);
    EXPECT_FALSE(ribbon->IsPageShown());
    // Taken with no page on show, this is the height that an opened page must exceed below.
    const int tabRowHeight = ribbon->sizeHint().height();

    QTabBar* tabs = ribbon->Tabs();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_TRUE(ribbon->IsPageShown());
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_GT(ribbon->sizeHint().height(), tabRowHeight);
    ribbon->ControlsOf(32817).front()->click();
    EXPECT_FALSE(ribbon->IsPageShown());

    // A second click on the tab on show puts its page away.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    // The click before this one brought the page back. Tab 1 stays current throughout, so QTabBar
    // signals no change of index and the ribbon has to react to the click itself.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_FALSE(ribbon->IsPageShown());

    ribbon->SetMinimised(false);
    EXPECT_TRUE(ribbon->IsPageShown());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    ribbon->ControlsOf(32798).front()->click();
    EXPECT_TRUE(ribbon->IsPageShown());
}

// Too narrow for its pages, the ribbon folds groups from the right into drop-downs, as few as
// needed; each drop-down's copy of its group runs the same commands and goes once one has run.
// Wide again, the groups come back.
TEST_F(RibbonBarTest, ANarrowRibbonFoldsItsGroupsFromTheRight) {
    const RibbonModel model = MakeRibbonModel(3);
    ribbon->resize(60, 140);
    int foldedGroups = 0;
    for (std::size_t page = 0; page < model.tabs.size(); ++page) {
        // Each group has a drop-down button at any width; while that button is hidden, the group
        // is laid out on the page itself.
        const std::vector<QToolButton*>& folded = ribbon->FoldedGroups(static_cast<int>(page));
        ASSERT_EQ(folded.size(), model.tabs[page].groups.size());
        bool folding = false;
        for (std::size_t g = 0; g < folded.size(); ++g) {
            const RibbonGroup& group = model.tabs[page].groups[g];
            SCOPED_TRACE(group.caption);
            // Here folding still holds the state of the group to the left. Once one group is
            // folded, each one to its right must be too: open, folded, folded passes, while
            // folded, open fails at the second.
            EXPECT_TRUE(!folding || !folded[g]->isHidden()) << "only the right end folds";
            // isHidden() tells only whether the button itself was hidden, so it also works on
            // pages whose tab is not current, where isVisible() would be false.
            folding = !folded[g]->isHidden();
            EXPECT_EQ(folded[g]->text().toStdString(), group.caption);
            EXPECT_FALSE(folded[g]->toolTip().isEmpty());
            foldedGroups += folding ? 1 : 0;
            std::vector<unsigned> ids;
            for (QToolButton* copy : folded[g]->menu()->findChildren<QToolButton*>()) {
                ids.push_back(CRibbonBar::IdOf(copy));
                if (copy->menu() != nullptr) {
                    continue;  // lists and the gallery open as on the page
                }
                ran.clear();
                copy->defaultAction()->setEnabled(true);
                copy->click();
                EXPECT_EQ(ran, std::vector<unsigned>{CRibbonBar::IdOf(copy)});
            }
            std::vector<unsigned> expected;
            for (const RibbonControl& control : group.controls) {
                expected.push_back(control.id);
            }
            EXPECT_EQ(ids, expected);
        }
    }
    // Without this the loop would also pass if nothing had folded at 60 px.
    EXPECT_GT(foldedGroups, 0);
    ribbon->resize(1400, 140);
    for (std::size_t page = 0; page < model.tabs.size(); ++page) {
        for (QToolButton* folded : ribbon->FoldedGroups(static_cast<int>(page))) {
            EXPECT_TRUE(folded->isHidden());
        }
    }
}

// Each control's tooltip waits 900 ms, also under a style sheet, and keeps 2 px margins.
TEST_F(RibbonBarTest, TooltipsWaitNineHundredMilliseconds) {
    // A style sheet makes Qt put a style of its own around the widget's, which could lose the
    // custom delay. It is therefore set first, and the delay is asked of the style each control
    // really uses.
    ribbon->setStyleSheet(QStringLiteral("QToolButton { color: #102030; }"));
    for (QToolButton* control : ribbon->Controls()) {
        EXPECT_EQ(control->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, control),
                  900)
            << CRibbonBar::IdOf(control);
    }
    // Resting on a button: nothing for the first 750 ms, then the tip, 2 px inside its frame.
    QToolButton* connect = ribbon->ControlsOf(32798).back();
    QTest::mouseMove(connect, connect->rect().center());
    QElapsedTimer resting;
    resting.start();
    // qWait() may overrun on a busy machine, so the time really spent is measured. Below 850 ms
    // there are still 50 ms in hand before the tip is due.
    QTest::qWait(750);
    if (resting.elapsed() < 850) {  // a machine this slow proves nothing either way
        EXPECT_FALSE(QToolTip::isVisible());
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 10000));
    EXPECT_TRUE(QToolTip::text().contains("Start connection with the console"));
    int tips = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* label = qobject_cast<QLabel*>(widget);
            label != nullptr && label->objectName() == QStringLiteral("qtooltip_label")) {
            EXPECT_EQ(label->margin(), 2);
            // The width limit of the tooltip's text plus the frame on both sides; a 1 px frame
            // would allow 182.
            EXPECT_LE(label->width(), 180 + 2 * label->frameWidth());
            ++tips;
        }
    }
    // Makes sure that the loop found the tip's label at all, and only one.
    EXPECT_EQ(tips, 1);
    QToolTip::hideText();
}

TEST_F(RibbonBarTest, ShortcutsOfTheApplicationMenu) {
    QAction* newDocument = ribbon->ActionOf(57600);
    ASSERT_NE(newDocument, nullptr);
    EXPECT_EQ(newDocument->text(), "&New");
    EXPECT_EQ(newDocument->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_EQ(ribbon->ActionOf(57601)->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(ribbon->ActionOf(57606)->text(), "P&rint Setup...");
    // The registry's catch-all covers 12345, yet the ribbon has no action for it: the lookup goes
    // by what the ribbon holds, and an id it does not hold gives null.
    EXPECT_EQ(ribbon->ActionOf(12345), nullptr);
}

}  // namespace
}  // namespace kestrel
