#pragma once
// The connect dialog's rules, without the toolkit: its five settings and the order they are read
// and written in, the blanks it trims, when "Connect" may be pressed, how a typed address joins
// the address list, and how the console password is kept.
//
// The password never reaches the settings file in clear: it is handed to a password store,
// which gives back the value to keep (a marker naming where the secret lives). A value without a
// marker is an older settings file's plain password: it is read as it is and stored protected at
// the next OK. A protected value that cannot be read back (no keyring, another key, a damaged
// value) reads as empty, with one log line, and stays as it is until the user types a password.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/RegistryOptions.h"

namespace kestrel {

// Where the password's protected form lives.
class IPasswordStore {
  public:
    enum class Found {
        kEmpty,       // no password
        kPlain,       // an older settings file's plain password
        kProtected,   // read back from its store
        kUnreadable,  // protected, but it could not be read back
    };
    struct Reading {
        std::string password;
        Found found = Found::kEmpty;
        std::string error;  // why an unreadable value could not be read; never the secret
    };

    IPasswordStore() = default;
    IPasswordStore(const IPasswordStore&) = delete;
    IPasswordStore& operator=(const IPasswordStore&) = delete;
    virtual ~IPasswordStore() = default;

    // What the settings value holds.
    virtual Reading Read(std::string_view value) = 0;
    // The settings value that keeps the password: empty for an empty password (nothing goes to a
    // store then), else a protected form. Nothing, with the reason in error, when it could not be
    // protected.
    virtual std::optional<std::string> Protect(std::string_view password, std::string& error) = 0;
};

// The connect dialog's fields, as the Connect command takes them.
struct ConsoleConnectSettings {
    std::string address;
    std::string tcpPort;
    std::string udpPort;
    std::string password;
    bool autoConnect = false;
    bool operator==(const ConsoleConnectSettings&) const = default;
};

// Cuts trailing blanks (spaces, tabs, line ends) off the text.
std::string TrimTrailingBlanks(std::string_view text);
// The four texts with their trailing blanks cut, as the dialog takes them at each idle moment.
ConsoleConnectSettings TrimmedFields(const ConsoleConnectSettings& fields);
// "Connect" is enabled only when address, password, port and UDP port are all non-empty.
bool CanConnect(const ConsoleConnectSettings& trimmed);
// The address list as it drops down: the items it holds, "localhost" and the typed address,
// sorted (case-sensitive) without duplicates. No computer names are added on Linux.
std::vector<std::string> MergedAddressList(const std::vector<std::string>& items,
                                           std::string_view typed);

// The dialog's five values in the settings ("Options").
class CConnectSettings {
  public:
    static constexpr std::string_view kLogSource = "Connect";

    CConnectSettings(CRegistryOptions& options, IPasswordStore& passwords);

    // Reads "CConnectDlg::m_bAutoConnect", "CConnectDlg::m_strPort", "CConnectDlg::m_strUDP",
    // "CConnectDlg::m_strPassword" and "CConnectDlg::m_strAddress", in that order; defaults stand
    // in for missing values. An unreadable password reads as empty and is logged once.
    ConsoleConnectSettings Load();
    // Writes the five values in the same order. The password is written only when it differs
    // from what Load read, or when it was read in the plain form (so it is now protected); a
    // password that cannot be protected is logged and the stored value left alone. False when
    // a value could not be written.
    bool Save(const ConsoleConnectSettings& fields);

    IPasswordStore::Found PasswordFound() const { return m_found; }

  private:
    CRegistryOptions& m_options;
    IPasswordStore& m_passwords;
    std::string m_readPassword;
    IPasswordStore::Found m_found = IPasswordStore::Found::kEmpty;
};

}  // namespace kestrel
