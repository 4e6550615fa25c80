#pragma once
// The list of channel definitions: add, copy, delete, edit and reorder definitions, append the
// definitions of another file and write the list to a file of the user's choice. It works on a
// copy of the program's list (see CChannelDefnsDlgModel); only "Save and Exit" puts it back and
// writes the per-user file.
#include <QDialog>
#include <vector>

#include "definitions/ChannelDefnsDlgModel.h"

class QAction;
class QToolBar;

namespace kestrel {

class CMyListCtrl;
class IDefnDialogHost;

class CChannelDefnsDlg : public QDialog {
    Q_OBJECT

  public:
    static constexpr const char* kPlacementSection = "CChannelDefnsDlg";

    // pendingSaves: the program's writer of the per-user file, whose lists go before this one's.
    CChannelDefnsDlg(QWidget* parent, CChannelDefns& programList, CDefnsWriter& pendingSaves,
                     IDefnDialogHost& host);
    ~CChannelDefnsDlg() override;
    CChannelDefnsDlg(const CChannelDefnsDlg&) = delete;
    CChannelDefnsDlg& operator=(const CChannelDefnsDlg&) = delete;

    const CChannelDefnsDlgModel& Model() const { return m_model; }
    CMyListCtrl* List() const { return m_pList; }
    QToolBar* ToolBar() const { return m_pToolBar; }
    // The toolbar's commands in order: Save and Exit, Add Channel, Copy, Delete, Edit, Up, Down,
    // Open..., Save....
    const std::vector<QAction*>& Commands() const { return m_commands; }

  public slots:
    void done(int result) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void BuildToolBar();
    void Refill();
    void SelectRow(int row);
    void UpdateCommands();

    void OnSaveAndExit();
    void OnAdd();
    void OnCopy();
    void OnDelete();
    void OnEdit();
    void OnUp();
    void OnDown();
    void OnOpen();
    void OnSaveAs();

    CChannelDefnsDlgModel m_model;
    CChannelDefns& m_programList;
    CDefnsWriter& m_pendingSaves;
    IDefnDialogHost& m_host;
    bool m_bFilling = false;
    QToolBar* m_pToolBar = nullptr;
    std::vector<QAction*> m_commands;
    CMyListCtrl* m_pList = nullptr;
};

}  // namespace kestrel
