#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/ConnectSettings.h"
#include "platform/SecretStore.h"
#include "tests/definitions/LogCapture.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using Found = IPasswordStore::Found;

constexpr const char* kPasswordName = "CConnectDlg::m_strPassword";

// Settings in memory that remember which values were read and written, in order.
class CRecordingSettings : public CMemorySettingsStore {
  public:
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
    ConnectSettingsTest()
        : m_vault(nullptr, std::make_unique<CSodiumSecretStore>((m_folder / "Keys").string())) {
        m_options.SetStore(&m_store);
    }

    std::string Stored(const char* name) {
        return m_store.CMemorySettingsStore::Read(CRegistryOptions::kSection, name)
            .value_or("<none>");
    }
    void Put(const char* name, const std::string& value) {
        std::string error;
        m_store.CMemorySettingsStore::Write(CRegistryOptions::kSection, name, value, error);
    }
    std::string Seal(const std::string& password) {
        std::string error;
        return *m_vault.Protect(password, error);
    }

    testing::CTempDir m_folder;
    CRecordingSettings m_store;
    CRegistryOptions m_options;
    CPasswordVault m_vault;
};

TEST_F(ConnectSettingsTest, FirstRunGivesTheDefaultsAndKeepsConnectDisabled) {
    CConnectSettings settings(m_options, m_vault);
    const ConsoleConnectSettings fields = settings.Load();
    EXPECT_EQ(fields, (ConsoleConnectSettings{"localhost", "50009", "50009", "", false}));
    EXPECT_FALSE(CanConnect(TrimmedFields(fields)));
}

TEST_F(ConnectSettingsTest, ReadsAndWritesTheFiveValuesInTheirOrder) {
    const std::vector<std::string> order = {"CConnectDlg::m_bAutoConnect", "CConnectDlg::m_strPort",
                                            "CConnectDlg::m_strUDP", kPasswordName,
                                            "CConnectDlg::m_strAddress"};
    CConnectSettings settings(m_options, m_vault);
    settings.Load();
    EXPECT_EQ(m_store.reads, order);
    EXPECT_TRUE(settings.Save({"console.local", "6000", "6001", "pw", true}));
    EXPECT_EQ(m_store.writes, order);
    EXPECT_EQ(Stored("CConnectDlg::m_strAddress"), "console.local");
    EXPECT_EQ(Stored("CConnectDlg::m_strUDP"), "6001");

    CConnectSettings again(m_options, m_vault);
    EXPECT_EQ(again.Load(), (ConsoleConnectSettings{"console.local", "6000", "6001", "pw", true}));
    EXPECT_EQ(again.PasswordFound(), Found::kProtected);
}

TEST_F(ConnectSettingsTest, BlanksAreTrimmedAndEveryFieldIsNeeded) {
    struct Case {
        ConsoleConnectSettings typed;
        bool enabled;
    };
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
    EXPECT_EQ(TrimmedFields({" a ", " 1 ", " 2 ", " p w \r\n", true}),
              (ConsoleConnectSettings{" a", " 1", " 2", " p w", true}));
}

TEST_F(ConnectSettingsTest, TypedAddressJoinsTheListWhichNeverRepeatsANameOrLosesLocalhost) {
    struct Case {
        std::vector<std::string> items;
        std::string typed;
        std::vector<std::string> list;
    };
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
    Put(kPasswordName, "old secret");
    CConnectSettings settings(m_options, m_vault);
    ConsoleConnectSettings fields = settings.Load();
    EXPECT_EQ(fields.password, "old secret");
    EXPECT_EQ(settings.PasswordFound(), Found::kPlain);

    EXPECT_TRUE(settings.Save(fields));
    const std::string stored = Stored(kPasswordName);
    EXPECT_TRUE(stored.starts_with("kestrel-sodium:"));
    EXPECT_EQ(stored.find("old secret"), std::string::npos);
    EXPECT_EQ(CConnectSettings(m_options, m_vault).Load().password, "old secret");
}

TEST_F(ConnectSettingsTest, PasswordIsWrittenOnlyWhenItChanged) {
    const std::string sealed = Seal("secret");
    Put(kPasswordName, sealed);
    CConnectSettings settings(m_options, m_vault);
    ConsoleConnectSettings fields = settings.Load();
    EXPECT_TRUE(settings.Save(fields));
    EXPECT_EQ(Stored(kPasswordName), sealed);  // not sealed again

    fields.password = "changed";
    EXPECT_TRUE(settings.Save(fields));
    EXPECT_NE(Stored(kPasswordName), sealed);
    EXPECT_EQ(CConnectSettings(m_options, m_vault).Load().password, "changed");

    // An empty password is an empty value, in no store.
    fields.password.clear();
    EXPECT_TRUE(settings.Save(fields));
    EXPECT_EQ(Stored(kPasswordName), "");
}

TEST_F(ConnectSettingsTest, AnUnreadableValueReadsEmptyOnceAndSurvivesAnAutoAcceptedOk) {
    const std::string damaged = Seal("secret").substr(0, 40);
    Put(kPasswordName, damaged);
    const testing::CLogCapture log;
    CConnectSettings settings(m_options, m_vault);
    ConsoleConnectSettings fields = settings.Load();
    EXPECT_EQ(fields.password, "");
    EXPECT_EQ(settings.PasswordFound(), Found::kUnreadable);
    const std::vector<std::string> lines = log.Texts("Connect");
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_NE(lines[0].find("could not be read"), std::string::npos);

    // The start-up's auto-accepted OK leaves the stored value as it was...
    EXPECT_TRUE(settings.Save(fields));
    EXPECT_EQ(Stored(kPasswordName), damaged);
    // ...until the user types a password.
    fields.password = "typed";
    EXPECT_TRUE(settings.Save(fields));
    EXPECT_EQ(CConnectSettings(m_options, m_vault).Load().password, "typed");
}

TEST_F(ConnectSettingsTest, APasswordThatCannotBeProtectedIsNeverStoredInClear) {
    Put(kPasswordName, "");
    CPasswordVault nowhere(nullptr, nullptr);
    const testing::CLogCapture log;
    CConnectSettings settings(m_options, nowhere);
    ConsoleConnectSettings fields = settings.Load();
    fields.password = "secret";
    EXPECT_FALSE(settings.Save(fields));
    EXPECT_EQ(Stored(kPasswordName), "");
    EXPECT_EQ(log.Texts("Connect").size(), 1U);
    EXPECT_EQ(Stored("CConnectDlg::m_strAddress"), "localhost");
}

}  // namespace
}  // namespace kestrel
