/*
 * Builds a popup menu whose top entry, a bar of step buttons and a slider, is made once and kept,
 * while the entries below it are made anew from a model at each Open. Buttons and entries alike
 * report through commandTriggered with their command id, so one receiver can handle them all. The
 * step buttons are matched to the model by position, which ties their order to kStepButtons.
 */
#include "display/ui/GridContextMenu.h"

#include <QGridLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "controls/ui/RangeSlider.h"
#include "display/ViewCommands.h"

// Stands outside the namespace because Q_INIT_RESOURCE declares a global function and would not
// link from within one.
static void InitGridResources() {
    Q_INIT_RESOURCE(grid);
}

namespace kestrel {

namespace {

constexpr int kSliderWidth = 250;
constexpr int kSliderHeight = 18;
constexpr int kSliderBorder = 3;
constexpr int kSliderMin = 0;
constexpr int kSliderMax = 4000;
constexpr int kSliderLeft = 200;
constexpr int kSliderRight = 2800;

}  // namespace

// The bar's action takes the menu as its parent, so m_pMenu must be initialised first; that order
// follows the member declarations, not this list.
CGridContextMenu::CGridContextMenu(QWidget* parent)
    : QObject(parent), m_pMenu(new QMenu(parent)), m_pMiniBar(new QWidgetAction(m_pMenu)) {
    // Must come before CreateMiniBar, which loads its arrow icons from these resources.
    InitGridResources();
    // The action takes ownership of the widget, which is why CreateMiniBar makes it without a
    // parent.
    m_pMiniBar->setDefaultWidget(CreateMiniBar());
    m_pMenu->addAction(m_pMiniBar);
}

QWidget* CGridContextMenu::CreateMiniBar() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("MiniBar"));
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* steps = new QGridLayout;
    steps->setSpacing(1);
    int column = 0;
    int row = 0;
    for (const StepButton& step : kStepButtons) {
        // The test for column > 0 avoids an empty first row: an arrow on the very first button
        // stays in row 0, a later one opens the next row.
        if (step.image != StepImage::kNone && column > 0) {
            ++row;  // each arrow starts a group of its own
            column = 0;
        }
        auto* button = new QToolButton(bar);
        button->setText(QString::fromLatin1(step.caption));
        button->setAutoRaise(true);
        button->setProperty("commandId", step.id);
        if (step.image != StepImage::kNone) {
            button->setIcon(QIcon(step.image == StepImage::kUp ? ":/grid/step_up.png"
                                                               : ":/grid/step_down.png"));
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
        connect(button, &QToolButton::clicked, this,
                [this, id = step.id] { Q_EMIT commandTriggered(id); });
        steps->addWidget(button, row, column++);
        // Kept in table order, so that Rebuild can pair button i with model.steps[i].
        m_steps.push_back(button);
    }
    layout->addLayout(steps);
    m_pSlider = new CRangeSlider(bar);
    m_pSlider->setObjectName(QStringLiteral("FilterSlider"));
    m_pSlider->setFixedSize(kSliderWidth, kSliderHeight);
    m_pSlider->SetBarColour(QColor(0xc0, 0xc0, 0xc0));
    m_pSlider->SetLockRange(false);
    // The handles start at 200 and 2800 on a scale from 0 to 4000.
    m_pSlider->SetRange(kSliderLeft, kSliderRight, kSliderMin, kSliderMax);
    auto* sliderBox = new QVBoxLayout;
    sliderBox->setContentsMargins(kSliderBorder, kSliderBorder, kSliderBorder, kSliderBorder);
    sliderBox->addWidget(m_pSlider);
    layout->addLayout(sliderBox);
    return bar;
}

// Setting the check mark does not emit triggered, so filling the menu sends no command.
QAction* CGridContextMenu::AddItem(QMenu& menu, const MenuEntry& entry) {
    QAction* action = menu.addAction(QString::fromStdString(entry.caption));
    action->setEnabled(entry.enabled);
    action->setCheckable(entry.checkable);
    action->setChecked(entry.checked);
    action->setData(entry.id);
    // The id is copied into the lambda, because the entry belongs to a model that may be gone when
    // the user clicks.
    connect(action, &QAction::triggered, this,
            [this, id = entry.id] { Q_EMIT commandTriggered(id); });
    return action;
}

void CGridContextMenu::Rebuild(const ContextMenuModel& model) {
    // The list is a copy, so actions can be removed while looping. The bar's action is spared,
    // which keeps its buttons and slider alive.
    for (QAction* action : m_pMenu->actions()) {
        if (action != m_pMiniBar) {
            m_pMenu->removeAction(action);
            // Deleting later allows a rebuild that starts from a signal of one of these very
            // actions.
            action->deleteLater();
        }
    }
    // Submenus are children of the menu and stay when their action is removed, so without this
    // loop each opening would leave another set behind. Nested bandwidth menus go with their
    // parent.
    for (QObject* child : m_pMenu->children()) {
        if (auto* submenu = qobject_cast<QMenu*>(child)) {
            submenu->deleteLater();
        }
    }
    // Stops at the shorter list; buttons beyond the model's steps keep their former state.
    for (std::size_t i = 0; i < m_steps.size() && i < model.steps.size(); ++i) {
        m_steps[i]->setEnabled(model.steps[i].enabled);
    }
    AddItem(*m_pMenu, model.edit);
    AddItem(*m_pMenu, model.addConsole);
    m_pMenu->addSeparator();
    AddItem(*m_pMenu, model.audioEnable);
    QMenu* soundcards = m_pMenu->addMenu(QStringLiteral("Soundcard"));
    soundcards->setEnabled(model.soundcardEnabled);
    for (const MenuEntry& entry : model.soundcards) {
        AddItem(*soundcards, entry);
    }
    m_pMenu->addSeparator();
    AddItem(*m_pMenu, model.enable);
    QMenu* bandwidths = m_pMenu->addMenu(QStringLiteral("Bandwidth"));
    bandwidths->setEnabled(model.bandwidthEnabled);
    for (const MenuGroup& group : model.bandwidths) {
        QMenu* groupMenu = bandwidths->addMenu(QString::fromStdString(group.caption));
        for (const MenuEntry& entry : group.entries) {
            AddItem(*groupMenu, entry);
        }
    }
    QMenu* modes = m_pMenu->addMenu(QStringLiteral("Mode"));
    modes->setEnabled(model.modeEnabled);
    for (const MenuEntry& entry : model.modes) {
        AddItem(*modes, entry);
    }
    m_pMenu->addSeparator();
    QMenu* recording = m_pMenu->addMenu(QStringLiteral("Recording"));
    // Qt menus do not show tooltips unless told to, and the entries below carry one.
    recording->setToolTipsVisible(true);
    // Looping over pointers lets the address tell which entry is being added, so the separator
    // lands between the two.
    for (const MenuEntry* entry : {&model.recordMp3, &model.recordIq}) {
        QAction* action = AddItem(*recording, *entry);
        action->setToolTip(
            QString::fromLatin1(kRecordingUnavailableTip.data(),
                                static_cast<qsizetype>(kRecordingUnavailableTip.size())));
        if (entry == &model.recordMp3) {
            recording->addSeparator();
        }
    }
}

// The menu is filled before it is shown, so it reflects the given model. popup returns at once,
// and the choice arrives later through commandTriggered.
void CGridContextMenu::Open(const ContextMenuModel& model, QPoint globalPos) {
    Rebuild(model);
    m_pMenu->popup(globalPos + QPoint(kOffsetX, 0));
}

}  // namespace kestrel
