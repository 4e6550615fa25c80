#pragma once
// The log window's frame: the tab "Logfile" with its own toolbar (Erase, View as Text) over the
// list.
#include <utility>
#include <vector>

#include "shell/ui/ChildFrame.h"

class QAction;
class QToolBar;

namespace kestrel {

class CLogfileView;

class CLogfileFrame : public CFixedChildFrame {
    Q_OBJECT
  public:
    CLogfileFrame();

    CLogfileView* View() const { return m_pView; }
    QToolBar* ToolBar() const { return m_pToolBar; }
    // The toolbar's buttons with their command ids, for the frame's command updater.
    const std::vector<std::pair<QAction*, unsigned>>& Actions() const { return m_actions; }

  private:
    CLogfileView* m_pView = nullptr;
    QToolBar* m_pToolBar = nullptr;
    std::vector<std::pair<QAction*, unsigned>> m_actions;
};

}  // namespace kestrel
