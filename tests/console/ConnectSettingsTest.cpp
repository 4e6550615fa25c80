/*
 * Drives the connect dialog's settings without the dialog: load the fields, change them, save
 * them, then look at what the store holds. Most tests use a memory store and a vault with a key
 * file in a temporary folder, where loading and saving finish inside the call. The last one uses
 * the real keyring and has to run the event loop until the read ends. The password is the thread
 * through most of them: how it was found, when it is written again and what happens when it cannot
 * be read or protected. A second settings object over the same store plays the next dialog.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "console/ConnectSettings.h"
#include "platform/SecretStore.h"
#include "tests/definitions/LogCapture.h"
#include "tests/support/KeyringStall.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using Found = IPasswordStore::Found;

constexpr const char* kPasswordName = "CConnectDlg::m_strPassword";

// Settings in memory that remember which values were read and written, in order.
class CRecordingSettings : public CMemorySettingsStore {
  public:
    // The name is noted before the lookup, so a value that is missing counts as read too.
    std::optional<std::string> Read(std::string_view section, std::string_view name) override {
        reads.emplace_back(name);
        return CMemorySettingsStore::Read(section, name);
    }
    bool Write(std::string_view section, std::string_view name, std::string_view value,
               std::string& error) override {
        writes.emplace_back(name);
        return CMemorySettingsStore::Write(section, name, value, error);
    }
    std::vector<std::string> reads;
    std::vector<std::string> writes;
};

// The dialog's settings over a memory store and a password store sealing with a key file.
class ConnectSettingsTest : public ::testing::Test {
  protected:
    // The vault's key lives in the temporary folder, so m_folder must be declared, and so made,
    // before m_vault.
    ConnectSettingsTest()
        : m_vault(nullptr, std::make_unique<CSodiumSecretStore>((m_folder / "Keys").string())) {
        m_options.SetStore(&m_store);
    }

    // The qualified call goes past the recording override, so the test's own looks do not show up
    // in reads. Put does the same for writes.
    std::string Stored(const char* name) {
        return m_store.CMemorySettingsStore::Read(CRegistryOptions::kSection, name)
            .value_or("<none>");
    }
    void Put(const char* name, const std::string& value) {
        std::string error;
        m_store.CMemorySettingsStore::Write(CRegistryOptions::kSection, name, value, error);
    }
    std::string Seal(const std::string& password) {
        return testing::ProtectNow(m_vault, password).value.value_or("<none>");
    }
    // The key file answers at once: loading and saving are done when they return.
    static ConsoleConnectSettings Loaded(CConnectSettings& settings) {
        // The stage is checked right after the call, so this helper fits only a vault that answers
        // at once. The keyring test calls Load itself for that reason.
        settings.Load();
        EXPECT_EQ(settings.GetStage(), CConnectSettings::Stage::kEditing);
        return settings.Fields();
    }
    static bool Saved(CConnectSettings& settings, const ConsoleConnectSettings& fields) {
        // kSaved means the save has ended, not that all went well. SavedAll tells that, and it is
        // false when the password could not be protected.
        settings.Save(fields);
        EXPECT_EQ(settings.GetStage(), CConnectSettings::Stage::kSaved);
        return settings.SavedAll();
    }
    // A fresh object has no fields in memory, so what it returns has come through the store and
    // the vault.
    ConsoleConnectSettings LoadedAgain() {
        CConnectSettings settings(m_options, m_vault);
        return Loaded(settings);
    }

    testing::CTempDir m_folder;
    CRecordingSettings m_store;
    CRegistryOptions m_options;
    CPasswordVault m_vault;
};

TEST_F(ConnectSettingsTest, FirstRunGivesTheDefaultsAndKeepsConnectDisabled) {
    CConnectSettings settings(m_options, m_vault);
    const ConsoleConnectSettings fields = Loaded(settings);
    EXPECT_EQ(fields, (ConsoleConnectSettings{"localhost", "50009", "50009", "", false}));
    // The other fields have defaults; the empty password alone keeps the button off.
    EXPECT_FALSE(CanConnect(TrimmedFields(fields)));
}

TEST_F(ConnectSettingsTest, ReadsAndWritesTheFiveValuesInTheirOrder) {
    const std::vector<std::string> order = {"CConnectDlg::m_bAutoConnect", "CConnectDlg::m_strPort",
                                            "CConnectDlg::m_strUDP", kPasswordName,
                                            "CConnectDlg::m_strAddress"};
    CConnectSettings settings(m_options, m_vault);
    Loaded(settings);
    // Checked before the save, so the list holds just what Load asked for. The same order is then
    // expected of the writes.
    EXPECT_EQ(m_store.reads, order);
    EXPECT_TRUE(Saved(settings, {"console.local", "6000", "6001", "pw", true}));
    EXPECT_EQ(m_store.writes, order);
    EXPECT_EQ(Stored("CConnectDlg::m_strAddress"), "console.local");
    EXPECT_EQ(Stored("CConnectDlg::m_strUDP"), "6001");

    CConnectSettings again(m_options, m_vault);
    EXPECT_EQ(Loaded(again), (ConsoleConnectSettings{"console.local", "6000", "6001", "pw", true}));
    // The password was typed in clear and is found protected, so the save sealed it on the way.
    EXPECT_EQ(again.PasswordFound(), Found::kProtected);
}

TEST_F(ConnectSettingsTest, BlanksAreTrimmedAndEveryFieldIsNeeded) {
    struct Case {
        ConsoleConnectSettings typed;
        bool enabled;
    };
    // Four fields must be non-empty after trimming. The address " " trims to nothing and disables
    // the button, while "localhost " loses its blank and counts.
    const Case cases[] = {
        {{"localhost", "50009", "50009", "pw", false}, true},
        {{"localhost ", "50009\t", "50009 ", "pw  ", false}, true},
        {{"localhost", "50009", "50009", "   ", false}, false},
        {{"localhost", "50009", "50009", "", false}, false},
        {{" ", "50009", "50009", "pw", false}, false},
        {{"localhost", "", "50009", "pw", false}, false},
        {{"localhost", "50009", " \t", "pw", false}, false},
    };
    for (const Case& c : cases) {
        const ConsoleConnectSettings trimmed = TrimmedFields(c.typed);
        EXPECT_EQ(CanConnect(trimmed), c.enabled) << c.typed.address << "|" << c.typed.password;
        EXPECT_EQ(trimmed.password, TrimTrailingBlanks(c.typed.password));
    }
    // Only the end is trimmed. " p w \r\n" becomes " p w", with the leading and inner blanks kept,
    // as they may belong to a password.
    EXPECT_EQ(TrimmedFields({" a ", " 1 ", " 2 ", " p w \r\n", true}),
              (ConsoleConnectSettings{" a", " 1", " 2", " p w", true}));
}

TEST_F(ConnectSettingsTest, TypedAddressJoinsTheListWhichNeverRepeatsANameOrLosesLocalhost) {
    struct Case {
        std::vector<std::string> items;
        std::string typed;
        std::vector<std::string> list;
    };
    // The list comes out sorted, with capitals before small letters, and names that differ in case
    // are two names. So "Radio" goes in before "localhost" though "radio" is there already. An
    // empty typed name adds nothing, and "localhost" is added where it is missing.
    const Case cases[] = {
        {{}, "", {"localhost"}},
        {{"localhost"}, "localhost", {"localhost"}},
        {{"radio"}, "10.0.0.2", {"10.0.0.2", "localhost", "radio"}},
        {{"10.0.0.2", "localhost", "radio"}, "Radio", {"10.0.0.2", "Radio", "localhost", "radio"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MergedAddressList(c.items, c.typed), c.list) << c.typed;
        // Dropping the list down again changes nothing.
        EXPECT_EQ(MergedAddressList(MergedAddressList(c.items, c.typed), c.typed), c.list);
    }
}

TEST_F(ConnectSettingsTest, AnOldPlainPasswordIsStoredProtectedAtTheNextOk) {
    // Put writes the password as it is, without the marker a sealed value starts with. Load must
    // accept it and report kPlain.
    Put(kPasswordName, "old secret");
    CConnectSettings settings(m_options, m_vault);
    ConsoleConnectSettings fields = Loaded(settings);
    EXPECT_EQ(fields.password, "old secret");
    EXPECT_EQ(settings.PasswordFound(), Found::kPlain);

    // The fields go back unchanged, yet the value is written anew: a plain one is replaced even
    // when the user typed nothing.
    EXPECT_TRUE(Saved(settings, fields));
    const std::string stored = Stored(kPasswordName);
    EXPECT_TRUE(stored.starts_with("kestrel-sodium:"));
    EXPECT_EQ(stored.find("old secret"), std::string::npos);
    EXPECT_EQ(LoadedAgain().password, "old secret");
}

TEST_F(ConnectSettingsTest, PasswordIsWrittenOnlyWhenItChanged) {
    const std::string sealed = Seal("secret");
    Put(kPasswordName, sealed);
    CConnectSettings settings(m_options, m_vault);
    ConsoleConnectSettings fields = Loaded(settings);
    EXPECT_TRUE(Saved(settings, fields));
    // Equal text shows that the stored value was left alone, which holds only because the field
    // still equals what was loaded.
    EXPECT_EQ(Stored(kPasswordName), sealed);  // not sealed again

    fields.password = "changed";
    EXPECT_TRUE(Saved(settings, fields));
    // The same settings object is saved a second time, so it must compare with the stored state
    // and not stop after its first save.
    EXPECT_NE(Stored(kPasswordName), sealed);
    EXPECT_EQ(LoadedAgain().password, "changed");

    // An empty password is an empty value, in no store.
    fields.password.clear();
    EXPECT_TRUE(Saved(settings, fields));
    EXPECT_EQ(Stored(kPasswordName), "");
}

TEST_F(ConnectSettingsTest, AnUnreadableValueReadsEmptyOnceAndSurvivesAnAutoAcceptedOk) {
    // Forty characters keep the 15 of "kestrel-sodium:" and 25 of what follows. The value is still
    // known as a protected one but no longer opens, so it is not mistaken for a plain password.
    const std::string damaged = Seal("secret").substr(0, 40);
    Put(kPasswordName, damaged);
    // The capture must exist before Load, which writes the line the test looks for.
    const testing::CLogCapture log;
    CConnectSettings settings(m_options, m_vault);
    ConsoleConnectSettings fields = Loaded(settings);
    EXPECT_EQ(fields.password, "");
    EXPECT_EQ(settings.PasswordFound(), Found::kUnreadable);
    const std::vector<std::string> lines = log.Texts("Connect");
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_NE(lines[0].find("could not be read"), std::string::npos);

    // The start-up's auto-accepted OK leaves the stored value as it was...
    EXPECT_TRUE(Saved(settings, fields));
    EXPECT_EQ(Stored(kPasswordName), damaged);
    // ...until the user types a password.
    fields.password = "typed";
    EXPECT_TRUE(Saved(settings, fields));
    EXPECT_EQ(LoadedAgain().password, "typed");
}

TEST_F(ConnectSettingsTest, APasswordThatCannotBeProtectedIsNeverStoredInClearButKeptForTheRun) {
    Put(kPasswordName, "");
    // With neither kind of store behind it, this vault has nothing to protect a password with.
    CPasswordVault nowhere(nullptr, nullptr);
    const testing::CLogCapture log;
    CConnectSettings settings(m_options, nowhere);
    ConsoleConnectSettings fields = Loaded(settings);
    fields.password = "secret";
    // The save as a whole reports failure, but the other fields are written, as the address below
    // shows.
    EXPECT_FALSE(Saved(settings, fields));
    EXPECT_EQ(Stored(kPasswordName), "");
    const std::vector<std::string> lines = log.Texts("Connect");
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_NE(lines[0].find("kept for this run only"), std::string::npos) << lines[0];
    // The log line must tell of the failure without giving the password away.
    EXPECT_EQ(lines[0].find("secret"), std::string::npos) << lines[0];
    EXPECT_EQ(Stored("CConnectDlg::m_strAddress"), "localhost");

    // The next dialog of the run still has it, and tries to store it again at its OK.
    CConnectSettings next(m_options, nowhere);
    // The store holds an empty value, so the password can only have come from what the two dialogs
    // share in memory.
    EXPECT_EQ(Loaded(next).password, "secret");
    EXPECT_EQ(next.PasswordFound(), Found::kThisRunOnly);
    // The fields are untouched, but a password held for this run alone is still tried again, which
    // adds the second log line.
    EXPECT_FALSE(Saved(next, next.Fields()));
    EXPECT_EQ(log.Texts("Connect").size(), 2U);
}

// The keyring stopped while the stored password is read: the read gives up after the bound, says
// so, lets no automatic OK through, and an untouched (empty) field is not saved over the item.
TEST_F(ConnectSettingsTest, AReadTheKeyringNeverAnswersGivesUpAndLeavesTheStoredPasswordAlone) {
    // Without a keyring there is nothing to stall, so the test is skipped, not failed.
    if (!testing::KeyringAnswers()) {
        GTEST_SKIP() << "no unlocked keyring on the session bus (run under with-test-services.sh)";
    }
    // One second is the bound on a keyring answer, and it is the "1 s" in the notice further down.
    const auto vault =
        MakePasswordVault((m_folder / "Kestrel.conf").string(), m_folder.Path().string(),
                          KeyringUse::kAsk, std::chrono::milliseconds(1000));
    // For a keyring password the store holds the marker alone, and the password itself stays in
    // the keyring.
    ASSERT_EQ(testing::ProtectNow(*vault, "kept").value, "kestrel-keyring:");
    Put(kPasswordName, "kestrel-keyring:");
    int changes = 0;
    CConnectSettings settings(m_options, *vault, [&changes] { ++changes; });
    {
        // The keyring stands still until this block ends, so the save inside it must finish
        // without an answer and the load after it can get one.
        const testing::CKeyringStall stall;
        ASSERT_TRUE(stall.Stalled()) << "no Secret Service process found on the bus";
        const testing::CLogCapture log;
        // Load returns while the password is still on its way. The other fields are filled by
        // then, as the address shows.
        settings.Load();
        EXPECT_EQ(settings.GetStage(), CConnectSettings::Stage::kReadingPassword);
        EXPECT_EQ(settings.Notice(), "Waiting for the keyring to give the password...");
        EXPECT_FALSE(settings.MayConfirmAutomatically());
        EXPECT_EQ(settings.Fields().address, "localhost");

        // The read ends through the GLib loop, so the loop has to turn for the time limit to be
        // noticed.
        ASSERT_TRUE(testing::RunGlibUntil([&settings] {
            return settings.GetStage() != CConnectSettings::Stage::kReadingPassword;
        }));
        // One call for the end of the read; the first part of Load made none.
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(settings.Fields().password, "");
        EXPECT_EQ(settings.PasswordFound(), Found::kUnreadable);
        // Still false after the read gave up: an automatic OK would go ahead with an empty
        // password.
        EXPECT_FALSE(settings.MayConfirmAutomatically());
        EXPECT_EQ(settings.Notice(),
                  "The stored password could not be read: the keyring did not answer within 1 "
                  "s. Type it again.");
        EXPECT_EQ(log.Texts("Connect").size(), 1U);

        // The untouched empty field leaves the marker in the store, so the item in the keyring
        // stays within reach.
        EXPECT_TRUE(Saved(settings, settings.Fields()));
        EXPECT_EQ(Stored(kPasswordName), "kestrel-keyring:");
    }
    CConnectSettings again(m_options, *vault);
    again.Load();
    ASSERT_TRUE(testing::RunGlibUntil(
        [&again] { return again.GetStage() != CConnectSettings::Stage::kReadingPassword; }));
    // The password is back once the keyring answers, which shows that the failed read and the save
    // after it did no harm.
    EXPECT_EQ(again.Fields().password, "kept");
    EXPECT_EQ(testing::ProtectNow(*vault, "").value, std::string());
}

}  // namespace
}  // namespace kestrel
