#include "shell/ui/ChildFrame.h"

#include <QCloseEvent>

namespace kestrel {

CFixedChildFrame::CFixedChildFrame(QWidget* contents, const QString& caption) {
    if (contents != nullptr) {
        setWidget(contents);
    }
    setWindowTitle(caption);
    // No system menu and no minimise or maximise buttons: nothing asks to minimise or restore
    // it, and the tabbed area keeps the active child maximised.
    setSystemMenu(nullptr);
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void CFixedChildFrame::closeEvent(QCloseEvent* event) {
    event->ignore();
}

CChildFrame::CChildFrame(QWidget* contents) : CFixedChildFrame(contents, tr("Channels")) {
    setObjectName(QStringLiteral("Channels"));
}

}  // namespace kestrel
