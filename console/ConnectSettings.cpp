/*
 * Holds the connection fields between the stored options and whoever edits them, and moves through
 * the stages of reading the password, editing, storing the password and saved. Load fills the
 * fields and Save writes them back. The password store may answer inside the call or later, so
 * both paths end in Enter, which reports a new stage only when the answer came later. After Load
 * or Save returns, the caller has to look at the stage itself.
 */
#include "console/ConnectSettings.h"

#include "core/Logfile.h"
#include "core/SortedStringArray.h"

namespace kestrel {

// Leading blanks stay; a text of blanks only becomes empty.
std::string TrimTrailingBlanks(std::string_view text) {
    const std::size_t end = text.find_last_not_of(" \t\r\n\v\f");
    return std::string(end == std::string_view::npos ? std::string_view()
                                                     : text.substr(0, end + 1));
}

ConsoleConnectSettings TrimmedFields(const ConsoleConnectSettings& fields) {
    ConsoleConnectSettings trimmed = fields;
    trimmed.address = TrimTrailingBlanks(fields.address);
    trimmed.tcpPort = TrimTrailingBlanks(fields.tcpPort);
    trimmed.udpPort = TrimTrailingBlanks(fields.udpPort);
    trimmed.password = TrimTrailingBlanks(fields.password);
    return trimmed;
}

// Tests only that the fields are filled, not that the ports are numbers. The fields must be
// trimmed first, or a single space would count as an address.
bool CanConnect(const ConsoleConnectSettings& trimmed) {
    return !trimmed.address.empty() && !trimmed.password.empty() && !trimmed.tcpPort.empty() &&
           !trimmed.udpPort.empty();
}

// The result holds "localhost" even when both inputs are empty; a typed address already in the
// list appears once.
std::vector<std::string> MergedAddressList(const std::vector<std::string>& items,
                                           std::string_view typed) {
    CSortedStringArray names(items.begin(), items.end());
    names.emplace_back("localhost");
    if (!typed.empty()) {
        names.emplace_back(typed);
    }
    names.SortUnique();
    return {names.begin(), names.end()};
}

CConnectSettings::CConnectSettings(CRegistryOptions& options, IPasswordStore& passwords,
                                   std::function<void()> changed)
    : m_options(options), m_passwords(passwords), m_changed(std::move(changed)) {}

// Inside Load or Save the callback is held back, as the call has not finished its work and its
// caller can see the stage on return.
void CConnectSettings::Enter(Stage stage) {
    m_stage = stage;
    if (!m_bInCall && m_changed) {
        m_changed();
    }
}

void CConnectSettings::Load() {
    m_bInCall = true;
    m_fields.autoConnect =
        m_options.GetBool(Options::kConnectAutoConnect.name, Options::kConnectAutoConnect.fallback);
    m_fields.tcpPort =
        m_options.GetString(Options::kConnectPort.name, Options::kConnectPort.fallback);
    m_fields.udpPort =
        m_options.GetString(Options::kConnectUdp.name, Options::kConnectUdp.fallback);
    const std::string stored =
        m_options.GetString(Options::kConnectPassword.name, Options::kConnectPassword.fallback);
    // Set before Read: an answer given inside the call moves on to kEditing, which a later
    // assignment would undo.
    m_stage = Stage::kReadingPassword;
    // Lets an answer that arrives after this object is gone be dropped instead of touching freed
    // memory.
    const std::weak_ptr<int> alive = m_lifetime;
    m_passwords.Read(stored, [this, alive](IPasswordStore::Reading reading) {
        if (!alive.expired()) {
            OnPasswordRead(std::move(reading));
        }
    });
    // Read after the password request, yet no callback sees the fields without it, because
    // m_bInCall is still set.
    m_fields.address =
        m_options.GetString(Options::kConnectAddress.name, Options::kConnectAddress.fallback);
    m_bInCall = false;
}

void CConnectSettings::OnPasswordRead(IPasswordStore::Reading reading) {
    if (reading.found == IPasswordStore::Found::kUnreadable) {
        GetLogfile().Write(kLogSource,
                           "The stored console password could not be read (%s); type it again",
                           reading.error.c_str());
        // An unreadable password is edited as an empty one, which CanConnect refuses.
        reading.password.clear();
        if (reading.gaveUp) {
            m_strGaveUp = reading.error;
        }
    }
    // Kept so that Save can tell whether the password was edited; it must be copied before the
    // move below empties the reading.
    m_readPassword = reading.password;
    m_found = reading.found;
    m_fields.password = std::move(reading.password);
    Enter(Stage::kEditing);
}

// Once the store has given up, this stays false even in the editing stage, so the user has to
// confirm by hand.
bool CConnectSettings::MayConfirmAutomatically() const {
    return m_stage == Stage::kEditing && m_strGaveUp.empty();
}

std::string CConnectSettings::Notice() const {
    switch (m_stage) {
        case Stage::kReadingPassword:
            return "Waiting for the keyring to give the password...";
        case Stage::kStoringPassword:
            return "Waiting for the keyring to store the password...";
        case Stage::kEditing:
            return m_strGaveUp.empty() ? std::string()
                                       : "The stored password could not be read: " + m_strGaveUp +
                                             ". Type it again.";
        case Stage::kSaved:
            break;
    }
    return {};
}

void CConnectSettings::Save(const ConsoleConnectSettings& fields) {
    m_bInCall = true;
    m_fields = fields;
    // An unchanged password skips the store, so saving with the field left empty after a failed
    // read keeps the stored value. One found as kPlain goes through Protect even so, and one kept
    // for this run only gets another try.
    const bool changed = fields.password != m_readPassword;
    if (!changed && m_found != IPasswordStore::Found::kPlain &&
        m_found != IPasswordStore::Found::kThisRunOnly) {
        // In this stage WriteAll leaves the password option alone; in kStoringPassword the same
        // nullopt would mean that storing failed.
        WriteAll(std::nullopt);
        m_bInCall = false;
        return;
    }
    // WriteAll goes by this stage, and Protect may call back before it returns.
    m_stage = Stage::kStoringPassword;
    const std::weak_ptr<int> alive = m_lifetime;
    m_passwords.Protect(
        fields.password, [this, alive](const IPasswordStore::Protection& protection) {
            if (alive.expired()) {
                return;
            }
            // No value means nothing could be stored; a value together with an error means the
            // fallback was used. The other fields are written in either case.
            if (!protection.value) {
                GetLogfile().Write(kLogSource,
                                   "The console password could not be stored (%s); it is kept for "
                                   "this run only",
                                   protection.error.c_str());
            } else if (!protection.error.empty()) {
                GetLogfile().Write(kLogSource,
                                   "The keyring could not store the console password (%s); it is "
                                   "sealed with the key file instead",
                                   protection.error.c_str());
            }
            WriteAll(protection.value);
        });
    m_bInCall = false;
}

void CConnectSettings::WriteAll(const std::optional<std::string>& passwordValue) {
    bool written = m_options.WriteBool(Options::kConnectAutoConnect.name, m_fields.autoConnect);
    // The write stands left of && so that it runs even after an earlier one failed. If the port
    // fails and the UDP port succeeds, written stays false.
    written = m_options.WriteString(Options::kConnectPort.name, m_fields.tcpPort) && written;
    written = m_options.WriteString(Options::kConnectUdp.name, m_fields.udpPort) && written;
    if (m_stage == Stage::kStoringPassword) {
        if (passwordValue) {
            written =
                m_options.WriteString(Options::kConnectPassword.name, *passwordValue) && written;
            m_found = m_fields.password.empty() ? IPasswordStore::Found::kEmpty
                                                : IPasswordStore::Found::kProtected;
        } else {
            // The option keeps its former value, and the next Save tries the store again because
            // of this mark.
            m_found = IPasswordStore::Found::kThisRunOnly;
            written = false;
        }
        // The next Save compares against the password just handled, not the one first loaded.
        m_readPassword = m_fields.password;
    }
    written = m_options.WriteString(Options::kConnectAddress.name, m_fields.address) && written;
    // Set before Enter, whose callback may ask for the result.
    m_bSavedAll = written;
    Enter(Stage::kSaved);
}

}  // namespace kestrel
