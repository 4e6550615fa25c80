/*
 * Keeps settings in one map keyed by section and name together, with every access under one mutex.
 */
#include "core/SettingsStore.h"

namespace kestrel {

std::optional<std::string> CMemorySettingsStore::Read(std::string_view section,
                                                      std::string_view name) {
    const std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_values.find(Key(section, name));
    if (it == m_values.end()) {
        return std::nullopt;
    }
    // A stored empty text comes back as an empty string, distinct from the missing case above.
    return it->second;
}

bool CMemorySettingsStore::Write(std::string_view section, std::string_view name,
                                 std::string_view value, std::string& error) {
    const std::lock_guard<std::mutex> guard(m_lock);
    // Checked before the map is touched, so a refused write leaves the old value readable.
    if (m_bRefuseWrites) {
        error = "the store refuses writes";
        return false;
    }
    m_values[Key(section, name)] = std::string(value);
    return true;
}

void CMemorySettingsStore::SetRefuseWrites(bool refuse) {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_bRefuseWrites = refuse;
}

}  // namespace kestrel
