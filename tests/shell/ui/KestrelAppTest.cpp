/*
 * Runs a whole CKestrelApp inside the test process and checks how it starts, reports trouble,
 * closes and hands over to a restarted program. Each test begins by resetting the application
 * state, then calls InitInstance and looks at the main frame, the worker threads and the message
 * boxes caught. Where an app sits in an inner block, its destructor has run by the closing brace,
 * so the lines after it see what is left once the app is gone. The restart test depends on that
 * order, because its launcher runs only during destruction.
 */
#include "shell/ui/KestrelApp.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/FolderPaths.h"
#include "definitions/ChannelDefns.h"
#include "shell/CommandIds.h"
#include "shell/ui/CommandUpdater.h"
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
        // In place before InitInstance, because the box appears during the start-up itself.
        testing::BoxCatcher box;
        AppStartOptions options;
        options.singleInstance = false;
        EXPECT_FALSE(app.InitInstance(options));
        EXPECT_EQ(app.ExitStatus(), CKestrelApp::kWorkerStartFailed);
        EXPECT_EQ(box.seen, 1);
        EXPECT_EQ(box.caption, "Start");
        EXPECT_TRUE(box.text.contains("\"Data Main\"")) << box.text.toStdString();
        // A failed start still leaves a frame behind, already shut down and hidden; the checks
        // below dereference it.
        ASSERT_NE(app.MainFrame(), nullptr);
        EXPECT_TRUE(app.MainFrame()->IsShutDown());
        EXPECT_FALSE(app.MainFrame()->isVisible());
        // The test started this worker itself, yet the close after the failure stops it too.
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
    // No event loop runs here and nothing waits afterwards, so the workers must have stopped by
    // the time close() returns.
    app.MainFrame()->close();
    EXPECT_FALSE(app.Threads().Comms().IsRunning());
    EXPECT_EQ(app.ExitStatus(), 0);
}

TEST(KestrelApp, ADamagedDefinitionsFileIsSaidOnceAndKept) {
    testing::ResetAppState(nullptr);
    ASSERT_TRUE(GetFolderPaths().CreateUserFolder());
    const std::string path = CChannelDefns::FilePathIn(GetFolderPaths().GetUserFolder());
    // The Defn element is never closed, so this is not well-formed XML.
    const std::string damaged = "<Vantreco-Kestrel><Defn Title='cut short'>";
    testing::WriteWholeFile(path, damaged);
    {
        CKestrelApp app;
        testing::BoxCatcher box;
        AppStartOptions options;
        options.singleInstance = false;
        ASSERT_TRUE(app.InitInstance(options));
        ASSERT_TRUE(testing::WaitFor([&box] { return box.seen > 0; }));
        // The condition is never true, so this keeps waiting for the full 300 ms; a second box in
        // that time would raise the count to 2.
        testing::WaitFor([] { return false; }, 300);
        EXPECT_EQ(box.seen, 1);
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.format, Qt::PlainText);
        const std::string text = box.text.toStdString();
        EXPECT_NE(text.find("\"" + path + "\" cannot be read: "), std::string::npos) << text;
        EXPECT_NE(text.find("kept as it is, and copied aside before the first save writes over it"),
                  std::string::npos)
            << text;
        // Read while the app is still open: loading and reporting must leave the file byte for
        // byte as it was.
        EXPECT_EQ(testing::ReadWholeFile(path), damaged);
        app.MainFrame()->close();
    }
    std::filesystem::remove(path);
    testing::ResetAppState(nullptr);
}

// Whether a stream of this process plays on the sound server, as the server lists them.
bool ServerHasOurStream() {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
    if (!pactl.waitForFinished(testing::kWaitMs)) {
        ADD_FAILURE() << "pactl did not answer";
        // No answer counts as a stream still present, so a wait for its absence cannot pass by
        // mistake.
        return true;
    }
    // The quotes are part of the match: process 432 looks for "432" with both quotes and so does
    // not match a stream of process 4321.
    const QByteArray ours = "application.process.id = \"" + QByteArray::number(getpid()) + "\"";
    return pactl.readAllStandardOutput().contains(ours);
}

// An environment variable set for one test, and put back after it.
class CScopedEnv {
  public:
    CScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_bHad(qEnvironmentVariableIsSet(name)), m_previous(qgetenv(name)) {
        qputenv(name, value);
    }
    ~CScopedEnv() {
        if (m_bHad) {
            qputenv(m_name, m_previous);
        } else {
            qunsetenv(m_name);
        }
    }
    // A copy would put the variable back a second time, at the end of its own life.
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive this object; string literals do.
    const char* m_name;
    bool m_bHad;
    QByteArray m_previous;
};

TEST(KestrelApp, RestartStartsTheProgramOnceTheWorkersTheirSoundcardsAndTheInstanceAreGone) {
    testing::ResetAppState(nullptr);
    const char* pulse = std::getenv("KESTREL_TEST_PULSE");
    // Without the value "1" the soundcard steps are skipped and streamGone is simply true.
    const bool sound = pulse != nullptr && std::strcmp(pulse, "1") == 0;
    // The instance's lock and socket in a runtime folder of this test's own; the sound server
    // stays where it was.
    const QTemporaryDir runtime(QStringLiteral("/tmp/kestrel-rt-XXXXXX"));
    ASSERT_TRUE(runtime.isValid());
    std::unique_ptr<CScopedEnv> server;
    if (!qEnvironmentVariableIsSet("PULSE_SERVER")) {
        // Built from the old XDG_RUNTIME_DIR, so it has to come before that variable is changed
        // below: /run/user/1000 gives unix:/run/user/1000/pulse/native.
        server = std::make_unique<CScopedEnv>(
            "PULSE_SERVER", "unix:" + qgetenv("XDG_RUNTIME_DIR") + "/pulse/native");
    }
    const CScopedEnv folder("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());

    struct Start {
        QString program;
        QStringList arguments;
        bool appGone = false;
        bool instanceFree = false;
        bool streamGone = false;
    };
    // Declared outside the app's block because the launcher fills it while the app is being
    // destroyed.
    std::vector<Start> starts;
    {
        CKestrelApp app([&](const QString& program, const QStringList& arguments) {
            Start start{program, arguments};
            start.appGone = GetApp() == nullptr;
            // Tries to take the instance as the restarted program would; it gives it up again when
            // the launcher returns.
            CSingleInstance next;
            start.instanceFree = next.CheckInstance({});
            // The server drops a stream a moment after its client has let go.
            start.streamGone =
                !sound || testing::WaitFor([] { return !ServerHasOurStream(); }, 5000);
            starts.push_back(start);
            return true;
        });
        ASSERT_TRUE(app.InitInstance());
        // Shows that the instance was really held, so that finding it free in the launcher means
        // it was released.
        ASSERT_TRUE(app.Instance().HoldsInstance());
        if (sound) {
            CDemodThread& demod = app.Threads().Demod(0);
            demod.PostOpenSoundcard("Kestrel_Test_Sink_3", 0);
            // The open request is handled on the worker's own queue, so the soundcard's state
            // means something only once that queue is empty.
            ASSERT_TRUE(demod.WaitQueueEmpty(testing::kWaitMs));
            ASSERT_TRUE(demod.Soundcard().IsOpen());
            ASSERT_TRUE(ServerHasOurStream());
        }

        // The Restart command asks for the restart, then the frame closes as usual.
        app.MainFrame()->Updater().Execute(CommandId::kRestart);
        EXPECT_TRUE(app.Instance().IsRestartRequested());
        EXPECT_TRUE(testing::WaitFor([&] { return app.MainFrame()->IsShutDown(); }));
        // The restart is only noted so far: closing the frame launches nothing while the app
        // object lives.
        EXPECT_TRUE(starts.empty());
    }
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, QString::fromStdString(GetFolderPaths().GetProgramFile()));
    EXPECT_EQ(starts[0].arguments, QStringList{QString(CSingleInstance::kRestartSwitch)});
    EXPECT_TRUE(starts[0].appGone);
    EXPECT_TRUE(starts[0].instanceFree);
    EXPECT_TRUE(starts[0].streamGone);
    testing::ResetAppState(nullptr);
}

}  // namespace
}  // namespace kestrel
