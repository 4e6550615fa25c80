/*
 * Stores a dialog's geometry as base64 text in the settings and applies it again later; failures
 * go to the log and never reach the caller.
 */
#include "definitions/ui/DialogPlacement.h"

#include <QByteArray>
#include <QWidget>
#include <string>

#include "core/Logfile.h"
#include "platform/QtSettingsStore.h"

namespace kestrel {

namespace {
constexpr const char* kValueName = "WindowPlacement";
}  // namespace

void RestorePlacement(QWidget& dialog, const QString& section) {
    CQtSettingsStore store;
    const std::optional<std::string> saved = store.Read(section.toStdString(), kValueName);
    if (!saved) {
        return;
    }
    // Qt's geometry is binary, while the store holds strings, so both directions go through
    // base64.
    const QByteArray geometry = QByteArray::fromBase64(QByteArray::fromStdString(*saved));
    // Qt checks the data itself and returns false for what it does not recognise; the dialog then
    // opens at its default place.
    if (!dialog.restoreGeometry(geometry)) {
        GetLogfile().Write("Placement", "The saved placement of %s cannot be used",
                           section.toUtf8().constData());
    }
}

void SavePlacement(const QWidget& dialog, const QString& section) {
    CQtSettingsStore store;
    std::string error;
    if (!store.Write(section.toStdString(), kValueName,
                     dialog.saveGeometry().toBase64().toStdString(), error)) {
        GetLogfile().Write("Placement", "The placement of %s cannot be saved: %s",
                           section.toUtf8().constData(), error.c_str());
    }
}

}  // namespace kestrel
