// The ribbon in the assembled main window: every control reaches a handler of the program's
// command table, and the frame's own commands act on the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>
#include <memory>
#include <set>

#include "controls/ui/MDITabClient.h"
#include "core/FolderPaths.h"
#include "definitions/ChannelDefns.h"
#include "display/ui/KestrelView.h"
#include "display/ui/LayoutPicker.h"
#include "platform/QtSettingsStore.h"
#include "platform/ShellOpener.h"
#include "shell/CommandIds.h"
#include "shell/FrameCommands.h"
#include "shell/WorkerThreads.h"
#include "shell/ui/ChildFrame.h"
#include "shell/ui/CommandUpdater.h"
#include "shell/ui/MainFrame.h"
#include "shell/ui/RibbonBar.h"
#include "tests/shell/ui/UiTestSupport.h"

namespace kestrel {
namespace {

using testing::WaitFor;

// No handler on purpose: nothing prints and there are no document files; shown disabled.
bool HasNoHandlerOnPurpose(unsigned id) {
    // The handler test accepts these ids without a handler and checks instead that their actions
    // are disabled, so this list and those checks belong together.
    return id == CommandId::kFilePrintSetup || id == CommandId::kFileRecentFile;
}
// Drop-downs that are only lists; their items are commands.
bool IsListOnly(unsigned id) {
    return id == 42 || id == 46 || id == 62 || id == 70 || id == 71;
}

// Stands in for the desktop so that nothing is launched. It keeps the local path of each URL in
// call order and reports success; a URL that is not a local file would be kept as an empty string.
class OpenRecorder : public IShellOpener {
  public:
    bool Open(const QUrl& url) override {
        opened.push_back(url.toLocalFile().toStdString());
        return true;
    }
    std::vector<std::string> opened;
};

// Builds the real main window with settings in memory, one added channel set and a recording
// opener. The channel sets and the opener are reached through global functions, so TearDown() has
// to undo what SetUp() put there or it would carry over into the next test.
class RibbonFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::ResetAppState(&settings);
        SetShellOpener(&opener);
        // Stored as on, so that a test can tell a button held off by the missing connection from
        // one that merely shows its setting.
        Options::Set(Options::kMainDemodEnable, true);
        CChannelDefn set;
        // The ampersand matters because Qt menus take a single one as a mnemonic mark. Inserting
        // at index 0 makes this the first entry of the set list.
        set.m_strTitle = "Evening & Night";
        GetChannelDefns().Insert(0, set);
        threads = std::make_unique<CWorkerThreads>();
        frame = std::make_unique<CMainFrame>(*threads);
        frame->OpenDocuments();
        frame->ShowFrame();
        // Activation may not take hold at once, so the request is repeated on each poll until the
        // channels window is active. If it never is, the fatal failure skips the test body, but
        // TearDown() still runs.
        ASSERT_TRUE(WaitFor([this] {
            frame->TabClient()->setActiveSubWindow(frame->ChannelsFrame());
            return frame->TabClient()->activeSubWindow() == frame->ChannelsFrame();
        }));
        frame->Updater().RunPass();
    }

    void TearDown() override {
        // The window goes before the threads it was given a reference to. The opener is withdrawn
        // while the recorder, a member of this fixture, still exists.
        frame.reset();
        threads.reset();
        GetChannelDefns().Remove(0);
        SetShellOpener(nullptr);
        testing::ResetAppState(nullptr);
    }

    CRibbonBar& Ribbon() const { return *frame->Ribbon(); }
    // Takes the first control where a command has several. The id must be one the ribbon holds, as
    // front() on an empty vector is undefined.
    QToolButton* Control(unsigned id) const { return Ribbon().ControlsOf(id).front(); }
    static std::vector<QAction*> OpenList(QToolButton* control) {
        Q_EMIT control->menu()->aboutToShow();
        std::vector<QAction*> items;
        for (QAction* action : control->menu()->actions()) {
            if (!action->isSeparator()) {
                items.push_back(action);
            }
        }
        return items;
    }

    CMemorySettingsStore settings;
    OpenRecorder opener;
    std::unique_ptr<CWorkerThreads> threads;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(RibbonFrameTest, EveryButtonAndListItemHasAHandler) {
    const CCommandRegistry& commands = frame->Commands();
    std::set<unsigned> missing;
    const auto check = [&](unsigned id) {
        if (!commands.Handles(id) && !HasNoHandlerOnPurpose(id)) {
            missing.insert(id);
        }
    };
    std::size_t items = 0;
    for (QToolButton* control : Ribbon().Controls()) {
        const unsigned id = CRibbonBar::IdOf(control);
        if (control->menu() != nullptr && control->menu()->findChild<CLayoutPicker*>() == nullptr) {
            for (QAction* item : OpenList(control)) {
                // An item without the property counts as id 0, so it is reported unless the table
                // handles 0, and is not silently passed over.
                check(item->property("ribbonCommandId").isValid()
                          ? item->property("ribbonCommandId").toUInt()
                          : 0);
                ++items;
            }
        }
        if (IsListOnly(id)) {
            continue;
        }
        if (id == RibbonId::kSetList) {
            // The set list only opens; the grid enables it.
            EXPECT_TRUE(commands.Query(id).enabled);
            continue;
        }
        check(id);
    }
    for (QAction* item : Ribbon().ApplicationMenu()->actions()) {
        if (!item->isSeparator()) {
            check(item->property("ribbonCommandId").toUInt());
        }
    }
    // Palettes 5, ratios 6, speeds 3, themes 9, one set; no help documents beside the tests.
    EXPECT_GE(items, 24U);
    EXPECT_EQ(missing, std::set<unsigned>{});
    EXPECT_FALSE(Ribbon().ActionOf(CommandId::kFilePrintSetup)->isEnabled());
    EXPECT_FALSE(Ribbon().ActionOf(CommandId::kFileRecentFile)->isEnabled());
}

TEST_F(RibbonFrameTest, TheFramesCommandsActOnTheWindow) {
    // Show Main hides and shows the docked waterfall, checked while it shows.
    QDockWidget* dock = frame->WaterfallDock();
    QToolButton* showMain = Control(CommandId::kShowMain);
    EXPECT_TRUE(showMain->isChecked());
    // No update pass is run by hand after a click, so the dock and the button must both be right
    // by the time click() returns.
    showMain->click();
    EXPECT_FALSE(dock->isVisible());
    EXPECT_FALSE(showMain->isChecked());
    showMain->click();
    EXPECT_TRUE(dock->isVisible());
    EXPECT_TRUE(showMain->isChecked());

    // The settings file and the user's folder go to the desktop.
    std::string error;
    CQtSettingsStore store;
    ASSERT_TRUE(store.Write("Options", "Touched", "1", error)) << error;
    ASSERT_TRUE(GetFolderPaths().CreateUserFolder());  // as the start-up does
    Control(CommandId::kBrowseRegistry)->click();
    Control(CommandId::kBrowseUserFiles)->click();
    ASSERT_EQ(opener.opened.size(), 2U);
    EXPECT_EQ(opener.opened[0], store.FileName());
    EXPECT_EQ(std::filesystem::path(opener.opened[1]),
              std::filesystem::path(GetFolderPaths().GetUserFolder()));

    // A palette and High Quality are stored at once; Enable Demodulation is off while
    // disconnected, whatever is stored, and so are the speeds.
    std::vector<QAction*> palettes = OpenList(Control(RibbonId::kPaletteList));
    // The option holds the item's offset, 1 for the second palette; the fallback of -1 would show
    // that nothing had been stored.
    palettes[1]->trigger();
    EXPECT_EQ(GetRegistryOptions().GetInt(Options::kMainPalette.name, -1), 1);
    EXPECT_TRUE(OpenList(Control(RibbonId::kPaletteList))[1]->isChecked());
    Control(CommandId::kHighQuality)->click();
    EXPECT_TRUE(Control(CommandId::kHighQuality)->isChecked());
    EXPECT_TRUE(GetRegistryOptions().GetBool(Options::kMainHighQuality.name, false));
    QToolButton* demod = Control(CommandId::kDemodEnable);
    EXPECT_FALSE(demod->isEnabled());
    // SetUp() stored the option as on, so an unchecked button here shows that the missing
    // connection overrides the setting.
    EXPECT_FALSE(demod->isChecked());
    EXPECT_EQ(demod->text(), "Enable Demodulation");
    EXPECT_FALSE(OpenList(Control(RibbonId::kSpeedList))[0]->isEnabled());

    // The layout gallery lays the grid out.
    Q_EMIT Control(RibbonId::kLayout)->menu()->findChild<CLayoutPicker*>()->cellChosen(7);
    EXPECT_EQ(frame->ChannelGrid()->Model().Rows(), 2);
    EXPECT_EQ(frame->ChannelGrid()->Model().Columns(), 3);

    // The set list names the program's sets literally.
    const std::vector<QAction*> sets = OpenList(Control(RibbonId::kSetList));
    ASSERT_EQ(sets.size(), GetChannelDefns().GetCount());
    // The set's title has one ampersand and the item's text two, which Qt draws as one literal
    // ampersand.
    EXPECT_EQ(sets[0]->text(), "Evening && Night");
}

TEST_F(RibbonFrameTest, MinimiseAndExpandShowEachOtherAndRestartCloses) {
    QToolButton* minimize = Control(RibbonId::kRibbonMinimize);
    QToolButton* expand = Control(RibbonId::kRibbonExpand);
    EXPECT_TRUE(minimize->isVisible());
    EXPECT_FALSE(expand->isVisible());
    minimize->click();
    EXPECT_TRUE(Ribbon().IsMinimised());
    EXPECT_FALSE(minimize->isVisible());
    // The page is put away while minimised, yet this button is visible, so it has to sit outside
    // the pages.
    EXPECT_TRUE(expand->isVisible());
    expand->click();
    EXPECT_FALSE(Ribbon().IsMinimised());
    EXPECT_TRUE(minimize->isVisible());

    Ribbon().ActionOf(CommandId::kRestart)->trigger();
    // Closing may go on in the event loop after trigger() returns, so its end is waited for.
    EXPECT_TRUE(WaitFor([this] { return frame->IsShutDown(); }));
}

// Whether a command of a page can be reached at the window's present width: its control lies
// wholly inside the ribbon, or its group's drop-down does and holds it.
bool Reachable(CRibbonBar& ribbon, int page, unsigned id) {
    const QRect inside = ribbon.rect();
    const auto onShow = [&](QWidget* widget) {
        // isVisibleTo() ignores whether the window itself is shown, and the position is mapped
        // into the ribbon's coordinates before the comparison. On an 800 px ribbon, a 40 px button
        // at x 780 would end at 820 and count as out of reach.
        return widget->isVisibleTo(&ribbon) &&
               inside.contains(QRect(widget->mapTo(&ribbon, QPoint(0, 0)), widget->size()));
    };
    // All controls of the command count, including a copy in the quick-access bar, which does not
    // depend on the page.
    for (QToolButton* control : ribbon.ControlsOf(id)) {
        if (onShow(control)) {
            return true;
        }
    }
    for (QToolButton* folded : ribbon.FoldedGroups(page)) {
        if (!onShow(folded)) {
            continue;
        }
        // These copies sit in a closed menu, so only their presence is checked, not their
        // position.
        for (QToolButton* copy : folded->menu()->findChildren<QToolButton*>()) {
            if (CRibbonBar::IdOf(copy) == id) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(RibbonFrameTest, EveryCommandOfEveryPageIsWithinReachInANarrowWindow) {
    const RibbonModel model = MakeRibbonModel(1);
    for (const int width : {800, 1024}) {
        frame->showNormal();
        frame->resize(width, 700);
        ASSERT_TRUE(WaitFor([&] { return Ribbon().width() == width; })) << Ribbon().width();
        for (int page = 0; page < static_cast<int>(model.tabs.size()); ++page) {
            // Page numbers are tab indexes in the model's order. Controls on a page that is not
            // showing fail the visibility check, so each page is brought up first, and the pending
            // events are handled so that the layout is settled before positions are read.
            Ribbon().Tabs()->setCurrentIndex(page);
            QCoreApplication::processEvents();
            for (const RibbonGroup& group : model.tabs[static_cast<std::size_t>(page)].groups) {
                for (const RibbonControl& control : group.controls) {
                    EXPECT_TRUE(Reachable(Ribbon(), page, control.id))
                        << width << " px: " << group.caption << " " << control.id;
                }
            }
        }
    }
}

}  // namespace
}  // namespace kestrel
