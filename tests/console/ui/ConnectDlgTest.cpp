/*
 * Runs the connect dialog against a real settings file and password vault, and checks what it
 * shows, what it returns and what it leaves on disk. The fixture starts without a settings file; a
 * test that needs stored values writes them before it makes the dialog. The stored password
 * arrives through the event loop, with its field disabled until then, so tests pump events until
 * the field is enabled. An accepted dialog saves its fields, a password going to the file as a
 * vault text that begins with "kestrel-". The last test stops the keyring and follows the dialog
 * through a read and a write that get no answer.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>

#include "console/ui/ConnectDlg.h"
#include "controls/ui/CourierFont.h"
#include "controls/ui/DataComboBox.h"
#include "controls/ui/MarkupStatic.h"
#include "platform/QtSettingsStore.h"
#include "platform/SecretStore.h"
#include "tests/support/KeyringStall.h"
#include "tests/support/QtPrint.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

// How long the test's keyring may take to answer (the program allows 10 s).
constexpr std::chrono::milliseconds kTestBound(1500);

// Runs the event loop until done() holds; false if a minute passed first.
bool ProcessEventsUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(60000);
    while (!done() && !deadline.hasExpired()) {
        // Handles events for at most 10 ms a pass, so done() is looked at again soon even when
        // events keep coming.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Asked once more, so a condition that came true in the last pass counts even if the deadline
    // has expired by then.
    return done();
}

// The dialog over the program's real settings file (in the test's own config folder) and the
// password vault the program uses (the keyring of the test services when it runs).
class ConnectDlgTest : public ::testing::Test {
  protected:
    // The file goes first, so values saved by an earlier test cannot turn a first run into a later
    // one. kTestBound replaces the program's longer wait, which keeps the stalled keyring test
    // short.
    ConnectDlgTest() {
        QFile::remove(QString::fromStdString(m_settings.FileName()));
        m_options.SetStore(&m_settings);
        m_vault = MakePasswordVault(m_settings.FileName(), m_folder.Path().string(),
                                    KeyringUse::kAsk, kTestBound);
    }
    ~ConnectDlgTest() override {
        testing::ProtectNow(*m_vault, "");  // leaves no keyring item behind
    }

    // A dialog whose stored password has been read.
    std::unique_ptr<CConnectDlg> ReadDialog() {
        // Made without automatic OK, so pumping events here cannot close the dialog. The password
        // field becomes enabled when the read has ended, whether it gave a password or not.
        auto dialog = Dialog(false);
        auto* password = Child<QLineEdit>(*dialog, "password");
        EXPECT_TRUE(ProcessEventsUntil([password] { return password->isEnabled(); }));
        return dialog;
    }
    std::unique_ptr<CConnectDlg> Dialog(bool autoAccept) {
        // The dialog works on the fixture's vault, so it has to be gone before the fixture is. The
        // tests keep it in a local variable, which sees to that.
        return std::make_unique<CConnectDlg>(nullptr, autoAccept, *m_vault,
                                             CreateCourierFont(10, false), m_options);
    }
    template <typename T>
    static T* Child(CConnectDlg& dialog, const char* name) {
        // Looks the widget up by type and object name together, so renaming a widget or changing
        // its class in the dialog breaks these tests. A miss is reported with the name and null is
        // still returned.
        T* child = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // Reads the file afresh from disk at each call, past any state held by m_settings. A file that
    // cannot be opened gives an empty array, in which no text is found.
    QByteArray SettingsFileBytes() {
        QFile file(QString::fromStdString(m_settings.FileName()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Members are destroyed in reverse order: the vault goes before the settings and the folder
    // whose paths it was made from.
    testing::CTempDir m_folder;
    CQtSettingsStore m_settings;
    CRegistryOptions m_options;
    std::unique_ptr<IPasswordStore> m_vault;
};

TEST_F(ConnectDlgTest, FirstRunShowsTheDefaultsAndWantsEveryField) {
    auto dialog = Dialog(false);
    auto* address = Child<CDataComboBox>(*dialog, "address");
    auto* port = Child<QLineEdit>(*dialog, "port");
    auto* udp = Child<QLineEdit>(*dialog, "udpPort");
    auto* password = Child<QLineEdit>(*dialog, "password");
    auto* connectButton = Child<QPushButton>(*dialog, "connect");
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Connect"));
    EXPECT_TRUE(Child<CMarkupStatic>(*dialog, "header")->HasElement());
    EXPECT_EQ(address->currentText(), QStringLiteral("localhost"));
    EXPECT_EQ(address->count(), 1);
    EXPECT_EQ(port->text(), QStringLiteral("50009"));
    EXPECT_EQ(udp->text(), QStringLiteral("50009"));
    EXPECT_EQ(password->text(), QString());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(password->font().fixedPitch());
    // The password is the one field without a default, so it alone holds the button back here.
    EXPECT_FALSE(connectButton->isEnabled());

    // Blanks alone do not count as a password.
    password->setText(QStringLiteral("   "));
    EXPECT_FALSE(connectButton->isEnabled());
    password->setText(QStringLiteral("secret"));
    EXPECT_TRUE(connectButton->isEnabled());
    port->clear();
    // Sent as key presses because setText() would bypass an input check. The letter and the blank
    // are dropped one by one and the digits around them stay: "12a 3" becomes "123".
    QTest::keyClicks(port, QStringLiteral("12a 3"));
    EXPECT_EQ(port->text(), QStringLiteral("123"));
    // Port and password are filled at this point, so the empty UDP port is what disables the
    // button.
    udp->clear();
    EXPECT_FALSE(connectButton->isEnabled());
}

TEST_F(ConnectDlgTest, OkStoresTheFieldsButNeverThePasswordInClear) {
    {
        auto dialog = Dialog(false);
        // The blank at the end is deliberate: Fields() below must give the address without it.
        Child<CDataComboBox>(*dialog, "address")->setEditText(QStringLiteral("console.example "));
        Child<QLineEdit>(*dialog, "port")->setText(QStringLiteral("6000"));
        Child<QLineEdit>(*dialog, "password")->setText(QStringLiteral("Sw0rdfish-secret"));
        Child<QCheckBox>(*dialog, "autoConnect")->setChecked(true);
        // exec() blocks until the dialog closes, so the click is queued beforehand and runs inside
        // its event loop.
        QTimer::singleShot(0, [&dialog] { Child<QPushButton>(*dialog, "connect")->click(); });
        ASSERT_EQ(dialog->exec(), QDialog::Accepted);
        // The UDP port was not touched and keeps its default, 50009.
        EXPECT_EQ(dialog->Fields(), (ConsoleConnectSettings{"console.example", "6000", "50009",
                                                            "Sw0rdfish-secret", true}));
    }
    const QByteArray file = SettingsFileBytes();
    EXPECT_TRUE(file.contains("console.example")) << file.toStdString();
    // Looks for a part of the password, so a fragment in the file fails the test too.
    EXPECT_FALSE(file.contains("Sw0rdfish")) << file.toStdString();
    // Both sealed forms, "kestrel-keyring:" and "kestrel-sodium:", begin this way, so the check
    // holds with or without a running keyring.
    EXPECT_TRUE(file.contains("kestrel-")) << file.toStdString();

    // The next dialog reads it all back.
    auto again = ReadDialog();
    EXPECT_EQ(Child<QLineEdit>(*again, "password")->text(), QStringLiteral("Sw0rdfish-secret"));
    EXPECT_EQ(Child<CDataComboBox>(*again, "address")->currentText(),
              QStringLiteral("console.example"));
    EXPECT_TRUE(Child<QCheckBox>(*again, "autoConnect")->isChecked());
}

TEST_F(ConnectDlgTest, AutoAcceptConfirmsAtOnceEvenWithAnEmptyPassword) {
    std::string error;
    m_settings.Write("Options", "CConnectDlg::m_bAutoConnect", "1", error);
    auto dialog = Dialog(true);
    // The automatic OK does not depend on the button: the dialog is accepted below although a user
    // could not press Connect.
    EXPECT_FALSE(Child<QPushButton>(*dialog, "connect")->isEnabled());
    EXPECT_EQ(dialog->exec(), QDialog::Accepted);
    EXPECT_EQ(dialog->Fields(), (ConsoleConnectSettings{"localhost", "50009", "50009", "", true}));
    // An empty password is not sealed, so no vault text appears in the file.
    EXPECT_FALSE(SettingsFileBytes().contains("kestrel-"));
}

TEST_F(ConnectDlgTest, AnOldPlainPasswordIsProtectedByAnAutoAcceptedOk) {
    std::string error;
    // A stored text without a vault prefix is taken as the password itself. Accepting the dialog
    // then replaces it with the sealed form.
    m_settings.Write("Options", "CConnectDlg::m_strPassword", "plain-old-pass", error);
    auto dialog = Dialog(true);
    EXPECT_EQ(dialog->exec(), QDialog::Accepted);
    EXPECT_EQ(dialog->Fields().password, "plain-old-pass");
    EXPECT_FALSE(SettingsFileBytes().contains("plain-old-pass"));
    // The temporary dialog lives to the end of the full expression, long enough for text() to
    // return its own string.
    EXPECT_EQ(Child<QLineEdit>(*ReadDialog(), "password")->text(),
              QStringLiteral("plain-old-pass"));
}

// The automatic OK is queued by the dialog's showing; a Cancel that comes first, in the same pass
// of the event loop, must win: the dialog stays rejected and nothing is saved.
TEST_F(ConnectDlgTest, ACancelBeforeTheQueuedAutomaticOkRunsConnectsNothing) {
    std::string error;
    m_settings.Write("Options", "CConnectDlg::m_bAutoConnect", "1", error);
    auto dialog = Dialog(true);
    // Cancels just before the dialog's first queued call is delivered: the automatic OK.
    class CancelFirst : public QObject {
      public:
        explicit CancelFirst(CConnectDlg& dialog) : m_dialog(dialog) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            // Qt delivers a queued call to an object as a MetaCall event. The flag is set before
            // reject(), so further events, even ones sent from inside it, do not cancel again.
            if (watched == &m_dialog && event->type() == QEvent::MetaCall && !m_bCancelled) {
                m_bCancelled = true;
                m_dialog.reject();
            }
            // Lets the event through: the queued OK still runs, now on a rejected dialog, and that
            // is the case under test.
            return false;
        }
        bool m_bCancelled = false;

      private:
        CConnectDlg& m_dialog;
    } cancelFirst(*dialog);
    // Installed before show(), because showing the dialog is what queues the OK.
    dialog->installEventFilter(&cancelFirst);
    dialog->show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return cancelFirst.m_bCancelled; }));
    // One more pass delivers what was still queued, so a late accept would show up in the checks
    // below.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
    // The test itself wrote m_bAutoConnect, so the file is not empty. The address key is there
    // only if the dialog saved its fields.
    EXPECT_FALSE(SettingsFileBytes().contains("m_strAddress")) << SettingsFileBytes().toStdString();
}

TEST_F(ConnectDlgTest, DroppingTheListDownKeepsTheTypedAddressAndNoDuplicates) {
    auto dialog = Dialog(false);
    dialog->show();
    auto* address = Child<CDataComboBox>(*dialog, "address");
    address->setEditText(QStringLiteral("10.0.0.7"));
    // The first drop adds the typed address to the list; the second must find it there and not add
    // it again.
    for (int drop = 0; drop < 2; ++drop) {
        address->showPopup();
        address->hidePopup();
    }
    QStringList items;
    for (int index = 0; index < address->count(); ++index) {
        items << address->itemText(index);
    }
    EXPECT_EQ(items, (QStringList{QStringLiteral("10.0.0.7"), QStringLiteral("localhost")}));
    EXPECT_EQ(address->currentText(), QStringLiteral("10.0.0.7"));

    // An empty text is not an address to keep: the list stays at two entries, and no entry becomes
    // the current one in its place.
    address->setEditText(QString());
    address->showPopup();
    address->hidePopup();
    EXPECT_EQ(address->currentIndex(), -1);
    EXPECT_EQ(address->currentText(), QString());
    EXPECT_EQ(address->count(), 2);
}

// The keyring stopped: the dialog keeps processing events and says it waits, an automatic OK
// waits too, the read gives up after the bound and leaves the dialog open for the user; a typed
// password is then sealed with the key file when the keyring does not answer the write either.
TEST_F(ConnectDlgTest, AKeyringThatDoesNotAnswerLeavesTheDialogLiveAndLosesNoPassword) {
    // The other tests run with either form of the vault, but this one needs a keyring process that
    // it can stop.
    if (!testing::KeyringAnswers()) {
        GTEST_SKIP() << "no unlocked keyring on the session bus (run under with-test-services.sh)";
    }
    // Must come before the stall, since the keyring has to answer this write. The returned text is
    // a bare marker: the password is in the keyring, and the marker in the settings sends the
    // dialog there.
    ASSERT_EQ(testing::ProtectNow(*m_vault, "kept-secret").value, "kestrel-keyring:");
    std::string error;
    m_settings.Write("Options", "CConnectDlg::m_strPassword", "kestrel-keyring:", error);
    testing::CKeyringStall stall;
    ASSERT_TRUE(stall.Stalled()) << "no Secret Service process found on the bus";

    auto dialog = Dialog(true);
    auto* password = Child<QLineEdit>(*dialog, "password");
    auto* notice = Child<QLabel>(*dialog, "notice");
    auto* connectButton = Child<QPushButton>(*dialog, "connect");
    dialog->show();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QStringLiteral("Waiting for the keyring to give the password..."));
    EXPECT_FALSE(password->isEnabled());
    // Only the password waits for the keyring; the port can be edited meanwhile.
    EXPECT_TRUE(Child<QLineEdit>(*dialog, "port")->isEnabled());

    // A timer of the dialog's thread keeps ticking while the read waits.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);
    QElapsedTimer waited;
    waited.start();
    ASSERT_TRUE(ProcessEventsUntil([password] { return password->isEnabled(); }));
    // The read began before the stopwatch did, so 50 ms are allowed for that: at least 1450 of the
    // 1500 ms must be seen here.
    EXPECT_GE(waited.elapsed(), kTestBound.count() - 50);
    // A 20 ms timer could fire about 75 times in 1500 ms. Asking for more than 5 leaves room for a
    // slow machine, yet fails if the read blocks the thread.
    EXPECT_GT(ticks, 5);

    // Given up: the auto-accepted dialog stays open, empty, and says why.
    QTest::qWait(100);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_EQ(password->text(), QString());
    EXPECT_FALSE(connectButton->isEnabled());
    // The bound of 1.5 s is shown in whole seconds, as 2 s.
    EXPECT_EQ(notice->text(), QStringLiteral("The stored password could not be read: the keyring "
                                             "did not answer within 2 s. Type it again."));

    password->setText(QStringLiteral("typed-new-secret"));
    connectButton->click();
    // click() has already returned: storing goes on in the background, and the dialog stays open
    // until it ends.
    EXPECT_EQ(notice->text(), QStringLiteral("Waiting for the keyring to store the password..."));
    EXPECT_FALSE(Child<QPushButton>(*dialog, "connect")->isEnabled());
    dialog->reject();  // no way out while the password is being stored
    EXPECT_TRUE(dialog->isVisible());
    // The keyring is still stopped, so the write has to run into its bound before the key file is
    // used and the dialog closes.
    ASSERT_TRUE(ProcessEventsUntil([&dialog] { return !dialog->isVisible(); }));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->Fields().password, "typed-new-secret");
    EXPECT_FALSE(SettingsFileBytes().contains("typed-new")) << SettingsFileBytes().toStdString();
    // This prefix shows that the password was sealed with the key file and not left to the
    // keyring.
    EXPECT_TRUE(SettingsFileBytes().contains("kestrel-sodium:"));

    // With the keyring answering again, the dialog must still give the newly typed password and
    // not "kept-secret", which the keyring was given at the start.
    stall.Resume();
    EXPECT_EQ(Child<QLineEdit>(*ReadDialog(), "password")->text(),
              QStringLiteral("typed-new-secret"));
}

}  // namespace
}  // namespace kestrel
