/*
 * Builds the frame's row of status panes and keeps their labels in step with the command table.
 * The constructor lays out the message pane and the permanent panes, and AddPane records each
 * permanent text pane's label, text and enabled flag in a map keyed by command id. UpdatePanes
 * asks the registry for a pane's state and compares it with that record, so labels are not
 * rewritten on a pass that brings no change. The CPU bar stands outside the map and is set through
 * SetCpuBar.
 */
#include "shell/ui/MainStatusBar.h"

#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "shell/CommandIds.h"

namespace kestrel {
namespace {
constexpr int kCpuPaneWidth = 80;
// Positions count thousandths of the bar, so 250 fills a quarter of it.
constexpr int kCpuBarMaximum = 1000;
constexpr int kMinimumHeight = 22;
}  // namespace

CMainStatusBar::CMainStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("StatusBar"));
    setMinimumHeight(kMinimumHeight);
    setContentsMargins(8, 1, 2, 1);
    // A prompt shown as the bar's message covers it, and it returns when the prompt goes.
    m_pReady = new QLabel(tr("Ready"), this);
    m_pReady->setObjectName(QStringLiteral("Pane0"));
    m_pReady->setTextFormat(Qt::PlainText);
    addWidget(m_pReady, 1);
    AddPane(CommandId::kPaneFftSize, tr("FFT Size"), 0, true);
    AddPane(CommandId::kPaneResBw, tr("Res BW"), 0, true);
    // The fixed width keeps the neighbouring panes still when the percentage gains or loses a
    // digit.
    QLabel* cpu = AddPane(CommandId::kPaneCpu, tr("CPU: 100%"), kCpuPaneWidth, false);
    cpu->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_pCpuBar = new QProgressBar(this);
    m_pCpuBar->setObjectName(QStringLiteral("CpuBar"));
    m_pCpuBar->setRange(0, kCpuBarMaximum);
    m_pCpuBar->setValue(0);
    m_pCpuBar->setTextVisible(false);
    m_pCpuBar->setFixedWidth(kCpuPaneWidth);
    m_pCpuBar->setContentsMargins(0, 3, 5, 5);
    addPermanentWidget(m_pCpuBar);

    AddPane(CommandId::kPaneConnected, tr("Connected"), 0, false);
    AddPane(CommandId::kPaneListening, tr("Listening"), 0, false);
}

QLabel* CMainStatusBar::AddPane(unsigned id, const QString& initialText, int width, bool borders) {
    auto* label = new QLabel(initialText, this);
    label->setObjectName(QStringLiteral("Pane%1").arg(id));
    label->setTextFormat(Qt::PlainText);
    if (width > 0) {
        label->setFixedWidth(width);
    }
    label->setFrameShape(borders ? QFrame::Panel : QFrame::NoFrame);
    label->setFrameShadow(QFrame::Sunken);
    addPermanentWidget(label);
    m_panes.emplace(id, PaneState{label, initialText, true});
    return label;
}

void CMainStatusBar::UpdatePanes(const CCommandRegistry& commands) {
    for (auto& [id, pane] : m_panes) {
        if (pane.label->isHidden()) {
            continue;
        }
        const CommandState state = commands.Query(id);
        // A rule that gives no text leaves the pane's last text in place, so a pane with a
        // constant caption needs only its enabled flag.
        const QString text = state.text.empty() ? pane.text : QString::fromStdString(state.text);
        if (state.enabled == pane.enabled && text == pane.text) {
            continue;
        }
        pane.enabled = state.enabled;
        pane.text = text;
        // The text is remembered even while the pane is disabled and its label blank, so enabling
        // the pane brings it back.
        pane.label->setText(state.enabled ? text : QString());
    }
}

void CMainStatusBar::SetCpuBar(int position) {
    const int clamped = std::clamp(position, 0, kCpuBarMaximum);
    if (m_pCpuBar->value() != clamped) {
        m_pCpuBar->setValue(clamped);
    }
}

QString CMainStatusBar::PaneText(unsigned id) const {
    const auto it = m_panes.find(id);
    return it == m_panes.end() ? QString() : it->second.label->text();
}

QString CMainStatusBar::MessageText() const {
    const QString message = currentMessage();
    return message.isEmpty() ? m_pReady->text() : message;
}

QLabel* CMainStatusBar::Pane(unsigned id) const {
    const auto it = m_panes.find(id);
    return it == m_panes.end() ? nullptr : it->second.label;
}

}  // namespace kestrel
