#pragma once
// Keeps the console password out of the settings file, which other users may read. The value
// kept in the settings names the store that holds the secret:
//   "kestrel-keyring:"        the secret is an item of the desktop keyring (Secret Service),
//                             found by the settings file's path and the value's name, so two
//                             profiles never share an item;
//   "kestrel-sodium:<base64>" the secret sealed with a random per-user key that lives in a 0600
//                             file inside a 0700 folder (libsodium's secretbox: nonce, then the
//                             authenticated cipher text).
// The keyring is used when a Secret Service answers on the session bus; else the key file.
//
// The keyring is asked without blocking: its answers and its deadlines are sources of the
// calling thread's GLib main context, which Qt's GLib event dispatcher runs on the UI thread.
// A keyring that does not answer within the bound counts as a failed one.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/ConnectSettings.h"

namespace kestrel {

// The desktop keyring's item for one setting of one settings file.
class CKeyringSecretStore {
  public:
    static constexpr std::string_view kMarker = "kestrel-keyring:";

    struct Answer {
        bool ok = false;
        std::string secret;     // what a lookup found
        std::string error;      // why it failed; never the secret
        bool timedOut = false;  // no answer within the bound
    };
    using Done = std::function<void(Answer)>;

    CKeyringSecretStore(std::string settingsFile, std::string valueName,
                        std::chrono::milliseconds bound);
    CKeyringSecretStore(const CKeyringSecretStore&) = delete;
    CKeyringSecretStore& operator=(const CKeyringSecretStore&) = delete;
    // Answers still pending are dropped: their done never runs.
    ~CKeyringSecretStore();

    static bool Owns(std::string_view value) { return value == kMarker; }
    std::chrono::milliseconds Bound() const { return m_bound; }

    // Each runs done exactly once, from the thread's main context (at once when there is no
    // session bus), at the latest when the bound has passed.
    void Store(std::string_view secret, Done done);
    void Lookup(Done done);
    void Clear(Done done);

    struct Call;  // one request in flight

  private:
    Call* Begin(Done done);
    void Forget(Call* call);

    std::string m_strSettingsFile;
    std::string m_strValueName;
    std::chrono::milliseconds m_bound;
    std::vector<Call*> m_pending;
};

// Secrets sealed with the key in keyFolder/"password.key" (made on first use).
class CSodiumSecretStore {
  public:
    static constexpr std::string_view kMarker = "kestrel-sodium:";
    static constexpr const char* kKeyFileName = "password.key";

    explicit CSodiumSecretStore(std::string keyFolder);

    static bool Owns(std::string_view value) { return value.starts_with(kMarker); }
    // Keeps the secret; returns the settings value that finds it again, or nothing with error.
    std::optional<std::string> Seal(std::string_view secret, std::string& error) const;
    // The secret behind a value this store made, or nothing with error.
    std::optional<std::string> Open(std::string_view value, std::string& error) const;

  private:
    // The key, made when there is none and create is set; nothing with error otherwise.
    std::optional<std::string> LoadKey(bool create, std::string& error) const;

    std::string m_strKeyFolder;
};

// The password of the connect dialog: reads a value of either store (or an old plain one) and
// seals new passwords in the keyring when it answers, else with the key file. A password that
// neither can keep is remembered for the rest of the run and read back instead of the stored
// value, so it is not lost while the program runs. Without a keyring store (nullptr) values the
// keyring made are unreadable and new passwords go to the key file.
class CPasswordVault : public IPasswordStore {
  public:
    CPasswordVault(std::unique_ptr<CKeyringSecretStore> keyring,
                   std::unique_ptr<CSodiumSecretStore> keyFile);

    void Read(std::string_view value, ReadDone done) override;
    void Protect(std::string_view password, ProtectDone done) override;

  private:
    Protection SealWithKeyFile(const std::string& password, std::string keyringError);

    std::unique_ptr<CKeyringSecretStore> m_pKeyring;
    std::unique_ptr<CSodiumSecretStore> m_pKeyFile;
    std::optional<std::string> m_strThisRunOnly;
};

// How long the keyring may take to answer before it counts as failed.
inline constexpr std::chrono::milliseconds kKeyringBound{10000};

// Whether the keyring can be asked: only when the thread's GLib main context is run by its
// event loop, else its answers would never come.
enum class KeyringUse { kAsk, kLeaveAlone };

// The vault of the running program for the settings file at settingsFile: keyring items named
// after that file, the key file in "<per-user folder>/Keys".
std::unique_ptr<IPasswordStore> MakePasswordVault(const std::string& settingsFile,
                                                  const std::string& userFolder,
                                                  KeyringUse keyring = KeyringUse::kAsk,
                                                  std::chrono::milliseconds bound = kKeyringBound);

}  // namespace kestrel
