#pragma once
// The definition editor: the title, the centre frequency and a grid of 100 channel rows with a
// panel that edits the selected row. It edits its own working copy (see CChannelDefnDlgModel);
// the caller takes WorkingCopy() after the dialog ended with OK.
#include <QDialog>
#include <vector>

#include "definitions/ChannelDefnDlgModel.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QToolBar;

namespace kestrel {

class CDataComboBox;
class CFrequencyEdit;
class CMyListCtrl;
class IDefnDialogHost;

class CChannelDefnDlg : public QDialog {
    Q_OBJECT

  public:
    static constexpr const char* kPlacementSection = "CChannelDefnDlg";

    CChannelDefnDlg(QWidget* parent, const CChannelDefn& defn, IDefnDialogHost& host);
    ~CChannelDefnDlg() override;
    CChannelDefnDlg(const CChannelDefnDlg&) = delete;
    CChannelDefnDlg& operator=(const CChannelDefnDlg&) = delete;

    const CChannelDefn& WorkingCopy() const { return m_model.WorkingCopy(); }
    const CChannelDefnDlgModel& Model() const { return m_model; }

    // The widgets, for tests.
    CMyListCtrl* Grid() const { return m_pGrid; }
    QLineEdit* TitleEdit() const { return m_pTitle; }
    QCheckBox* CenterCheck() const { return m_pCenterCheck; }
    CFrequencyEdit* CenterEdit() const { return m_pCenterEdit; }
    QCheckBox* EnableCheck() const { return m_pEnable; }
    QLineEdit* ChannelTitleEdit() const { return m_pChannelTitle; }
    CFrequencyEdit* FrequencyEdit() const { return m_pFrequency; }
    CDataComboBox* BandwidthBox() const { return m_pBandwidth; }
    CDataComboBox* ModeBox() const { return m_pMode; }
    QToolBar* ToolBar() const { return m_pToolBar; }
    // The toolbar's commands in order: Save and Exit, Copy, Delete, Up, Down, Ascending,
    // Descending.
    const std::vector<QAction*>& Commands() const { return m_commands; }

  public slots:
    void done(int result) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void BuildToolBar();
    void BuildControls();
    void SetUpGrid();
    void Connect();
    void SetUpFrequencyField(CFrequencyEdit* field);

    void RefreshRows();
    void ShowRow(int row);
    void SelectGridRow(int row);
    void LoadPanel();
    void ApplyPanel();
    void UpdateCommands();
    void RunCommand(void (CChannelDefnDlgModel::*command)());

    void OnSelectionChanged();
    void OnTitleChanged();
    void OnCenterClicked();
    void OnCenterChanged();
    void OnSaveAndExit();
    void OnDelete();

    CChannelDefnDlgModel m_model;
    IDefnDialogHost& m_host;
    bool m_bReady = false;  // off while the dialog fills its own controls

    QToolBar* m_pToolBar = nullptr;
    std::vector<QAction*> m_commands;
    QLineEdit* m_pTitle = nullptr;
    QCheckBox* m_pCenterCheck = nullptr;
    CFrequencyEdit* m_pCenterEdit = nullptr;
    CMyListCtrl* m_pGrid = nullptr;
    QCheckBox* m_pEnable = nullptr;
    QLineEdit* m_pChannelTitle = nullptr;
    CFrequencyEdit* m_pFrequency = nullptr;
    CDataComboBox* m_pBandwidth = nullptr;
    CDataComboBox* m_pMode = nullptr;
    std::vector<QWidget*> m_panel;  // enabled while a row is selected
    std::vector<CChannelRowTexts> m_shownRows;
    std::vector<CListItem> m_shownBandwidths;
    std::vector<CListItem> m_shownModes;
};

}  // namespace kestrel
