/*
 * Converts typed settings to and from text in whichever store is attached. The forms are layered:
 * rectangles are number lists, number lists are strings, and booleans are integers. Reads reach
 * the store in GetInt or GetString and writes in Write. The lock is taken only at that bottom
 * level; it is not recursive, so a method holding it must not call another that takes it.
 */
#include "core/RegistryOptions.h"

#include "core/Format.h"
#include "core/Logfile.h"
#include "core/NumberParser.h"
#include "core/StringHelper.h"

namespace kestrel {
namespace {

// The length is passed explicitly because a string_view need not end in a null character.
std::string RectName(std::string_view name) {
    return StrFormat("%.*s rect", static_cast<int>(name.size()), name.data());
}

}  // namespace

CRegistryOptions& GetRegistryOptions() {
    static CRegistryOptions options;
    return options;
}

// The store is not owned and must outlive its use here. Clearing the flag lets the first failure
// of a new store be logged.
void CRegistryOptions::SetStore(ISettingsStore* store) {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_pStore = store;
    m_bWriteFailureLogged = false;
}

int CRegistryOptions::GetInt(std::string_view name, int fallback) {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_pStore == nullptr) {
        return fallback;
    }
    const std::optional<std::string> value = m_pStore->Read(kSection, name);
    // The fallback covers only a missing value; stored text such as "abc" reads as 0.
    return value ? ParseDecimalInt32(*value) : fallback;
}

bool CRegistryOptions::WriteInt(std::string_view name, int value) {
    return Write(name, StrFormat("%d", value));
}

bool CRegistryOptions::GetBool(std::string_view name, bool fallback) {
    return GetInt(name, fallback ? 1 : 0) == 1;
}

bool CRegistryOptions::WriteBool(std::string_view name, bool value) {
    return WriteInt(name, value ? 1 : 0);
}

std::string CRegistryOptions::GetString(std::string_view name, std::string_view fallback) {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_pStore == nullptr) {
        return std::string(fallback);
    }
    std::optional<std::string> value = m_pStore->Read(kSection, name);
    return value ? std::move(*value) : std::string(fallback);
}

bool CRegistryOptions::WriteString(std::string_view name, std::string_view value) {
    return Write(name, value);
}

std::vector<std::uint32_t> CRegistryOptions::GetUIntArray(std::string_view name) {
    std::vector<std::uint32_t> values;
    for (const std::string& part : CStringHelper(GetString(name, "")).Split(',')) {
        values.push_back(ParseDecimalBits32(part));
    }
    return values;
}

bool CRegistryOptions::WriteUIntArray(std::string_view name,
                                      const std::vector<std::uint32_t>& values) {
    std::string list;
    for (const std::uint32_t value : values) {
        if (!list.empty()) {
            list += ',';
        }
        // The cast keeps the bits: 4294967295 is stored as "-1" and parses back to the same
        // pattern.
        list += StrFormat("%d", static_cast<std::int32_t>(value));
    }
    return WriteString(name, list);
}

SettingsRect CRegistryOptions::GetRect(std::string_view name, const SettingsRect& fallback) {
    const std::vector<std::uint32_t> values = GetUIntArray(RectName(name));
    if (values.size() != 4) {
        return fallback;
    }
    const auto signedAt = [&values](std::size_t i) { return static_cast<int>(values[i]); };
    // Reorders from stored order to member order: "10,500,20,800" becomes left 20, top 10, right
    // 800, bottom 500.
    return SettingsRect{signedAt(2), signedAt(0), signedAt(3), signedAt(1)};
}

bool CRegistryOptions::WriteRect(std::string_view name, const SettingsRect& rect) {
    return WriteUIntArray(
        RectName(name),
        {static_cast<std::uint32_t>(rect.top), static_cast<std::uint32_t>(rect.bottom),
         static_cast<std::uint32_t>(rect.left), static_cast<std::uint32_t>(rect.right)});
}

// The preset error text is what gets logged when no store is attached. The store is called with
// the lock held, so it must not call back into this object.
bool CRegistryOptions::Write(std::string_view name, std::string_view value) {
    const std::lock_guard<std::mutex> guard(m_lock);
    std::string error = "no settings store is attached";
    if (m_pStore != nullptr && m_pStore->Write(kSection, name, value, error)) {
        m_bWriteFailureLogged = false;
        return true;
    }
    // Two failures, a success and another failure give two log lines, while each failure still
    // returns false.
    if (!m_bWriteFailureLogged) {
        m_bWriteFailureLogged = true;
        GetLogfile().Write("Options", "Error writing setting %.*s - %s",
                           static_cast<int>(name.size()), name.data(), error.c_str());
    }
    return false;
}

}  // namespace kestrel
