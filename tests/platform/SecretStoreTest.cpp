#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/SecretStore.h"
#include "tests/support/KeyringStall.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using Found = IPasswordStore::Found;

mode_t ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Sets or clears an environment variable for the life of the object.
class CEnvVar {
  public:
    CEnvVar(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name); old != nullptr) {
            m_old = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    CEnvVar(const CEnvVar&) = delete;
    CEnvVar& operator=(const CEnvVar&) = delete;
    ~CEnvVar() {
        if (m_old) {
            setenv(m_name, m_old->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }

  private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// No session bus at all: the keyring cannot answer.
struct CNoBus {
    CEnvVar address{"DBUS_SESSION_BUS_ADDRESS", nullptr};
    CEnvVar runtime{"XDG_RUNTIME_DIR", nullptr};
};

using testing::KeyringAnswers;
using testing::ProtectNow;
using testing::ReadNow;

TEST(SodiumSecretStore, SealsInAPrivateKeyFileAndOpensAgain) {
    const testing::CTempDir folder;
    const std::string keys = (folder / "Keys").string();
    CSodiumSecretStore store(keys);
    for (const std::string& secret : {std::string("p"), std::string("pässwörd with blanks "),
                                      std::string(1000, 'x'), std::string("nul\0inside", 10)}) {
        std::string error;
        const auto value = store.Seal(secret, error);
        ASSERT_TRUE(value.has_value()) << error;
        EXPECT_TRUE(value->starts_with("kestrel-sodium:"));
        EXPECT_TRUE(store.Owns(*value));
        if (secret.size() > 4) {  // a short one may turn up in random text by chance
            EXPECT_EQ(value->find(secret), std::string::npos);
        }
        EXPECT_EQ(store.Open(*value, error), secret) << error;
    }
    EXPECT_EQ(ModeOf(keys), 0700U);
    EXPECT_EQ(ModeOf(folder / "Keys" / "password.key"), 0600U);
    EXPECT_EQ(std::filesystem::file_size(folder / "Keys" / "password.key"), 32U);

    // A fresh nonce each time: the same secret never gives the same value twice.
    std::string error;
    EXPECT_NE(store.Seal("same", error), store.Seal("same", error));
}

TEST(SodiumSecretStore, RefusesDamagedValuesAndForeignKeys) {
    const testing::CTempDir folder;
    CSodiumSecretStore store((folder / "Keys").string());
    std::string error;
    const std::string value = *store.Seal("secret", error);
    const std::string payload = value.substr(std::string("kestrel-sodium:").size());

    std::string flipped = value;
    flipped[flipped.size() - 5] = flipped[flipped.size() - 5] == 'A' ? 'B' : 'A';
    const std::string cases[] = {
        flipped,
        value.substr(0, value.size() - 8),
        "kestrel-sodium:",
        "kestrel-sodium:not base64 at all!",
        "kestrel-sodium:" + payload.substr(0, 40),
    };
    for (const std::string& damaged : cases) {
        error.clear();
        EXPECT_FALSE(store.Open(damaged, error).has_value()) << damaged;
        EXPECT_FALSE(error.empty());
    }

    // Another user's (or a lost) key: a new key file cannot open the old value.
    std::filesystem::remove(folder / "Keys" / "password.key");
    EXPECT_TRUE(store.Seal("other", error).has_value());
    EXPECT_FALSE(store.Open(value, error).has_value());
}

TEST(SodiumSecretStore, UsesNoKeyThatOthersCouldReadOrThatIsALink) {
    const testing::CTempDir folder;
    const std::filesystem::path keys = folder / "Keys";
    CSodiumSecretStore store(keys.string());
    std::string error;
    const std::string value = *store.Seal("secret", error);

    std::filesystem::permissions(keys / "password.key", std::filesystem::perms(0644));
    EXPECT_FALSE(store.Open(value, error).has_value());
    EXPECT_FALSE(store.Seal("again", error).has_value());

    std::filesystem::rename(keys / "password.key", folder / "elsewhere.key");
    std::filesystem::permissions(folder / "elsewhere.key", std::filesystem::perms(0600));
    std::filesystem::create_symlink(folder / "elsewhere.key", keys / "password.key");
    EXPECT_FALSE(store.Open(value, error).has_value());

    // A folder that others may enter is made private again.
    std::filesystem::remove(keys / "password.key");
    std::filesystem::permissions(keys, std::filesystem::perms(0755));
    EXPECT_TRUE(store.Seal("new", error).has_value()) << error;
    EXPECT_EQ(ModeOf(keys), 0700U);
}

TEST(PasswordVault, ReadsEveryKindOfStoredValue) {
    const testing::CTempDir folder;
    CPasswordVault vault(nullptr, std::make_unique<CSodiumSecretStore>((folder / "Keys").string()));
    const std::string sealed = *ProtectNow(vault, "secret").value;

    struct Case {
        std::string value;
        Found found;
        std::string password;
    };
    const Case cases[] = {
        {"", Found::kEmpty, ""},
        {"old plain", Found::kPlain, "old plain"},
        {sealed, Found::kProtected, "secret"},
        {sealed.substr(0, sealed.size() - 4), Found::kUnreadable, ""},
    };
    for (const Case& c : cases) {
        const IPasswordStore::Reading reading = ReadNow(vault, c.value);
        EXPECT_EQ(reading.found, c.found) << c.value;
        EXPECT_EQ(reading.password, c.password) << c.value;
        EXPECT_EQ(reading.error.empty(), c.found != Found::kUnreadable) << c.value;
    }
    EXPECT_EQ(ProtectNow(vault, "").value, std::string());
    // Values of the keyring read as unreadable when the keyring is left alone.
    EXPECT_EQ(ReadNow(vault, "kestrel-keyring:").found, Found::kUnreadable);
}

TEST(PasswordVault, WithoutASessionBusSealsWithTheKeyFile) {
    const CNoBus noBus;
    const testing::CTempDir folder;
    const std::unique_ptr<IPasswordStore> vault =
        MakePasswordVault((folder / "Kestrel.conf").string(), folder.Path().string());
    const IPasswordStore::Protection stored = ProtectNow(*vault, "secret");
    const std::optional<std::string>& value = stored.value;
    ASSERT_TRUE(value.has_value()) << stored.error;
    EXPECT_TRUE(value->starts_with("kestrel-sodium:"));
    EXPECT_NE(stored.error.find("no session bus"), std::string::npos) << stored.error;
    EXPECT_TRUE(std::filesystem::exists(folder / "Keys" / "password.key"));
    EXPECT_EQ(ReadNow(*vault, *value).password, "secret");
    // The per-user folder as the folder paths give it, with its slash, finds the same key.
    const auto slashed =
        MakePasswordVault((folder / "Kestrel.conf").string(), folder.Path().string() + "/");
    EXPECT_EQ(ReadNow(*slashed, *value).password, "secret");
    // Without a per-user folder nothing is sealed anywhere else.
    const auto homeless = MakePasswordVault((folder / "Kestrel.conf").string(), "");
    const IPasswordStore::Protection nowhere = ProtectNow(*homeless, "secret");
    EXPECT_FALSE(nowhere.value.has_value());
    EXPECT_NE(nowhere.error.find("per-user folder"), std::string::npos) << nowhere.error;
    // A value the keyring made reads as unreadable, with the reason.
    const IPasswordStore::Reading reading = ReadNow(*vault, "kestrel-keyring:");
    EXPECT_EQ(reading.found, Found::kUnreadable);
    EXPECT_FALSE(reading.error.empty());
}

TEST(PasswordVault, KeyringItemsBelongToOneSettingsFileEach) {
    if (!KeyringAnswers()) {
        GTEST_SKIP() << "no unlocked keyring on the session bus (run under with-test-services.sh)";
    }
    const testing::CTempDir folder;
    const std::string first = (folder / "one" / "Kestrel.conf").string();
    const std::string second = (folder / "two" / "Kestrel.conf").string();
    const auto vaultOne = MakePasswordVault(first, folder.Path().string());
    const auto vaultTwo = MakePasswordVault(second, folder.Path().string());
    const IPasswordStore::Protection storedOne = ProtectNow(*vaultOne, "first secret");
    ASSERT_TRUE(storedOne.value.has_value()) << storedOne.error;
    EXPECT_EQ(*storedOne.value, "kestrel-keyring:");
    EXPECT_EQ(storedOne.error, "");
    EXPECT_FALSE(std::filesystem::exists(folder / "Keys" / "password.key"));

    const IPasswordStore::Protection storedTwo = ProtectNow(*vaultTwo, "second secret");
    ASSERT_TRUE(storedTwo.value.has_value()) << storedTwo.error;
    EXPECT_EQ(ReadNow(*vaultOne, *storedOne.value).password, "first secret");
    EXPECT_EQ(ReadNow(*vaultTwo, *storedTwo.value).password, "second secret");

    // An empty password drops the profile's item; the other profile keeps its own.
    EXPECT_EQ(ProtectNow(*vaultTwo, "").value, std::string());
    EXPECT_EQ(ReadNow(*vaultTwo, *storedTwo.value).found, Found::kUnreadable);
    EXPECT_EQ(ReadNow(*vaultOne, *storedOne.value).password, "first secret");
    EXPECT_EQ(ProtectNow(*vaultOne, "").value, std::string());
}

// The keyring stopped: a read gives up after the bound, a write falls back to the key file, and
// nothing waits on the way.
TEST(PasswordVault, AKeyringThatDoesNotAnswerIsGivenUpOnWithinTheBound) {
    if (!KeyringAnswers()) {
        GTEST_SKIP() << "no unlocked keyring on the session bus (run under with-test-services.sh)";
    }
    const testing::CTempDir folder;
    const std::chrono::milliseconds bound(1500);
    const auto vault = MakePasswordVault((folder / "Kestrel.conf").string(), folder.Path().string(),
                                         KeyringUse::kAsk, bound);
    ASSERT_EQ(ProtectNow(*vault, "kept secret").value, "kestrel-keyring:");
    {
        testing::CKeyringStall stall;
        ASSERT_TRUE(stall.Stalled()) << "no Secret Service process found on the bus";

        // Asking returns at once; the answer comes from the loop, not before the bound.
        std::optional<IPasswordStore::Reading> reading;
        const auto asked = std::chrono::steady_clock::now();
        vault->Read("kestrel-keyring:", [&](IPasswordStore::Reading r) { reading = std::move(r); });
        EXPECT_FALSE(reading.has_value());
        ASSERT_TRUE(testing::RunGlibUntil([&] { return reading.has_value(); }));
        EXPECT_GE(std::chrono::steady_clock::now() - asked, bound);
        EXPECT_EQ(reading->found, Found::kUnreadable);
        EXPECT_TRUE(reading->gaveUp);
        EXPECT_EQ(reading->password, "");
        EXPECT_NE(reading->error.find("did not answer within 2 s"), std::string::npos)
            << reading->error;

        const IPasswordStore::Protection stored = ProtectNow(*vault, "new secret");
        ASSERT_TRUE(stored.value.has_value()) << stored.error;
        EXPECT_TRUE(stored.value->starts_with("kestrel-sodium:"));
        EXPECT_NE(stored.error.find("did not answer"), std::string::npos) << stored.error;
        EXPECT_EQ(ReadNow(*vault, *stored.value).password, "new secret");
    }
    // Answering again, the keyring reads its item (which the abandoned write may have reached).
    const IPasswordStore::Reading again = ReadNow(*vault, "kestrel-keyring:");
    EXPECT_EQ(again.found, Found::kProtected) << again.error;
    EXPECT_FALSE(again.password.empty());
    EXPECT_EQ(ProtectNow(*vault, "").value, std::string());
}

// Neither the keyring nor the key file can keep it: the password is read back for the rest of
// the run, never written anywhere in clear.
TEST(PasswordVault, APasswordNoStoreCanKeepIsKeptForThisRun) {
    const CNoBus noBus;
    const testing::CTempDir folder;
    const auto homeless = MakePasswordVault((folder / "Kestrel.conf").string(), "");
    const IPasswordStore::Protection stored = ProtectNow(*homeless, "typed secret");
    EXPECT_FALSE(stored.value.has_value());
    EXPECT_NE(stored.error.find("no session bus"), std::string::npos) << stored.error;
    IPasswordStore::Reading reading = ReadNow(*homeless, "kestrel-sodium:older");
    EXPECT_EQ(reading.found, Found::kThisRunOnly);
    EXPECT_EQ(reading.password, "typed secret");
    // Clearing it forgets it.
    EXPECT_EQ(ProtectNow(*homeless, "").value, std::string());
    EXPECT_EQ(ReadNow(*homeless, "").found, Found::kEmpty);
}

}  // namespace
}  // namespace kestrel
