#include "shell/ui/KestrelApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/FolderPaths.h"
#include "definitions/ChannelDefns.h"
#include "shell/ui/MainFrame.h"
#include "tests/definitions/FileTestUtil.h"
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

TEST(KestrelApp, ADamagedDefinitionsFileIsSaidOnceAndKept) {
    testing::ResetAppState(nullptr);
    ASSERT_TRUE(GetFolderPaths().CreateUserFolder());
    const std::string path = CChannelDefns::FilePathIn(GetFolderPaths().GetUserFolder());
    const std::string damaged = "<Vantreco-Kestrel><Defn Title='cut short'>";
    testing::WriteWholeFile(path, damaged);
    {
        CKestrelApp app;
        testing::BoxCatcher box;
        AppStartOptions options;
        options.singleInstance = false;
        ASSERT_TRUE(app.InitInstance(options));
        ASSERT_TRUE(testing::WaitFor([&box] { return box.seen > 0; }));
        testing::WaitFor([] { return false; }, 300);
        EXPECT_EQ(box.seen, 1);
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.format, Qt::PlainText);
        const std::string text = box.text.toStdString();
        EXPECT_NE(text.find("\"" + path + "\" cannot be read: "), std::string::npos) << text;
        EXPECT_NE(text.find("kept as it is, and copied aside before the first save writes over it"),
                  std::string::npos)
            << text;
        EXPECT_EQ(testing::ReadWholeFile(path), damaged);
        app.MainFrame()->close();
    }
    std::filesystem::remove(path);
    testing::ResetAppState(nullptr);
}

}  // namespace
}  // namespace kestrel
