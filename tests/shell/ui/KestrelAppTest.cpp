#include "shell/ui/KestrelApp.h"

#include <gtest/gtest.h>

#include "shell/ui/MainFrame.h"
#include "tests/shell/ui/UiTestSupport.h"

namespace kestrel {
namespace {

TEST(KestrelApp, AWorkerThatDoesNotStartGivesOneBoxThenTheOrdinaryCloseAndStatusOne) {
    testing::ResetAppState(nullptr);
    {
        CKestrelApp app;
        // "Data Main" already runs on its queue, so the start-up cannot start it again.
        ASSERT_TRUE(app.Threads().DataMain().Start());
        testing::BoxCatcher box;
        AppStartOptions options;
        options.singleInstance = false;
        EXPECT_FALSE(app.InitInstance(options));
        EXPECT_EQ(app.ExitStatus(), CKestrelApp::kWorkerStartFailed);
        EXPECT_EQ(box.seen, 1);
        EXPECT_EQ(box.caption, "Start");
        EXPECT_TRUE(box.text.contains("\"Data Main\"")) << box.text.toStdString();
        ASSERT_NE(app.MainFrame(), nullptr);
        EXPECT_TRUE(app.MainFrame()->IsShutDown());
        EXPECT_FALSE(app.MainFrame()->isVisible());
        EXPECT_FALSE(app.Threads().DataMain().IsRunning());
        EXPECT_FALSE(app.Threads().Demod(14).IsRunning());
        EXPECT_FALSE(IsAppRunning());
    }
    EXPECT_EQ(GetApp(), nullptr);
    testing::ResetAppState(nullptr);
}

TEST(KestrelApp, StartsAndClosesInsideATestProcess) {
    testing::ResetAppState(nullptr);
    CKestrelApp app;
    AppStartOptions options;
    options.singleInstance = false;
    ASSERT_TRUE(app.InitInstance(options));
    EXPECT_EQ(GetApp(), &app);
    EXPECT_TRUE(IsAppRunning());
    ASSERT_NE(app.MainFrame(), nullptr);
    EXPECT_TRUE(app.MainFrame()->isVisible());
    EXPECT_TRUE(app.Threads().Demod(14).IsRunning());
    app.MainFrame()->close();
    EXPECT_FALSE(app.Threads().Comms().IsRunning());
    EXPECT_EQ(app.ExitStatus(), 0);
}

}  // namespace
}  // namespace kestrel
