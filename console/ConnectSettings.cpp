#include "console/ConnectSettings.h"

#include "core/Logfile.h"
#include "core/SortedStringArray.h"

namespace kestrel {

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

bool CanConnect(const ConsoleConnectSettings& trimmed) {
    return !trimmed.address.empty() && !trimmed.password.empty() && !trimmed.tcpPort.empty() &&
           !trimmed.udpPort.empty();
}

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

CConnectSettings::CConnectSettings(CRegistryOptions& options, IPasswordStore& passwords)
    : m_options(options), m_passwords(passwords) {}

ConsoleConnectSettings CConnectSettings::Load() {
    ConsoleConnectSettings fields;
    fields.autoConnect =
        m_options.GetBool(Options::kConnectAutoConnect.name, Options::kConnectAutoConnect.fallback);
    fields.tcpPort =
        m_options.GetString(Options::kConnectPort.name, Options::kConnectPort.fallback);
    fields.udpPort = m_options.GetString(Options::kConnectUdp.name, Options::kConnectUdp.fallback);
    const std::string stored =
        m_options.GetString(Options::kConnectPassword.name, Options::kConnectPassword.fallback);
    IPasswordStore::Reading reading = m_passwords.Read(stored);
    if (reading.found == IPasswordStore::Found::kUnreadable) {
        GetLogfile().Write(kLogSource,
                           "The stored console password could not be read (%s); type it again",
                           reading.error.c_str());
        reading.password.clear();
    }
    m_readPassword = reading.password;
    m_found = reading.found;
    fields.password = std::move(reading.password);
    fields.address =
        m_options.GetString(Options::kConnectAddress.name, Options::kConnectAddress.fallback);
    return fields;
}

bool CConnectSettings::Save(const ConsoleConnectSettings& fields) {
    bool written = m_options.WriteBool(Options::kConnectAutoConnect.name, fields.autoConnect);
    written = m_options.WriteString(Options::kConnectPort.name, fields.tcpPort) && written;
    written = m_options.WriteString(Options::kConnectUdp.name, fields.udpPort) && written;
    const bool changed = fields.password != m_readPassword;
    if (changed || m_found == IPasswordStore::Found::kPlain) {
        std::string error;
        const std::optional<std::string> value = m_passwords.Protect(fields.password, error);
        if (value) {
            written = m_options.WriteString(Options::kConnectPassword.name, *value) && written;
            if (written) {
                m_readPassword = fields.password;
                m_found = fields.password.empty() ? IPasswordStore::Found::kEmpty
                                                  : IPasswordStore::Found::kProtected;
            }
        } else {
            GetLogfile().Write(kLogSource, "The console password could not be stored (%s)",
                               error.c_str());
            written = false;
        }
    }
    written = m_options.WriteString(Options::kConnectAddress.name, fields.address) && written;
    return written;
}

}  // namespace kestrel
