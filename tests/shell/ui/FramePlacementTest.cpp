// The main window among two monitors on Qt's offscreen platform: the screens come from
// TwoScreens.json, whose names put the right monitor first in the system's order (and make it
// the primary one), as a desktop may well list them.
#include "shell/ui/FramePlacement.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <functional>
#include <memory>

#include "controls/ui/MDITabClient.h"
#include "controls/ui/RangeSlider.h"
#include "controls/ui/ThemedButton.h"
#include "core/CommandRegistry.h"
#include "display/ui/GridContextMenu.h"
#include "display/ui/KestrelView.h"
#include "display/ui/SpectrumPanel.h"
#include "shell/CommandIds.h"
#include "shell/WorkerThreads.h"
#include "shell/ui/ChildFrame.h"
#include "shell/ui/CommandEvent.h"
#include "shell/ui/CommandUpdater.h"
#include "shell/ui/FullScreenDlg.h"
#include "shell/ui/LogfileFrame.h"
#include "shell/ui/LogfileView.h"
#include "shell/ui/MainFrame.h"
#include "shell/ui/RibbonBar.h"
#include "tests/shell/ui/FramePlacementFixture.h"
#include "tests/shell/ui/UiTestSupport.h"

namespace kestrel {
namespace {

using testing::PlacementFrameTest;
using testing::Save;
using testing::Saved;
using testing::SavedZoom;
using testing::WaitFor;

class FramePlacementTest : public PlacementFrameTest {
  protected:
    // The base SetUp runs first, so the settings are reset before the screens are counted. A fatal
    // failure in SetUp keeps googletest from running the test body, so no test here works with
    // kLeft and kRight on another screen layout; TearDown still runs.
    void SetUp() override {
        PlacementFrameTest::SetUp();
        ASSERT_EQ(QGuiApplication::screens().size(), 2)
            << "the offscreen platform did not read TwoScreens.json";
    }
};

// QRect takes x, y, width and height, and its right() is the last column inside: 1279 here, 2303
// for kRight. ScreenRect holds the edge just beyond, 1280 and 2304, so a conversion from right()
// or bottom() adds 1.
const QRect kLeft(0, 0, 1280, 1024);
const QRect kRight(1280, 0, 1024, 768);

TEST_F(FramePlacementTest, MonitorsAreListedFromTheLeftAndLogged) {
    Build();
    // The order expected is by position, although the right monitor is the primary one. The third
    // and fourth numbers are edges, not sizes: 1280 + 1024 = 2304.
    const std::vector<ScreenRect> expected{{0, 0, 1280, 1024}, {1280, 0, 2304, 768}};
    EXPECT_EQ(Placement().EnumerateMonitors(), expected);
    EXPECT_EQ(Placement().MonitorCount(), 2);
    const std::string log = LogText();
    // Each fragment is looked up on its own, so neither the order of the lines nor what stands
    // between them is checked. The test saves no placement before Build(), which is why the log is
    // expected to speak of defaults.
    for (const char* line :
         {"Enumerating...", "Monitor count     = 2", "Defaults: Zoomed .......: Yes",
          "Monitor 0, resolution 1280 x 1024, rect = 0, 0, 1280, 1024",
          "Monitor 1, resolution 1024 x 768, rect = 1280, 0, 2304, 768"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
}

TEST_F(FramePlacementTest, TheSavedPlacementComesBackWhereAMonitorStillIsWithoutCreeping) {
    struct Case {
        QRect saved;
        int zoom = 0;
        bool restored = false;
    };
    // A saved rectangle counts as long as it shares some area with a monitor; a common edge is not
    // enough. The fourth case ends at -800 + 800 = 0, where the left monitor begins, and the fifth
    // starts at 2304, where the right one ends. The third covers x from 1000 to 1800 and so lies
    // on both.
    const Case cases[] = {
        {{100, 100, 800, 600}, 0, true},
        {{1300, 50, 600, 450}, 1, true},    // maximised on the right monitor
        {{1000, 100, 800, 600}, 0, true},   // across the boundary
        {{-800, 100, 800, 600}, 0, false},  // touching its left edge
        {{2304, 100, 800, 600}, 1, false},  // touching the right monitor's right edge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved.x());
        Save(c.saved, c.zoom);
        Build();
        // The zoom is judged apart from the rectangle: the last case loses its place but must
        // still come up maximised.
        EXPECT_EQ(frame->isMaximized(), c.zoom == 1);
        if (c.restored) {
            EXPECT_EQ(Placement().NormalGeometry(), c.saved);
            if (c.zoom == 1) {
                EXPECT_EQ(frame->screen()->geometry(), kRight);
            }
        } else {
            // Where the start puts a new window: on the primary screen (the right one).
            EXPECT_TRUE(kRight.contains(Placement().NormalGeometry()))
                << Placement().NormalGeometry().x() << "," << Placement().NormalGeometry().y()
                << " " << Placement().NormalGeometry().width() << "x"
                << Placement().NormalGeometry().height();
        }
        // Closing and starting again, twice: the window stays where it is.
        const QRect first = Placement().NormalGeometry();
        // Each round writes the placement and reads it back. If one side used the outer frame and
        // the other the client area, the window would shift by the border every time. The
        // comparison is with the first start rather than with the saved rectangle, so it also
        // serves the cases that were not restored.
        for (int round = 0; round < 2; ++round) {
            frame->Shutdown();
            EXPECT_EQ(SavedZoom(), c.zoom);
            Build();
            EXPECT_EQ(Placement().NormalGeometry(), first) << round;
            EXPECT_EQ(frame->isMaximized(), c.zoom == 1);
        }
        // Shutdown writes the placement into the settings, so it has to come before the next
        // case's Save(), which would otherwise be overwritten.
        frame->Shutdown();
    }
}

TEST_F(FramePlacementTest, TheUsersPlaceIsKeptAlsoWhenAWindowManagerMaximisesSizeFirst) {
    Save({100, 100, 800, 600}, 0);
    Build();
    const QRect moved(200, 150, 700, 500);
    // A change of geometry in the normal state is the user's own and becomes the normal geometry.
    // The wait makes sure it has been taken up before the window is sized again below.
    frame->setGeometry(moved);
    ASSERT_TRUE(WaitFor([&] { return Placement().NormalGeometry() == moved; }));

    // The window manager sizes the window to the whole work area, then says it is maximised.
    const QRect outer = frame->frameGeometry();
    const QRect inner = frame->geometry();
    const QMargins margins(inner.left() - outer.left(), inner.top() - outer.top(),
                           outer.right() - inner.right(), outer.bottom() - inner.bottom());
    // The client area that a maximised window gets once its border is taken off. With a border of
    // 2 at the sides and bottom and 20 at the top, a work area of 1280 x 1024 would leave 1276 x
    // 1002.
    const QRect work = frame->screen()->availableGeometry().marginsRemoved(margins);
    // The order matters: for a moment the window has its maximised size while its state is still
    // normal, which looks just like a resize by the user. Setting the state first would not test
    // this.
    frame->setGeometry(work);
    ASSERT_TRUE(WaitFor([&] { return frame->geometry() == work; }));
    frame->setWindowState(Qt::WindowMaximized);
    QApplication::processEvents();
    EXPECT_EQ(Placement().NormalGeometry(), moved);

    frame->Shutdown();
    // The rectangle is stored by its edges: 200 + 700 = 900 and 150 + 500 = 650. It is the user's
    // place, while the zoom records that the window was maximised at the end.
    EXPECT_EQ(Saved(), (ScreenRect{200, 150, 900, 650}));
    EXPECT_EQ(SavedZoom(), 1);
}

TEST_F(FramePlacementTest, MoveToMonitorMaximisesThereAndChecksItsButton) {
    Save({100, 100, 800, 600}, 0);
    Build();
    EXPECT_FALSE(Checked(5020));  // on the left monitor, but not maximised
    const QRect outer = frame->frameGeometry();
    const QRect inner = frame->geometry();
    // Measured while the window is still normal, because the normal geometry expected after the
    // move is the monitor less this border.
    const QMargins margins(inner.left() - outer.left(), inner.top() - outer.top(),
                           outer.right() - inner.right(), outer.bottom() - inner.bottom());
    // The command numbers count the monitors from the left: 5020 is the left one, 5021 the right
    // one and 5022 a third.
    Run(5021);
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_EQ(frame->screen()->geometry(), kRight);
    EXPECT_TRUE(kRight.contains(frame->geometry()));
    // The move also replaces the normal geometry: the old 100, 100, 800, 600 gives way to the
    // target monitor less the window's border.
    EXPECT_EQ(Placement().NormalGeometry(), kRight.marginsRemoved(margins));
    EXPECT_TRUE(Checked(5021));
    EXPECT_FALSE(Checked(5020));
    // The ribbon's buttons -1- and -2- are the left and the right monitor.
    ASSERT_EQ(frame->Ribbon()->ControlsOf(5020).size(), 1U);
    ASSERT_EQ(frame->Ribbon()->ControlsOf(5021).size(), 1U);
    EXPECT_TRUE(frame->Ribbon()->ControlsOf(5022).empty());
    // front() needs a list with something in it, hence the fatal checks of the sizes above.
    QToolButton* right = frame->Ribbon()->ControlsOf(5021).front();
    QToolButton* left = frame->Ribbon()->ControlsOf(5020).front();
    EXPECT_EQ(right->text(), "-2-");
    EXPECT_TRUE(right->isChecked());
    EXPECT_FALSE(left->isChecked());

    QTest::mouseClick(left, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return frame->screen()->geometry() == kLeft; }));
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_TRUE(left->isChecked());
    EXPECT_FALSE(right->isChecked());

    // No third monitor: nothing moves, nothing is checked.
    const QRect before = frame->geometry();
    Run(5022);
    EXPECT_EQ(frame->geometry(), before);
    EXPECT_FALSE(Checked(5022));

    frame->Shutdown();
    const QRect normal = kLeft.marginsRemoved(margins);
    EXPECT_EQ(Saved(),
              (ScreenRect{normal.left(), normal.top(), normal.right() + 1, normal.bottom() + 1}));
    EXPECT_EQ(SavedZoom(), 1);
}

TEST_F(FramePlacementTest, FullScreenTwiceRestoresEverything) {
    // A maximised window on the right monitor and a normal one on the left.
    for (const auto& [saved, zoom, screen] : {std::tuple{QRect(1300, 50, 600, 450), 1, kRight},
                                              std::tuple{QRect(100, 100, 800, 600), 0, kLeft}}) {
        SCOPED_TRACE(zoom);
        Save(saved, zoom);
        Build();
        const Qt::WindowStates state = frame->windowState();
        const QRect geometry = frame->geometry();
        // The dock may still be changing size after the start. A layout recorded too early would
        // differ from the one after full screen even if that restored it exactly.
        WaitForSettledLayout();
        const QByteArray layout = frame->saveState();
        const QRect dockGeometry = frame->WaterfallDock()->geometry();
        const QRect centralGeometry = frame->centralWidget()->geometry();
        // The second round enters from the state the first one left behind, so a full screen
        // rectangle kept by mistake as the one to return to would show here.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            Run(CommandId::kFullScreen);
            EXPECT_TRUE(frame->isFullScreen());
            EXPECT_EQ(frame->geometry(), screen);
            EXPECT_TRUE(Checked(CommandId::kFullScreen));
            EXPECT_TRUE(frame->menuWidget()->isHidden());
            EXPECT_TRUE(frame->statusBar()->isHidden());
            EXPECT_TRUE(frame->WaterfallDock()->isVisible());
            CFullScreenDlg* dialog = Placement().FullScreenDialog();
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(dialog->isWindow());
            // The dialog's right edge lies 20 pixels inside the screen's. On the right monitor
            // that is 2303 + 1 - 20 = 2284, so x is 2284 less the dialog's width, and y is 20.
            EXPECT_EQ(dialog->pos(),
                      QPoint(screen.right() + 1 - dialog->width() - 20, screen.top() + 20));

            // The dialog's Close does what the command does.
            QTest::mouseClick(dialog->CloseButton(), Qt::LeftButton);
            // Both conditions are awaited together because the state and the geometry need not
            // change in the same pass of the event loop.
            ASSERT_TRUE(WaitFor(
                [&] { return !Placement().IsFullScreen() && frame->geometry() == geometry; }));
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_FALSE(Checked(CommandId::kFullScreen));
            EXPECT_EQ(frame->windowState(), state);
            EXPECT_EQ(frame->geometry(), geometry);
            EXPECT_EQ(Placement().NormalGeometry(), saved);
            // The saved state covers the docks and toolbars as bytes; the two geometries after it
            // show that the widgets have really been laid out that way again.
            EXPECT_EQ(frame->saveState(), layout);
            EXPECT_EQ(frame->WaterfallDock()->geometry(), dockGeometry);
            EXPECT_EQ(frame->centralWidget()->geometry(), centralGeometry);
            EXPECT_FALSE(frame->menuWidget()->isHidden());
            EXPECT_FALSE(frame->statusBar()->isHidden());
            EXPECT_TRUE(frame->WaterfallDock()->isVisible());
        }
        frame->Shutdown();
    }
}

// "Close" has the keyboard.
bool HasKeyboard(const CFullScreenDlg& dialog) {
    // The focus may be on the dialog or on a widget inside it. With no focus widget at all the
    // answer is false.
    const QWidget* focus = QApplication::focusWidget();
    return focus == &dialog || dialog.isAncestorOf(focus);
}

// The ways out of "Close" other than its button: Esc, and the window manager's close.
struct CloseWay {
    const char* what;
    std::function<void(CFullScreenDlg&)> close;
};
// The entries just perform the action and leave the checks to the caller, so the same table serves
// the dialog as a window of its own and, in the Wayland test, as a child of the frame.
const CloseWay kCloseWays[] = {
    {"Esc", [](CFullScreenDlg& dialog) { QTest::keyClick(dialog.CloseButton(), Qt::Key_Escape); }},
    {"Esc where the keyboard is",
     [](CFullScreenDlg& dialog) {
         // Esc in the frame leaves full screen as well, so without this check the case could pass
         // with the keyboard in the wrong window. A failure returns from this lambda alone; the
         // caller then waits for full screen to end.
         ASSERT_TRUE(HasKeyboard(dialog));
         QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
     }},
    {"close event",
     [](CFullScreenDlg& dialog) {
         QCloseEvent close;
         QApplication::sendEvent(&dialog, &close);
     }},
};

TEST_F(FramePlacementTest, EscOrClosingTheCloseWindowLeavesFullScreen) {
    Save({100, 100, 800, 600}, 0);
    Build();
    const QRect geometry = frame->geometry();
    WaitForSettledLayout();
    const QByteArray layout = frame->saveState();
    for (const CloseWay& way : kCloseWays) {
        SCOPED_TRACE(way.what);
        Run(CommandId::kFullScreen);
        ASSERT_TRUE(frame->isFullScreen());
        CFullScreenDlg* dialog = Placement().FullScreenDialog();
        ASSERT_TRUE(dialog->isVisible());

        way.close(*dialog);
        ASSERT_TRUE(
            WaitFor([&] { return !Placement().IsFullScreen() && frame->geometry() == geometry; }));
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_FALSE(frame->menuWidget()->isHidden());
        EXPECT_FALSE(frame->statusBar()->isHidden());
        EXPECT_EQ(frame->saveState(), layout);
        // The frame's own hiding of the dialog is no way out: nothing toggles again.
        QTest::qWait(50);
        // WaitFor returns as soon as its condition holds, so a second toggle still queued would go
        // unnoticed without the pause before this check.
        EXPECT_FALSE(Placement().IsFullScreen());
        EXPECT_EQ(frame->geometry(), geometry);
    }
    frame->Shutdown();
}

// Where the keyboard is in the frame rather than in "Close": an Esc that nothing there uses
// leaves full screen as "Close" does; one that a menu or an editor uses is theirs.
TEST_F(FramePlacementTest, AnEscTheFrameDoesNotUseLeavesFullScreen) {
    Save({100, 100, 800, 600}, 0);
    Build();
    const QRect geometry = frame->geometry();
    CKestrelView* grid = frame->ChannelGrid();
    // The list belongs to the grid and is deleted with it. Items are not editable by default,
    // hence the flag, and a child added to a parent already shown stays hidden until show().
    auto* editable = new QListWidget(grid);
    auto* item = new QListWidgetItem(QStringLiteral("an item"), editable);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    editable->show();

    Run(CommandId::kFullScreen);
    ASSERT_TRUE(frame->isFullScreen());

    // The grid's context menu closes on Esc, from its filter slider too.
    const std::function<void(QMenu&)> menuEscapes[] = {
        [](QMenu& menu) { QTest::keyClick(&menu, Qt::Key_Escape); },
        [grid](QMenu& /*menu*/) {
            QTest::keyClick(&grid->ContextMenu().FilterSlider(), Qt::Key_Escape);
        },
    };
    // One Esc goes to the menu itself, the other to the slider inside it, from where it must still
    // close the menu.
    for (const auto& escape : menuEscapes) {
        grid->OpenContextMenu(0, grid->mapToGlobal(QPoint(10, 10)));
        QMenu& menu = grid->ContextMenu().Menu();
        ASSERT_TRUE(WaitFor([&] { return menu.isVisible(); }));
        escape(menu);
        ASSERT_TRUE(WaitFor([&] { return !menu.isVisible(); }));
    }
    // The user clicks into the frame.
    const auto clickIntoFrame = [&] {
        // Entering full screen gives the keyboard to "Close", so the frame has to become the
        // active window before a widget in it can hold the focus.
        frame->activateWindow();
        return WaitFor([&] { return QApplication::activeWindow() == frame.get(); });
    };
    // An item's editor ends the edit on Esc.
    ASSERT_TRUE(clickIntoFrame());
    editable->editItem(item);
    auto* editor = editable->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(WaitFor([&] { return editor->hasFocus(); }));
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !editor->isVisible(); }));
    QTest::qWait(50);
    // This covers the menu's two Escs as well as the editor's: nothing since the first Run()
    // enters full screen again, so an exit by one of them would still show.
    EXPECT_TRUE(Placement().IsFullScreen());
    EXPECT_TRUE(frame->isFullScreen());

    // Panes that have no use for Esc.
    const std::pair<const char*, QWidget*> panes[] = {
        {"channel grid", grid},
        {"spectrum panel", frame->SpectrumPanel()},
    };
    for (const auto& [what, pane] : panes) {
        SCOPED_TRACE(what);
        // The first pane finds the frame still in full screen from the steps above; its Esc ends
        // that, so the second has to enter again.
        if (!Placement().IsFullScreen()) {
            Run(CommandId::kFullScreen);
        }
        ASSERT_TRUE(frame->isFullScreen());
        ASSERT_TRUE(clickIntoFrame());
        pane->setFocus();
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == pane; }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(
            WaitFor([&] { return !Placement().IsFullScreen() && frame->geometry() == geometry; }));
        EXPECT_FALSE(Placement().FullScreenDialog()->isVisible());
        EXPECT_FALSE(frame->menuWidget()->isHidden());
        EXPECT_FALSE(frame->statusBar()->isHidden());

        // Out of full screen, Esc is nothing to the frame.
        QTest::keyClick(pane, Qt::Key_Escape);
        QTest::qWait(50);
        // Full screen is a toggle, so an Esc passed on as the command regardless of the state
        // would switch it on here.
        EXPECT_FALSE(Placement().IsFullScreen());
        EXPECT_EQ(frame->geometry(), geometry);
    }
    frame->Shutdown();
}

TEST_F(FramePlacementTest, ClosingInFullScreenKeepsThePlacementFromBefore) {
    for (const int zoom : {1, 0}) {
        Save({1300, 50, 600, 450}, zoom);
        Build();
        Run(CommandId::kFullScreen);
        ASSERT_TRUE(frame->isFullScreen());
        frame->Shutdown();
        // The edges are 1300 + 600 = 1900 and 50 + 450 = 500. Saving the geometry of the moment
        // instead would store the whole right monitor, 1280, 0, 2304, 768.
        EXPECT_EQ(Saved(), (ScreenRect{1300, 50, 1900, 500})) << zoom;
        EXPECT_EQ(SavedZoom(), zoom);
    }
}

// Runs the commands posted to a bare frame through its table, as the main frame does.
class CommandRunner : public QObject {
  public:
    explicit CommandRunner(CCommandRegistry& commands) : m_commands(commands) {}
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() != CCommandEvent::Type()) {
            return false;
        }
        // The type check above is what makes this cast valid. Returning true then stops the event
        // from going on to the frame; other events pass through untouched.
        m_commands.Execute(static_cast<CCommandEvent*>(event)->Id());
        return true;
    }

  private:
    CCommandRegistry& m_commands;
};

// Native Wayland: no positions, no monitors to pick, "Close" inside the frame.
TEST(FramePlacementWayland, KeepsSizeAndStateOnlyAndClosesFullScreenFromInside) {
    CMemorySettingsStore settings;
    testing::ResetAppState(&settings);
    Save({1300, 50, 600, 450}, 0);
    QMainWindow frame;
    frame.setMenuBar(new QMenuBar);
    frame.statusBar();
    CCommandRegistry commands;
    // The window system is given explicitly, so the Wayland rules apply whatever platform the test
    // runs on. The placement is declared after the frame and the registry it is given and is
    // therefore destroyed before them.
    CFramePlacement placement(frame, commands, CFramePlacement::WindowSystem::Wayland);
    frame.setGeometry(10, 20, 300, 200);
    EXPECT_FALSE(placement.RestoreWindowPlacement());
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame, testing::kWaitMs));
    // The position set above stays and the saved size replaces 300 x 200; the saved 1300, 50 is
    // ignored.
    EXPECT_EQ(frame.geometry(), QRect(10, 20, 600, 450));
    EXPECT_EQ(placement.MonitorCount(), 0);
    EXPECT_TRUE(placement.EnumerateMonitors().empty());
    // The command is accepted even with no monitor to pick, but it neither moves nor maximises the
    // window.
    EXPECT_TRUE(commands.Execute(5020));
    EXPECT_EQ(frame.geometry(), QRect(10, 20, 600, 450));
    EXPECT_FALSE(frame.isMaximized());

    ASSERT_TRUE(commands.Execute(CommandId::kFullScreen));
    QApplication::processEvents();
    EXPECT_TRUE(frame.isFullScreen());
    CFullScreenDlg* dialog = placement.FullScreenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isWindow());
    EXPECT_EQ(dialog->parentWidget(), &frame);
    EXPECT_TRUE(dialog->isVisible());
    // As a child, the dialog is placed in the frame's own coordinates: no screen offset, and no +
    // 1, since width() is already a count of pixels.
    ASSERT_TRUE(WaitFor([&] {
        return dialog->pos() == QPoint(frame.width() - dialog->width() - 20, 20);
    })) << dialog->pos().x()
        << " " << frame.width();
    EXPECT_GT(frame.width(), 600);  // the compositor's output

    ASSERT_TRUE(commands.Execute(CommandId::kFullScreen));
    QApplication::processEvents();
    EXPECT_FALSE(frame.isFullScreen());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(frame.size(), QSize(600, 450));

    // Esc or a close of the "Close" inside the frame leaves full screen too.
    CommandRunner runner(commands);
    // The calls above run the command directly. Leaving through the dialog sends it to the frame
    // as an event instead, and this bare frame needs the filter to carry it out.
    frame.installEventFilter(&runner);
    for (const CloseWay& way : kCloseWays) {
        SCOPED_TRACE(way.what);
        ASSERT_TRUE(commands.Execute(CommandId::kFullScreen));
        QApplication::processEvents();
        ASSERT_TRUE(frame.isFullScreen());
        // This is the dialog obtained on the first entry: it is hidden on leaving and shown again,
        // so the pointer has to stay valid from one entry to the next.
        way.close(*dialog);
        ASSERT_TRUE(WaitFor([&] { return !placement.IsFullScreen(); }));
        EXPECT_FALSE(frame.isFullScreen());
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_FALSE(frame.menuWidget()->isHidden());
        EXPECT_FALSE(frame.statusBar()->isHidden());
        EXPECT_EQ(frame.size(), QSize(600, 450));
    }
    frame.removeEventFilter(&runner);
    placement.SaveWindowPlacement();
    EXPECT_EQ(SavedZoom(), 0);
    testing::ResetAppState(nullptr);
}

}  // namespace
}  // namespace kestrel
