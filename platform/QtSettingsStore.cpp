/*
 * Reads and writes settings as text through one QSettings object. A write goes into its memory, is
 * flushed to the file and is then judged by the status the flush left, so the caller hears of a
 * failure from the same call.
 */
#include "platform/QtSettingsStore.h"

#include <QStringList>
#include <QVariant>

namespace kestrel {
namespace {

// Section "Audio" and name "Device" make the key "Audio/Device", which QSettings files under the
// group Audio.
QString Key(std::string_view section, std::string_view name) {
    return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) + '/' +
           QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

CQtSettingsStore::CQtSettingsStore() : m_settings("Vantreco-Kestrel", "Kestrel") {}

std::optional<std::string> CQtSettingsStore::Read(std::string_view section, std::string_view name) {
    const QString key = Key(section, name);
    // Tells a missing setting from one stored as empty text.
    if (!m_settings.contains(key)) {
        return std::nullopt;
    }
    const QVariant value = m_settings.value(key);
    // An INI line edited by hand as a=1,2,3 reads as a list; the program stores it as text.
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(',').toStdString();
    }
    return value.toString().toStdString();
}

bool CQtSettingsStore::Write(std::string_view section, std::string_view name,
                             std::string_view value, std::string& error) {
    // Checked before setValue, which would otherwise leave the new value in memory, where Read
    // would find it though the file never got it.
    if (!m_settings.isWritable()) {
        error = "the settings file " + FileName() + " is not writable";
        return false;
    }
    m_settings.setValue(Key(section, name),
                        QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    m_settings.sync();
    switch (m_settings.status()) {
        case QSettings::NoError:
            return true;
        case QSettings::AccessError:
            error = "the settings file " + FileName() + " could not be written";
            return false;
        case QSettings::FormatError:
            error = "the settings file " + FileName() + " is malformed";
            return false;
    }
    return false;
}

std::string CQtSettingsStore::FileName() const {
    return m_settings.fileName().toStdString();
}

}  // namespace kestrel
