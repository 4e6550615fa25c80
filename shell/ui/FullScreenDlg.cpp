/*
 * Shows the small window whose "Close" button ends full screen. The button and the dialog's own
 * ways of closing meet in OnClose, which posts the same toggle command that enters the mode.
 */
#include "shell/ui/FullScreenDlg.h"

#include <QVBoxLayout>

#include "controls/ui/ThemedButton.h"
#include "shell/CommandIds.h"
#include "shell/ui/CommandEvent.h"
#include "shell/ui/ProgramImages.h"

namespace kestrel {

CFullScreenDlg::CFullScreenDlg(QWidget* parent, QObject* commandTarget)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_pCommandTarget(commandTarget),
      m_pBtnClose(new CThemedButton(this)) {
    m_pBtnClose->setText(tr("Close"));
    m_pBtnClose->Setup(QIcon(LoadProgramImage(ProgramImage::kFullScreenClose)));
    setWindowTitle(tr("Full Screen"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pBtnClose);
    m_pBtnClose->setAutoDefault(false);
    connect(m_pBtnClose, &QPushButton::clicked, this, &CFullScreenDlg::OnClose);
}

// Esc arrives here through reject(). The base class is not called, so the window stays until the
// frame hides it. Once hidden it posts nothing, because the toggle would enter full screen again.
void CFullScreenDlg::done(int /*result*/) {
    if (isVisible()) {
        OnClose();
    }
}

void CFullScreenDlg::OnClose() {
    // The frame leaves full-screen mode and hides this window; it does not hide itself.
    PostCommand(m_pCommandTarget, CommandId::kFullScreen);
}

}  // namespace kestrel
