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
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/ConnectSettings.h"

namespace kestrel {

// One place a secret can be kept.
class ISecretStore {
  public:
    ISecretStore() = default;
    ISecretStore(const ISecretStore&) = delete;
    ISecretStore& operator=(const ISecretStore&) = delete;
    virtual ~ISecretStore() = default;

    // Whether the settings value was made by this store.
    virtual bool Owns(std::string_view value) const = 0;
    // Keeps the secret; returns the settings value that finds it again, or nothing with error.
    virtual std::optional<std::string> Seal(std::string_view secret, std::string& error) = 0;
    // The secret behind a value this store made, or nothing with error.
    virtual std::optional<std::string> Open(std::string_view value, std::string& error) = 0;
    // Drops what the store keeps for this setting, if anything.
    virtual void Forget() = 0;
};

// The desktop keyring's item for one setting of one settings file.
class CKeyringSecretStore : public ISecretStore {
  public:
    static constexpr std::string_view kMarker = "kestrel-keyring:";

    CKeyringSecretStore(std::string settingsFile, std::string valueName);

    bool Owns(std::string_view value) const override;
    std::optional<std::string> Seal(std::string_view secret, std::string& error) override;
    std::optional<std::string> Open(std::string_view value, std::string& error) override;
    void Forget() override;

  private:
    std::string m_strSettingsFile;
    std::string m_strValueName;
};

// Secrets sealed with the key in keyFolder/"password.key" (made on first use).
class CSodiumSecretStore : public ISecretStore {
  public:
    static constexpr std::string_view kMarker = "kestrel-sodium:";
    static constexpr const char* kKeyFileName = "password.key";

    explicit CSodiumSecretStore(std::string keyFolder);

    bool Owns(std::string_view value) const override;
    std::optional<std::string> Seal(std::string_view secret, std::string& error) override;
    std::optional<std::string> Open(std::string_view value, std::string& error) override;
    void Forget() override {}

  private:
    // The key, made when there is none and create is set; nothing with error otherwise.
    std::optional<std::string> LoadKey(bool create, std::string& error) const;

    std::string m_strKeyFolder;
};

// The password of the connect dialog: reads a value of either store (or an old plain one) and
// seals new passwords in the keyring when it answers, else with the key file.
class CPasswordVault : public IPasswordStore {
  public:
    CPasswordVault(std::unique_ptr<ISecretStore> keyring, std::unique_ptr<ISecretStore> keyFile);

    Reading Read(std::string_view value) override;
    std::optional<std::string> Protect(std::string_view password, std::string& error) override;

  private:
    std::unique_ptr<ISecretStore> m_pKeyring;
    std::unique_ptr<ISecretStore> m_pKeyFile;
};

// The vault of the running program for the settings file at settingsFile: keyring items named
// after that file, the key file in "<per-user folder>/Keys".
std::unique_ptr<IPasswordStore> MakePasswordVault(const std::string& settingsFile,
                                                  const std::string& userFolder);

}  // namespace kestrel
