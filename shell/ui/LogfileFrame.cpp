/*
 * Builds the log tab by stacking a toolbar over the list in one plain widget, then pairs each
 * toolbar action with a command id. The actions do nothing by themselves until the main frame
 * binds those pairs to its command updater.
 */
#include "shell/ui/LogfileFrame.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

#include "shell/CommandIds.h"
#include "shell/ui/LogfileView.h"
#include "shell/ui/ProgramImages.h"

namespace kestrel {
namespace {

// Hands the toolbar and view back through the references; both are children of the returned
// widget, which has no parent until setWidget takes it.
QWidget* MakeContents(QToolBar*& toolBar, CLogfileView*& view) {
    auto* contents = new QWidget;
    auto* layout = new QVBoxLayout(contents);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolBar = new QToolBar(QStringLiteral("Logfile"), contents);
    toolBar->setObjectName(QStringLiteral("Logfile"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->setIconSize(QSize(16, 16));
    view = new CLogfileView(contents);
    layout->addWidget(toolBar);
    layout->addWidget(view);
    return contents;
}

}  // namespace

CLogfileFrame::CLogfileFrame() : CFixedChildFrame(nullptr, tr("Logfile")) {
    setObjectName(QStringLiteral("Logfile"));
    setWidget(MakeContents(m_pToolBar, m_pView));
    // Lets the view check whether its tab is current before it scrolls to new lines.
    m_pView->SetFrame(this);
    QAction* erase = m_pToolBar->addAction(LoadProgramImage(ProgramImage::kLogErase), tr("Erase"));
    m_pToolBar->addSeparator();
    QAction* viewAsText =
        m_pToolBar->addAction(LoadProgramImage(ProgramImage::kLogViewAsText), tr("View as Text"));
    m_actions = {{erase, CommandId::kLogErase}, {viewAsText, CommandId::kLogViewAsText}};
}

}  // namespace kestrel
