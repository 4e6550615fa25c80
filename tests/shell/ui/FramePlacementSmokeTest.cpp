// The main window's placement on a real X server without a window manager: nothing maximises
// or fills the screen for the program, nor gives a window the keyboard, so the states are Qt's,
// the rectangles the program's and the keyboard where the program puts it.
#include <gtest/gtest.h>

#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <functional>

#include "controls/ui/ThemedButton.h"
#include "shell/CommandIds.h"
#include "shell/ui/FullScreenDlg.h"
#include "tests/shell/ui/FramePlacementFixture.h"

namespace kestrel {
namespace {

using testing::Save;
using testing::WaitFor;

class FramePlacementSmoke : public testing::PlacementFrameTest {
  protected:
    void SetUp() override {
        if (qgetenv("QT_QPA_PLATFORM") != "xcb") {
            GTEST_SKIP() << "no X server from the test services";
        }
        PlacementFrameTest::SetUp();
    }
};

TEST_F(FramePlacementSmoke, FullScreenAndBack) {
    const QRect normal(100, 80, 800, 600);
    Save(normal, 1);
    Build();
    EXPECT_TRUE(frame->isMaximized());
    ASSERT_TRUE(WaitFor([&] { return frame->geometry() == normal; }));
    const QRect screen = frame->screen()->geometry();

    // Twice by "Close", then by Esc: where "Close" took the keyboard as it showed, and in the
    // frame once the user went there.
    const struct {
        const char* what;
        std::function<void(CFullScreenDlg&)> leave;
    } ways[] = {
        {"Close",
         [](CFullScreenDlg& dialog) { QTest::mouseClick(dialog.CloseButton(), Qt::LeftButton); }},
        {"Close again",
         [](CFullScreenDlg& dialog) { QTest::mouseClick(dialog.CloseButton(), Qt::LeftButton); }},
        {"Esc in Close",
         [](CFullScreenDlg& /*dialog*/) {
             QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
         }},
        {"Esc in the frame",
         [this](CFullScreenDlg& /*dialog*/) {
             frame->activateWindow();
             ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == frame.get(); }));
             QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        Run(CommandId::kFullScreen);
        EXPECT_TRUE(frame->isFullScreen());
        ASSERT_TRUE(WaitFor([&] { return frame->geometry() == screen; }))
            << frame->geometry().width() << "x" << frame->geometry().height();
        EXPECT_TRUE(frame->menuWidget()->isHidden());
        EXPECT_TRUE(frame->statusBar()->isHidden());
        CFullScreenDlg* dialog = Placement().FullScreenDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, testing::kWaitMs));
        const QPoint corner(screen.right() + 1 - dialog->width() - 20, screen.top() + 20);
        ASSERT_TRUE(WaitFor([&] { return dialog->frameGeometry().topLeft() == corner; }))
            << dialog->frameGeometry().x() << "," << dialog->frameGeometry().y();
        // "Close" has the X server's keyboard focus, which no window manager gave it here.
        ASSERT_TRUE(
            WaitFor([&] { return QGuiApplication::focusWindow() == dialog->windowHandle(); }));

        way.leave(*dialog);
        ASSERT_TRUE(WaitFor([&] { return !Placement().IsFullScreen(); }));
        EXPECT_TRUE(frame->isMaximized());
        ASSERT_TRUE(WaitFor([&] { return frame->geometry() == normal; }))
            << frame->geometry().x() << "," << frame->geometry().y();
        EXPECT_FALSE(dialog->isVisible());
        // The keyboard is back in the frame.
        EXPECT_TRUE(
            WaitFor([&] { return QGuiApplication::focusWindow() == frame->windowHandle(); }));
        EXPECT_FALSE(frame->menuWidget()->isHidden());
        EXPECT_FALSE(frame->statusBar()->isHidden());
    }
}

// Qt sees a second monitor only where the X server reports one as such; Xvfb's Xinerama screens
// appear to Qt 6.4 as one.
TEST_F(FramePlacementSmoke, MoveToMonitorMaximisesThereAndChecksItsButton) {
    if (QGuiApplication::screens().size() < 2) {
        GTEST_SKIP() << "Qt sees one screen";
    }
    Save({100, 80, 800, 600}, 0);
    Build();
    const std::vector<ScreenRect> monitors = Placement().EnumerateMonitors();
    const ScreenRect second = monitors[1];
    Run(5021);
    EXPECT_TRUE(frame->isMaximized());
    ASSERT_TRUE(WaitFor([&] {
        const QRect at = frame->geometry();
        return at.x() == second.left && at.y() == second.top;
    }));
    EXPECT_TRUE(Checked(5021));
    EXPECT_FALSE(Checked(5020));
}

}  // namespace
}  // namespace kestrel
