/*
 * Builds a fixed toolbar with small icons and fills it with commands whose tips show a bold name
 * above a description. CreateDefnToolBar comes first: it registers the icon resource that
 * AddDefnCommand's paths point into.
 */
#include "definitions/ui/DefnToolBar.h"

#include <QAction>
#include <QIcon>
#include <QToolBar>

// The icons are compiled into this static library; registering them here keeps the linker from
// dropping them.
static void RegisterDefinitionIcons() {
    // Qt's macro cannot be used inside a namespace, hence a function at file scope.
    Q_INIT_RESOURCE(definitions);
}

namespace kestrel {

namespace {
constexpr int kImageSize = 16;
}  // namespace

QToolBar* CreateDefnToolBar(QWidget* parent) {
    // A static's initialiser runs once, so later toolbars skip the registration.
    static const bool registered = (RegisterDefinitionIcons(), true);
    (void)registered;
    auto* bar = new QToolBar(QStringLiteral("Definitions"), parent);
    bar->setIconSize(QSize(kImageSize, kImageSize));
    bar->setFloatable(false);
    bar->setMovable(false);
    return bar;
}

QString DefnCommandTip(const QString& name, const QString& description) {
    // The tip is rich text: escaping keeps a "&" or "<" in the words literal, and "pre" stops Qt
    // from wrapping the description.
    return QStringLiteral("<p style='white-space:pre'><b>%1</b><br>%2</p>")
        .arg(name.toHtmlEscaped(), description.toHtmlEscaped());
}

QAction* AddDefnCommand(QToolBar* bar, const char* icon, const QString& name,
                        const QString& description) {
    QAction* action =
        bar->addAction(QIcon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(icon))), name);
    action->setToolTip(description == name ? name : DefnCommandTip(name, description));
    action->setStatusTip(description);
    return action;
}

}  // namespace kestrel
