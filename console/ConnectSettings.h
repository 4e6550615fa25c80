#pragma once
// The connect dialog's rules, without the toolkit: its five settings and the order they are read
// and written in, the blanks it trims, when "Connect" may be pressed, how a typed address joins
// the address list, and how the console password is kept.
//
// The password never reaches the settings file in clear: it is handed to a password store,
// which gives back the value to keep (a marker naming where the secret lives). A value without a
// marker is an older settings file's plain password: it is read as it is and stored protected at
// the next OK. A protected value that cannot be read back (no keyring, another key, a damaged
// value, a keyring that did not answer in time) reads as empty, with one log line, and stays as
// it is until the user types a password.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/RegistryOptions.h"

namespace kestrel {

// Where the password's protected form lives. A store may have to ask a service (the desktop
// keyring) that answers later: each request's done runs exactly once, either at once or later
// from the calling thread's event loop, within the store's own time bound.
class IPasswordStore {
  public:
    enum class Found {
        kEmpty,        // no password
        kPlain,        // an older settings file's plain password
        kProtected,    // read back from its store
        kThisRunOnly,  // a password no store could keep, remembered while the program runs
        kUnreadable,   // protected, but it could not be read back
    };
    struct Reading {
        std::string password;
        Found found = Found::kEmpty;
        std::string error;    // why an unreadable value could not be read; never the secret
        bool gaveUp = false;  // unreadable because the store did not answer in time
    };
    struct Protection {
        // The settings value that keeps the password: empty for an empty password, else a
        // protected form. Nothing when no store could keep it.
        std::optional<std::string> value;
        // What failed on the way, also when a second store kept the password; never the secret.
        std::string error;
    };
    using ReadDone = std::function<void(Reading)>;
    using ProtectDone = std::function<void(Protection)>;

    IPasswordStore() = default;
    IPasswordStore(const IPasswordStore&) = delete;
    IPasswordStore& operator=(const IPasswordStore&) = delete;
    virtual ~IPasswordStore() = default;

    // What the settings value holds.
    virtual void Read(std::string_view value, ReadDone done) = 0;
    // Keeps the password (an empty one is kept nowhere).
    virtual void Protect(std::string_view password, ProtectDone done) = 0;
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

// The dialog's five values in the settings ("Options"), and the dialog's course around the
// password store, which may answer late: reading the password, the user's editing, storing it.
class CConnectSettings {
  public:
    static constexpr std::string_view kLogSource = "Connect";

    enum class Stage {
        kReadingPassword,  // the store has not answered the read yet
        kEditing,
        kStoringPassword,  // confirmed; the store has not answered the write yet
        kSaved,            // the five values are written (or failed, see SavedAll)
    };

    // changed runs whenever an answer that came later (from the event loop) changes the stage.
    CConnectSettings(CRegistryOptions& options, IPasswordStore& passwords,
                     std::function<void()> changed = {});

    // Reads "CConnectDlg::m_bAutoConnect", "CConnectDlg::m_strPort", "CConnectDlg::m_strUDP",
    // "CConnectDlg::m_strPassword" and "CConnectDlg::m_strAddress", in that order; defaults stand
    // in for missing values. The password is in Fields() once the stage leaves
    // kReadingPassword. An unreadable password reads as empty and is logged once.
    void Load();
    // Writes the five values in the same order, once the password is kept. The password is
    // written only when it differs from what Load read, or when it was read in the plain form
    // (so it is now protected) or kept for this run only; a password that cannot be protected
    // is logged, kept for this run, and the stored value left alone.
    void Save(const ConsoleConnectSettings& fields);

    Stage GetStage() const { return m_stage; }
    // What Load read (the password once read), then what Save wrote.
    const ConsoleConnectSettings& Fields() const { return m_fields; }
    IPasswordStore::Found PasswordFound() const { return m_found; }
    // False when a value could not be written at the last Save.
    bool SavedAll() const { return m_bSavedAll; }
    // Whether an automatic confirmation may go ahead: the password has been read, and the read
    // did not give up waiting (then the user must see the dialog).
    bool MayConfirmAutomatically() const;
    // The line the dialog shows under its fields: what it waits for, or why the password field
    // is empty; empty when there is nothing to say.
    std::string Notice() const;

  private:
    void OnPasswordRead(IPasswordStore::Reading reading);
    void WriteAll(const std::optional<std::string>& passwordValue);
    void Enter(Stage stage);

    CRegistryOptions& m_options;
    IPasswordStore& m_passwords;
    std::function<void()> m_changed;
    ConsoleConnectSettings m_fields;
    std::string m_readPassword;
    IPasswordStore::Found m_found = IPasswordStore::Found::kEmpty;
    Stage m_stage = Stage::kEditing;
    bool m_bSavedAll = false;
    bool m_bInCall = false;   // inside Load or Save: an answer given at once notifies no one
    std::string m_strGaveUp;  // why the read gave up waiting, if it did
    // Answers check it, so one that comes after this object is gone is dropped.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

}  // namespace kestrel
