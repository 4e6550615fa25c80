#pragma once
// A pane's context menu: the mini bar first (the tuning-step buttons and the audio-filter
// slider), then the items, whose checks, enables and submenus are rebuilt each time it opens;
// the step buttons are enabled afresh then too.
// Every item triggers one command id.
#include <QMenu>
#include <vector>

#include "display/ContextMenuModel.h"

class QToolButton;
class QWidgetAction;

namespace kestrel {

class CRangeSlider;

class CGridContextMenu : public QObject {
    Q_OBJECT

  public:
    static constexpr int kOffsetX = 20;  // the menu opens this far right of the cursor

    explicit CGridContextMenu(QWidget* parent);

    CRangeSlider& FilterSlider() { return *m_pSlider; }
    QMenu& Menu() { return *m_pMenu; }

    // Rebuilds the items from the model and shows the menu beside globalPos (not waiting).
    void Open(const ContextMenuModel& model, QPoint globalPos);
    // Rebuilds the items only (tests read the menu then).
    void Rebuild(const ContextMenuModel& model);

  Q_SIGNALS:
    void commandTriggered(int id);

  private:
    QWidget* CreateMiniBar();
    QAction* AddItem(QMenu& menu, const MenuEntry& entry);

    QMenu* m_pMenu;
    QWidgetAction* m_pMiniBar;
    std::vector<QToolButton*> m_steps;  // in the order of the step buttons' table
    CRangeSlider* m_pSlider = nullptr;
};

}  // namespace kestrel
