/*
 * Carries out the frame's commands by reaching through the main frame to its docks, panes and
 * ribbon at each call. The only state is the reference to the frame, so the queries answer with
 * what the connection and the widgets report at that moment. The channel grid may be absent and is
 * then skipped; the spectrum panel, the waterfall dock and the ribbon must exist by the time a
 * command reaches them.
 */
#include "shell/ui/FrameCommandHost.h"

#include <QDockWidget>
#include <QMetaObject>

#include "core/FolderPaths.h"
#include "display/ui/KestrelView.h"
#include "display/ui/SpectrumPanel.h"
#include "platform/QtSettingsStore.h"
#include "platform/ShellOpener.h"
#include "shell/ui/KestrelApp.h"
#include "shell/ui/MainFrame.h"
#include "shell/ui/RibbonBar.h"

namespace kestrel {

bool CFrameCommandHost::IsConnected() const {
    return m_frame.Connection().IsConnected();
}

void CFrameCommandHost::OpenSettingsFile() {
    ShellOpen(&m_frame, QString::fromStdString(CQtSettingsStore().FileName()));
}

void CFrameCommandHost::OpenUserFolder() {
    ShellOpen(&m_frame, QString::fromStdString(GetFolderPaths().GetUserFolder()));
}

void CFrameCommandHost::OpenDocument(const std::string& path) {
    OpenWithShell(&m_frame, QString::fromStdString(path));
}

void CFrameCommandHost::ApplyHighQuality(bool on) {
    m_frame.SpectrumPanel()->SetHighQuality(on);
    if (CKestrelView* grid = m_frame.ChannelGrid()) {
        grid->SetHighQuality(on);
    }
}

void CFrameCommandHost::ApplyPalette(int palette) {
    m_frame.SpectrumPanel()->SetPalette(palette);
    if (CKestrelView* grid = m_frame.ChannelGrid()) {
        grid->SetWaterfallPalette(palette);
    }
}

void CFrameCommandHost::RequestRestart() {
    // The application is told before the close is queued, so it knows of the restart when the
    // window closes.
    if (CKestrelApp* app = GetApp()) {
        app->RequestRestart();
    }
    // The ordinary close follows once this command has returned.
    QMetaObject::invokeMethod(&m_frame, &QWidget::close, Qt::QueuedConnection);
}

bool CFrameCommandHost::IsMainShown() const {
    return m_frame.WaterfallDock()->isVisible();
}

void CFrameCommandHost::ShowMain(bool show) {
    QDockWidget* dock = m_frame.WaterfallDock();
    if (!show) {
        dock->hide();
        return;
    }
    // Showing a dock that shares its place with others as tabs does not bring it to the front;
    // raise() does.
    dock->show();
    dock->raise();
    m_frame.SpectrumPanel()->setFocus();
}

bool CFrameCommandHost::IsRibbonMinimised() const {
    return m_frame.Ribbon()->IsMinimised();
}

void CFrameCommandHost::SetRibbonMinimised(bool minimised) {
    m_frame.Ribbon()->SetMinimised(minimised);
}

}  // namespace kestrel
