#pragma once
// The settings store of the running program: QSettings("Vantreco-Kestrel", "Kestrel"), an INI
// file at $XDG_CONFIG_HOME/Vantreco-Kestrel/Kestrel.conf. Every write is flushed at once, so a
// failure (read-only file, full disk) is seen by the write that caused it.
#include <QSettings>

#include "core/SettingsStore.h"

namespace kestrel {

class CQtSettingsStore : public ISettingsStore {
  public:
    CQtSettingsStore();

    std::optional<std::string> Read(std::string_view section, std::string_view name) override;
    bool Write(std::string_view section, std::string_view name, std::string_view value,
               std::string& error) override;

    // The file the settings live in.
    std::string FileName() const;

  private:
    QSettings m_settings;
};

}  // namespace kestrel
