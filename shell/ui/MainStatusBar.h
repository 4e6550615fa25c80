#pragma once
// The main frame's status bar: the message pane ("Ready", or a command's prompt while one is
// shown), then "FFT Size", "Res BW", the CPU text and
// bar, "Connected" and "Listening". Each pane shows the text its update rule gives while the
// rule enables it and nothing while it is disabled; hidden panes are not updated. A pane's
// label is touched only when what it shows changes.
#include <QStatusBar>
#include <map>

#include "core/CommandRegistry.h"

class QLabel;
class QProgressBar;

namespace kestrel {

class CMainStatusBar : public QStatusBar {
    Q_OBJECT
  public:
    explicit CMainStatusBar(QWidget* parent = nullptr);

    // Runs the panes' update rules from the table (one part of the update pass).
    void UpdatePanes(const CCommandRegistry& commands);
    // The CPU bar's position, clamped to the bar's range (the bar ignores values outside it).
    void SetCpuBar(int position);

    // What a pane shows now ("" while disabled); empty for an unknown id.
    QString PaneText(unsigned id) const;
    QLabel* Pane(unsigned id) const;
    QProgressBar* CpuBar() const { return m_pCpuBar; }
    // What the message pane shows now.
    QString MessageText() const;

  private:
    struct PaneState {
        QLabel* label;
        QString text;  // the pane's text while enabled
        bool enabled;
    };

    QLabel* AddPane(unsigned id, const QString& initialText, int width, bool borders);

    QLabel* m_pReady = nullptr;  // the message pane while no prompt is shown
    std::map<unsigned, PaneState> m_panes;
    QProgressBar* m_pCpuBar = nullptr;
};

}  // namespace kestrel
