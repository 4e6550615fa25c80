// One Kestrel per user, seen from real processes: the program itself and a small probe built on
// the same guard. Every test gives its processes a runtime folder of their own (the sound
// server stays reachable through PULSE_SERVER).
#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <memory>

#include "tests/shell/ui/UiTestSupport.h"

namespace kestrel {
namespace {

using testing::WaitFor;

class SingleInstanceProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(runtime.isValid());
        for (const char* name : {"config", "data", "tmp"}) {
            ASSERT_TRUE(QDir(folder.path()).mkdir(name));
        }
        environment = QProcessEnvironment::systemEnvironment();
        const QString sound = environment.value("XDG_RUNTIME_DIR");
        if (!sound.isEmpty() && !environment.contains("PULSE_SERVER")) {
            environment.insert("PULSE_SERVER", "unix:" + sound + "/pulse/native");
        }
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.insert("XDG_CONFIG_HOME", Path("config"));
        environment.insert("XDG_DATA_HOME", Path("data"));
        environment.insert("TMPDIR", Path("tmp"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("PROBE_PIDFILE", Path("restarted.pid"));
    }

    void TearDown() override {
        for (auto& process : processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(testing::kWaitMs);
            }
        }
        if (const qint64 pid = PidIn(Path("restarted.pid")); pid > 0) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }

    QString Path(const QString& name) const {
        return name.startsWith("runtime/") ? runtime.path() + name.mid(7)
                                           : folder.path() + "/" + name;
    }

    QProcess* Start(const QString& program, const QStringList& arguments) {
        processes.push_back(std::make_unique<QProcess>());
        QProcess* process = processes.back().get();
        process->setProcessEnvironment(environment);
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted(testing::kWaitMs)) << program.toStdString();
        return process;
    }

    // Runs the program to its end; its exit status, or -1 when it did not end normally.
    int RunToEnd(const QString& program) {
        QProcess* process = Start(program, {});
        if (!process->waitForFinished(testing::kWaitMs) ||
            process->exitStatus() != QProcess::NormalExit) {
            ADD_FAILURE() << program.toStdString() << " did not end normally: "
                          << process->readAllStandardError().toStdString();
            return -1;
        }
        return process->exitCode();
    }

    static bool WaitForLine(QProcess* process, const QByteArray& line) {
        QByteArray seen;
        return WaitFor([&] {
            seen += process->readAllStandardOutput();
            return seen.split('\n').contains(line);
        });
    }

    static qint64 PidIn(const QString& file) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) {
            return 0;
        }
        return in.readLine().trimmed().toLongLong();
    }

    qint64 LockOwner() const { return PidIn(Path("runtime/VantrecoKestrel.lock")); }

    QTemporaryDir folder;
    // A socket's path has room for 107 bytes: the runtime folder is a short one, as it is on a
    // desktop (/run/user/N).
    QTemporaryDir runtime{QStringLiteral("/tmp/kestrel-rt-XXXXXX")};
    QProcessEnvironment environment;
    std::vector<std::unique_ptr<QProcess>> processes;
    const QString kestrel = QStringLiteral(KESTREL_EXE);
    const QString probe = QStringLiteral(PROBE_EXE);
};

TEST_F(SingleInstanceProcessTest, ASecondStartRaisesTheFirstAndEndsWithZero) {
    QProcess* first = Start(probe, {"hold", Path("first.pid")});
    ASSERT_TRUE(WaitForLine(first, "holding"));
    EXPECT_EQ(RunToEnd(kestrel), 0);
    EXPECT_TRUE(WaitForLine(first, "raised"));
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(LockOwner(), first->processId());
}

TEST_F(SingleInstanceProcessTest, AKilledOwnersLockAndSocketDoNotBlockTheNextStart) {
    QProcess* first = Start(kestrel, {});
    ASSERT_TRUE(WaitFor([&] {
        return LockOwner() == first->processId() && QFile::exists(Path("runtime/VantrecoKestrel"));
    })) << first->state()
        << " " << first->readAllStandardError().toStdString()
        << QDir(runtime.path()).entryList().join(",").toStdString();
    first->kill();  // no chance to remove the lock or the socket
    ASSERT_TRUE(first->waitForFinished(testing::kWaitMs));
    ASSERT_TRUE(QFile::exists(Path("runtime/VantrecoKestrel.lock")));
    ASSERT_TRUE(QFile::exists(Path("runtime/VantrecoKestrel")));

    QProcess* next = Start(probe, {"hold", Path("next.pid")});
    ASSERT_TRUE(WaitForLine(next, "holding"));
    EXPECT_EQ(LockOwner(), next->processId());
    // The socket is the new holder's: a later start reaches it.
    EXPECT_EQ(RunToEnd(kestrel), 0);
    EXPECT_TRUE(WaitForLine(next, "raised"));
}

// A runtime folder whose path leaves no room for a socket's name beside it (a socket's path
// holds 107 bytes): the guard still holds and a second start still reaches the first.
TEST_F(SingleInstanceProcessTest, ALongRuntimeFolderStillGuardsOneInstance) {
    QString deep = runtime.path() + "/";
    deep += QString(150 - deep.size(), QLatin1Char('r'));
    ASSERT_EQ(deep.toLocal8Bit().size(), 150);
    ASSERT_TRUE(QDir().mkpath(deep));
    ASSERT_TRUE(QFile::setPermissions(
        deep, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    environment.insert("XDG_RUNTIME_DIR", deep);

    QProcess* first = Start(probe, {"hold", Path("first.pid")});
    ASSERT_TRUE(WaitForLine(first, "holding")) << first->readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(deep + "/VantrecoKestrel"));
    EXPECT_EQ(PidIn(deep + "/VantrecoKestrel.lock"), first->processId());
    EXPECT_EQ(RunToEnd(kestrel), 0);
    EXPECT_TRUE(WaitForLine(first, "raised"));
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(SingleInstanceProcessTest, TheRestartedProgramTakesTheLock) {
    QProcess* restarting = Start(probe, {"restart"});
    ASSERT_TRUE(restarting->waitForFinished(testing::kWaitMs));
    EXPECT_EQ(restarting->exitCode(), 0);
    ASSERT_TRUE(WaitFor([&] { return PidIn(Path("restarted.pid")) > 0; }));
    const qint64 child = PidIn(Path("restarted.pid"));
    EXPECT_NE(child, restarting->processId());
    EXPECT_EQ(LockOwner(), child);
    EXPECT_EQ(RunToEnd(kestrel), 0);  // the restarted program is the running one
}

}  // namespace
}  // namespace kestrel
