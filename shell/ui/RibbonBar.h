#pragma once
// The main window's ribbon: the application button and the quick-access bar left of the tab
// row, small buttons at its right end, and under it the selected tab's page of labelled groups.
// Every control runs its command through the command table and is shown as the table says;
// drop-down lists are filled afresh each time they open, and their new items are brought up to
// date before they show. Minimised, the ribbon shows the tab row only, and a click on a tab
// shows its page until a command runs. Widgets carry object names so that a style sheet can
// dress them; the ribbon sets none of its own.
#include <QWidget>
#include <functional>
#include <vector>

#include "shell/RibbonModel.h"

class QAction;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QBoxLayout;

namespace kestrel {

class CCommandRegistry;
class CCommandUpdater;

class CRibbonBar : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kLargeImage = 32;
    static constexpr int kSmallImage = 16;

    // The items of a drop-down's list, by the drop-down's id, as the list opens.
    using ListSource = std::function<std::vector<RibbonListItem>(unsigned listId)>;

    CRibbonBar(const RibbonModel& model, CCommandRegistry& commands, CCommandUpdater& updater,
               ListSource lists, QWidget* parent = nullptr);

    // Captions and tooltips again from the command table, for commands whose texts were entered
    // after the ribbon was built (a view's).
    void UpdateTexts();

    bool IsMinimised() const { return m_bMinimised; }
    void SetMinimised(bool minimised);

    QTabBar* Tabs() const { return m_pTabs; }
    QMenu* ApplicationMenu() const { return m_pAppMenu; }
    // Every control in the order it was placed: tabs, tab row, quick-access bar.
    const std::vector<QToolButton*>& Controls() const { return m_controls; }
    // The controls of a command (a command may be placed twice); the list of a drop-down.
    std::vector<QToolButton*> ControlsOf(unsigned id) const;
    static unsigned IdOf(const QToolButton* control);
    // The action of a command's first control, or of its application-menu entry; null if none.
    QAction* ActionOf(unsigned id) const;
    // Whether a page is on show (always, unless minimised).
    bool IsPageShown() const;

  Q_SIGNALS:
    // A cell of a layout picker was chosen.
    void layoutCellChosen(int cell);

  private:
    QWidget* MakeTabRow(const RibbonModel& model);
    QWidget* MakePage(const RibbonTab& tab);
    QWidget* MakeGroup(const RibbonGroup& group);
    QToolButton* MakeControl(const RibbonControl& control, bool large);
    QIcon Icon(const RibbonControl& control) const;
    QString Caption(const RibbonControl& control) const;
    void ShowTexts(QToolButton* button, const RibbonControl& control);
    void AttachList(QToolButton* button, unsigned listId);
    void AttachGallery(QToolButton* button);
    void Refill(QMenu* menu, unsigned listId);
    void FillApplicationMenu(const RibbonModel& model);
    void OnTabClicked(int index);
    // A command ran: a page shown over a minimised ribbon goes again.
    void OnCommandRan();

    CCommandRegistry& m_commands;
    CCommandUpdater& m_updater;
    ListSource m_lists;
    QTabBar* m_pTabs = nullptr;
    QStackedWidget* m_pPages = nullptr;
    QMenu* m_pAppMenu = nullptr;
    std::vector<QToolButton*> m_controls;
    std::vector<RibbonControl> m_placed;  // what each control shows
    bool m_bMinimised = false;
};

}  // namespace kestrel
