#pragma once
// Keeps the look of every command's controls (menu items, tool buttons, status panes) in step
// with the command table: a pass runs when the event loop is about to wait, at most every
// 100 ms (a single-shot timer catches a pass that was skipped), and after every command. A
// control is touched only when its state changed, so an idle pass costs no repaint. While the
// window is minimised the waits run no pass; the first pass after it runs at once.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

#include "core/CommandRegistry.h"

class QAction;

namespace kestrel {

class CCommandUpdater : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMinimumIntervalMs = 100;

    explicit CCommandUpdater(CCommandRegistry& registry, QObject* parent = nullptr);

    // Runs the command when the action is triggered and shows the action as the table says.
    // The action gets the command's prompt as status tip and its tooltip.
    void Bind(QAction* action, unsigned id);
    // A further part of the pass (the status bar's panes).
    void AddPass(std::function<void()> pass) { m_passes.push_back(std::move(pass)); }

    // Runs the command, then a pass.
    void Execute(unsigned id);
    void RunPass();

    int PassCount() const { return m_nPasses; }
    // Held: the event loop's waits run no pass (nobody sees the controls). Released: a pass.
    void SetHeld(bool held);

  private:
    void OnAboutToBlock();

    struct Binding {
        QPointer<QAction> action;
        unsigned id = 0;
        CommandState shown;
        bool fresh = true;  // not shown yet
    };

    CCommandRegistry& m_registry;
    std::vector<Binding> m_bindings;
    std::vector<std::function<void()>> m_passes;
    QElapsedTimer m_sinceLastPass;
    QTimer m_catchUp;
    int m_nPasses = 0;
    bool m_bHeld = false;
};

}  // namespace kestrel
