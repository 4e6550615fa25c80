#include "shell/ui/ChildFrame.h"

#include <QCloseEvent>
#include <QTimer>

namespace kestrel {

CFixedChildFrame::CFixedChildFrame(QWidget* contents, const QString& caption) {
    if (contents != nullptr) {
        setWidget(contents);
    }
    setWindowTitle(caption);
    setSystemMenu(nullptr);
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void CFixedChildFrame::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void CFixedChildFrame::changeEvent(QEvent* event) {
    QMdiSubWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) {
        return;
    }
    if ((windowState() & Qt::WindowMaximized) == 0 || (windowState() & Qt::WindowMinimized) != 0) {
        // Put back after the change has run its course, not from inside it.
        QTimer::singleShot(0, this, [this] { setWindowState(Qt::WindowMaximized); });
    }
}

CChildFrame::CChildFrame(QWidget* contents) : CFixedChildFrame(contents, tr("Channels")) {
    setObjectName(QStringLiteral("Channels"));
}

}  // namespace kestrel
