#pragma once
// The toolbar both definition dialogs carry: 16 x 16 images of the program's own, each command's
// tool tip its name over its description.
#include <QString>

class QAction;
class QToolBar;
class QWidget;

namespace kestrel {

QToolBar* CreateDefnToolBar(QWidget* parent);
// A command with the image ":/icons/<icon>.png".
QAction* AddDefnCommand(QToolBar* bar, const char* icon, const QString& name,
                        const QString& description);
// The tool tip of a command: its name in bold over its description.
QString DefnCommandTip(const QString& name, const QString& description);

}  // namespace kestrel
