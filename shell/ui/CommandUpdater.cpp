#include "shell/ui/CommandUpdater.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QThread>

namespace kestrel {

CCommandUpdater::CCommandUpdater(CCommandRegistry& registry, QObject* parent)
    : QObject(parent), m_registry(registry) {
    m_catchUp.setSingleShot(true);
    connect(&m_catchUp, &QTimer::timeout, this, &CCommandUpdater::RunPass);
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread())) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                &CCommandUpdater::OnAboutToBlock);
    }
}

void CCommandUpdater::Bind(QAction* action, unsigned id) {
    if (const CommandText* text = m_registry.Text(id)) {
        action->setStatusTip(QString::fromStdString(text->prompt));
        action->setToolTip(QString::fromStdString(text->tooltip));
    }
    connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
    m_bindings.push_back({action, id, {}, true});
}

void CCommandUpdater::Execute(unsigned id) {
    m_registry.Execute(id);
    RunPass();
}

void CCommandUpdater::SetHeld(bool held) {
    m_bHeld = held;
    if (held) {
        m_catchUp.stop();
    } else {
        RunPass();
    }
}

void CCommandUpdater::OnAboutToBlock() {
    if (m_bHeld) {
        return;
    }
    if (m_sinceLastPass.isValid() && m_sinceLastPass.elapsed() < kMinimumIntervalMs) {
        if (!m_catchUp.isActive()) {
            m_catchUp.start(static_cast<int>(kMinimumIntervalMs - m_sinceLastPass.elapsed()));
        }
        return;
    }
    RunPass();
}

void CCommandUpdater::RunPass() {
    m_catchUp.stop();
    m_sinceLastPass.start();
    ++m_nPasses;
    // The items of a list that was refilled are gone; their bindings go with them.
    std::erase_if(m_bindings, [](const Binding& binding) { return binding.action.isNull(); });
    for (Binding& binding : m_bindings) {
        const CommandState state = m_registry.Query(binding.id);
        // The first pass sets every control, whatever it showed before.
        if (binding.fresh || state.enabled != binding.shown.enabled) {
            binding.action->setEnabled(state.enabled);
        }
        // Against the action itself: a click toggles a checkable action before the command runs,
        // and a command that changes nothing must still take the click's mark back.
        if (binding.action->isCheckable() && state.checked != binding.action->isChecked()) {
            binding.action->setChecked(state.checked);
        }
        if (binding.fresh || state.visible != binding.shown.visible) {
            binding.action->setVisible(state.visible);
        }
        binding.shown = state;
        binding.fresh = false;
    }
    for (const auto& pass : m_passes) {
        pass();
    }
}

}  // namespace kestrel
