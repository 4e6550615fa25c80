#pragma once
// A dialog's size and place, kept in the settings section named after the dialog, value
// "WindowPlacement": Qt's saved geometry in base64.
#include <QString>

class QWidget;

namespace kestrel {

// Puts the dialog where it was last closed; nothing when no placement was saved.
void RestorePlacement(QWidget& dialog, const QString& section);
// Saves the dialog's placement; a failure is logged.
void SavePlacement(const QWidget& dialog, const QString& section);

}  // namespace kestrel
