// The UI thread's longest stall while the keyring does not answer: the Connect dialog reads the
// stored password from a stopped Secret Service (until the read gives up), then stores a typed
// one (until the write gives up and the key file takes it). A 5 ms timer of the UI thread ticks
// throughout; the longest gap between two ticks is what a user would feel as a frozen window.
// Run under scripts/with-test-services.sh (its private keyring is stopped with SIGSTOP).
#include <time.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

#include "console/ui/ConnectDlg.h"
#include "core/SettingsStore.h"
#include "platform/SecretStore.h"
#include "tests/support/KeyringStall.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using Clock = std::chrono::steady_clock;

// The calling thread's processor time.
Clock::duration ThreadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The longest gap between the UI thread's timer ticks while a phase runs.
class CTickWatch {
  public:
    CTickWatch() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.setTimerType(Qt::PreciseTimer);
    }
    void Start() {
        m_last = Clock::now();
        m_lastCpu = ThreadCpuTime();
        m_longestCpu = {};
        m_longest = {};
        m_ticks = 0;
        m_timer.start(5);
    }
    void Tick() {
        const Clock::time_point now = Clock::now();
        const Clock::duration cpu = ThreadCpuTime();
        if (now - m_last > m_longest) {
            m_longestEnd = now;
            m_longestGapCpu = cpu - m_lastCpu;
        }
        m_longest = std::max(m_longest, now - m_last);
        m_longestCpu = std::max(m_longestCpu, cpu - m_lastCpu);
        m_last = now;
        m_lastCpu = cpu;
        ++m_ticks;
    }
    double LongestMs() const {
        return std::chrono::duration<double, std::milli>(m_longest).count();
    }
    int Ticks() const { return m_ticks; }
    Clock::time_point LongestEnd() const { return m_longestEnd; }
    // The thread's own work in the longest gap, and its longest stretch of work between ticks:
    // a gap with little work of its own is the machine's, not the program's.
    double LongestGapCpuMs() const {
        return std::chrono::duration<double, std::milli>(m_longestGapCpu).count();
    }
    double LongestCpuMs() const {
        return std::chrono::duration<double, std::milli>(m_longestCpu).count();
    }

  private:
    QTimer m_timer;
    Clock::time_point m_last;
    Clock::duration m_longest{};
    Clock::time_point m_longestEnd;
    Clock::duration m_lastCpu{};
    Clock::duration m_longestGapCpu{};
    Clock::duration m_longestCpu{};
    int m_ticks = 0;
};

// Runs the event loop as the program does until done() holds.
void RunUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

void Report(const char* phase, const CTickWatch& watch, Clock::time_point began) {
    const auto ms = [](Clock::duration span) {
        return std::chrono::duration<double, std::milli>(span).count();
    };
    std::printf(
        "%s over %.0f ms, %d ticks of 5 ms:\n  longest UI-thread gap %.2f ms (ending %.0f "
        "ms in, %.2f ms of it the thread's own work); longest work between ticks %.2f "
        "ms\n",
        phase, ms(Clock::now() - began), watch.Ticks(), watch.LongestMs(),
        ms(watch.LongestEnd() - began), watch.LongestGapCpuMs(), watch.LongestCpuMs());
}

int Run() {
    if (!testing::KeyringAnswers()) {
        std::printf("no keyring on the session bus: run under scripts/with-test-services.sh\n");
        return 0;
    }
    const testing::CTempDir folder;
    CMemorySettingsStore store;
    CRegistryOptions options;
    options.SetStore(&store);
    const auto vault =
        MakePasswordVault((folder / "Kestrel.conf").string(), folder.Path().string());
    if (testing::ProtectNow(*vault, "kept-secret").value != "kestrel-keyring:") {
        std::printf("the keyring did not store the password\n");
        return 1;
    }
    std::string error;
    store.Write(CRegistryOptions::kSection, "CConnectDlg::m_strPassword",
                "kestrel-keyring:", error);

    // The first dialog of the process pays for Qt's fonts and style, keyring or not.
    {
        CMemorySettingsStore emptyStore;
        CRegistryOptions emptyOptions;
        emptyOptions.SetStore(&emptyStore);
        CConnectDlg warmUp(nullptr, false, *vault, QFont(), emptyOptions);
        warmUp.show();
        QCoreApplication::processEvents();
    }

    testing::CKeyringStall stall;
    if (!stall.Stalled()) {
        std::printf("no Secret Service process found on the bus\n");
        return 1;
    }
    CTickWatch watch;
    std::unique_ptr<CConnectDlg> dialog;

    // Opening the dialog (an automatic Connect) and reading the stored password.
    watch.Start();
    Clock::time_point began = Clock::now();
    QTimer::singleShot(20, [&] {
        dialog = std::make_unique<CConnectDlg>(nullptr, true, *vault, QFont(), options);
        dialog->show();
    });
    QLineEdit* password = nullptr;
    RunUntil([&] {
        password = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("password")) : nullptr;
        return password != nullptr && password->isEnabled();
    });
    Report("read with the keyring stopped", watch, began);

    // Confirming a typed password: the write gives up, the key file keeps it.
    password->setText(QStringLiteral("typed-secret"));
    watch.Start();
    began = Clock::now();
    QTimer::singleShot(
        20, [&] { dialog->findChild<QPushButton*>(QStringLiteral("connect"))->click(); });
    RunUntil([&] { return dialog->result() == QDialog::Accepted; });
    Report("write with the keyring stopped", watch, began);
    stall.Resume();
    testing::ProtectNow(*vault, "");
    return 0;
}

}  // namespace
}  // namespace kestrel

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QApplication app(argc, argv);
    return kestrel::Run();
}
