#pragma once
// The main window's ribbon: the application button and the quick-access bar left of the tab
// row, small buttons at its right end, and under it the selected tab's page of labelled groups.
// Every control runs its command through the command table and is shown as the table says;
// drop-down lists are filled afresh each time they open, and their new items are brought up to
// date before they show. Minimised, the ribbon shows the tab row only, and a click on a tab
// shows its page until a command runs. A page too wide for the window folds its groups from the
// right into drop-down buttons that open the group, so every command stays in reach. Tooltips
// come after 900 ms, with margins of 2 and at most 180 pixels wide. Widgets carry object names so
// that a style sheet can dress them; the ribbon sets no colours of its own.
#include <QWidget>
#include <functional>
#include <vector>

#include "shell/RibbonModel.h"

class QAction;
class QMenu;
class QStyle;
class QScrollArea;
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

    // The drop-down buttons that stand for a page's groups while the page is too narrow for
    // them, one per group in the page's order (hidden while the group itself shows); each opens
    // a copy of its group.
    const std::vector<QToolButton*>& FoldedGroups(int page) const;

  Q_SIGNALS:
    // A cell of a layout picker was chosen.
    void layoutCellChosen(int cell);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct PageGroups {
        QWidget* page = nullptr;
        std::vector<QWidget*> groups;      // as laid out on the page
        std::vector<QToolButton*> folded;  // the drop-down standing for each
    };

    QWidget* MakeTabRow(const RibbonModel& model);
    QWidget* MakePage(const RibbonTab& tab);
    // A group's box; with a popup, a copy of the group shown in it, whose commands close it.
    QWidget* MakeGroup(const RibbonGroup& group, QWidget* parent, QMenu* popup);
    QToolButton* MakeFoldedGroup(const RibbonGroup& group, QWidget* parent);
    QToolButton* MakeControl(const RibbonControl& control, bool large, QWidget* parent);
    void Place(QToolButton* button, const RibbonControl& control);
    // A glyph image (the minimise and expand chevrons) in the button's own text colour.
    void Tint(QToolButton* button);
    // The ribbon's tooltip: the control's title and prompt, 2 px inside its frame, at most
    // 180 px wide.
    void ShowTooltip(QWidget* control, const QPoint& at);
    // Folds as few groups of each page, from the right, as its width needs.
    void FitPages(int width);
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
    QScrollArea* m_pPageArea = nullptr;
    QStackedWidget* m_pPages = nullptr;
    QMenu* m_pAppMenu = nullptr;
    QStyle* m_pStyle = nullptr;  // the controls' tooltip timing; owned by the application
    std::vector<QToolButton*> m_controls;
    std::vector<RibbonControl> m_placed;  // what each control shows
    std::vector<QToolButton*> m_copies;   // the folded groups' controls
    std::vector<RibbonControl> m_copied;  // what each of those shows
    std::vector<PageGroups> m_pages;
    std::vector<std::pair<QToolButton*, RibbonControl>> m_glyphs;  // tinted to their text
    bool m_bMinimised = false;
};

}  // namespace kestrel
