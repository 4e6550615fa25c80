#pragma once
// Where the program's settings live, seen from code that must not depend on the user-interface
// toolkit: named text values in named sections. The application plugs in the real store (an
// INI file through Qt); tests and headless tools use the in-memory one.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kestrel {

class ISettingsStore {
  public:
    ISettingsStore() = default;
    ISettingsStore(const ISettingsStore&) = delete;
    ISettingsStore& operator=(const ISettingsStore&) = delete;
    virtual ~ISettingsStore() = default;

    // The value stored under name, or nothing when there is none.
    virtual std::optional<std::string> Read(std::string_view section, std::string_view name) = 0;
    // Stores the value. Returns false when it could not be stored; error names the reason.
    virtual bool Write(std::string_view section, std::string_view name, std::string_view value,
                       std::string& error) = 0;
};

// Settings kept in memory for the life of the object.
class CMemorySettingsStore : public ISettingsStore {
  public:
    std::optional<std::string> Read(std::string_view section, std::string_view name) override;
    bool Write(std::string_view section, std::string_view name, std::string_view value,
               std::string& error) override;

    // Makes every following write fail, as a full or read-only disk would.
    void SetRefuseWrites(bool refuse);

  private:
    using Key = std::pair<std::string, std::string>;

    std::mutex m_lock;
    std::map<Key, std::string> m_values;
    bool m_bRefuseWrites = false;
};

}  // namespace kestrel
