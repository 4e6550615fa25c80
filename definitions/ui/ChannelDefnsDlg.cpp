/*
 * Shows the channel definitions as a list of titles over a CChannelDefnsDlgModel built from the
 * program's list. Handlers that change the list do so in the model and then call Refill, which
 * rebuilds the rows and ends in SelectRow. SelectRow restores the selection, reports it to the
 * model and updates the commands. m_bFilling keeps the selection signal from reaching the model
 * meanwhile. OnSaveAndExit hands the program's list and the writer to the model, and the dialog
 * ends with OK only if that succeeds.
 */
#include "definitions/ui/ChannelDefnsDlg.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QToolBar>
#include <QVBoxLayout>

#include "controls/ui/CourierFont.h"
#include "controls/ui/MyListCtrl.h"
#include "definitions/ui/DefnDialogHost.h"
#include "definitions/ui/DefnToolBar.h"
#include "definitions/ui/DialogPlacement.h"

namespace kestrel {

namespace {

constexpr QSize kListInitialSize(380, 250);
constexpr int kListFontPoints = 10;

QString FilterPairs() {
    // A description and a pattern separated by a bar, with two bars at the end: a description T
    // gives T|*.XML||.
    return QStringLiteral("%1|*.XML||").arg(QLatin1String(CChannelDefnsDlgModel::kFilter));
}

// The wait cursor while a file is read or written.
class CWaitCursor {
  public:
    // Qt stacks override cursors, so each one set needs exactly one restore. The destructor does
    // it on every way out of the scope, and a copy would restore twice.
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

}  // namespace

CChannelDefnsDlg::CChannelDefnsDlg(QWidget* parent, CChannelDefns& programList,
                                   CDefnsWriter& pendingSaves, IDefnDialogHost& host)
    : QDialog(parent),
      m_model(programList),
      m_programList(programList),
      m_pendingSaves(pendingSaves),
      m_host(host) {
    setWindowTitle(QString::fromLatin1(CChannelDefnsDlgModel::kCaption));
    setSizeGripEnabled(false);
    // The commands have to exist before Refill below, which ends in UpdateCommands.
    BuildToolBar();

    m_pList = new CMyListCtrl(this);
    m_pList->setColumnCount(2);
    m_pList->setHeaderLabels({QStringLiteral("Title"), QString()});
    m_pList->header()->setSectionsClickable(false);
    m_pList->header()->setStretchLastSection(true);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->SetFullRowSelect();
    m_pList->setFont(CreateCourierFont(kListFontPoints, false));
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_bFilling) {
            m_model.SelectRow(m_pList->GetFirstSelected());
            UpdateCommands();
        }
    });
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] {
        // Queued, so that the list finishes handling the double click first. OnEdit ends in
        // Refill, which deletes the items the list is still working with.
        QMetaObject::invokeMethod(this, &CChannelDefnsDlg::OnEdit, Qt::QueuedConnection);
    });

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(m_pToolBar);
    root->addWidget(m_pList, 1);

    resize(kListInitialSize);
    setMinimumSize(kListInitialSize);
    RestorePlacement(*this, QString::fromLatin1(kPlacementSection));
    Refill();
}

// The list may report a last selection change while it goes; the model is gone by then.
CChannelDefnsDlg::~CChannelDefnsDlg() {
    m_pList->disconnect(this);
}

// Each add appends to m_commands, so the order of these calls has to match the enum in
// UpdateCommands.
void CChannelDefnsDlg::BuildToolBar() {
    m_pToolBar = CreateDefnToolBar(this);
    const auto add = [this](const char* icon, const char* name, const char* description,
                            void (CChannelDefnsDlg::*handler)()) {
        QAction* action = AddDefnCommand(m_pToolBar, icon, QString::fromLatin1(name),
                                         QString::fromLatin1(description));
        connect(action, &QAction::triggered, this, handler);
        m_commands.push_back(action);
    };
    add("save-exit", "Save and Exit", "Save and Exit", &CChannelDefnsDlg::OnSaveAndExit);
    m_pToolBar->addSeparator();
    add("add", "Add Channel", "Add a channel at the current position", &CChannelDefnsDlg::OnAdd);
    add("copy", "Copy", "Copy the selected definition", &CChannelDefnsDlg::OnCopy);
    add("delete", "Delete", "Delete the selected definitions", &CChannelDefnsDlg::OnDelete);
    add("edit", "Edit", "Edit the selected definition", &CChannelDefnsDlg::OnEdit);
    m_pToolBar->addSeparator();
    add("up", "Up", "Move the currently selected definition up", &CChannelDefnsDlg::OnUp);
    add("down", "Down", "Move the currently selected definition down", &CChannelDefnsDlg::OnDown);
    m_pToolBar->addSeparator();
    add("open", "Open...", "Open a definitions file", &CChannelDefnsDlg::OnOpen);
    add("save-as", "Save...", "Save selected definitions to a file", &CChannelDefnsDlg::OnSaveAs);
}

void CChannelDefnsDlg::Refill() {
    // clear drops the grid's selection. Without the flag the signal would pass that on to the
    // model, and the row to select again would be lost.
    m_bFilling = true;
    m_pList->setUpdatesEnabled(false);
    m_pList->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(m_model.RowCount()));
    for (std::size_t row = 0; row < m_model.RowCount(); ++row) {
        // Only the title column gets a text; the second stays empty and stretches over the spare
        // width.
        rows.append(new QTreeWidgetItem({QString::fromStdString(m_model.RowTitle(row))}));
    }
    m_pList->addTopLevelItems(rows);
    m_pList->resizeColumnToContents(0);
    m_pList->setUpdatesEnabled(true);
    m_bFilling = false;
    // The row comes from the model, so after a move or a deletion the selection lands where the
    // model put it.
    SelectRow(m_model.SelectedRow());
}

// Sets m_bFilling to false at the end whatever it was before, so a caller has to finish its own
// filling first, as Refill does.
void CChannelDefnsDlg::SelectRow(int row) {
    m_bFilling = true;
    m_pList->DeselectAll();
    // A row of -1 or past the end has no item and leaves nothing selected. The model then takes
    // over what the grid reports.
    if (QTreeWidgetItem* item = m_pList->topLevelItem(row)) {
        m_pList->setCurrentItem(item);
        m_pList->scrollToItem(item);
    }
    m_bFilling = false;
    m_model.SelectRow(m_pList->GetFirstSelected());
    UpdateCommands();
}

void CChannelDefnsDlg::UpdateCommands() {
    // Positions in m_commands. kSave, kAdd and kOpen are named only to keep the numbering; these
    // commands stay enabled.
    enum { kSave, kAdd, kCopy, kDelete, kEdit, kUp, kDown, kOpen, kSaveAs };
    m_commands[kCopy]->setEnabled(m_model.CanCopy());
    m_commands[kDelete]->setEnabled(m_model.CanDelete());
    m_commands[kEdit]->setEnabled(m_model.CanEdit());
    m_commands[kUp]->setEnabled(m_model.CanMoveUp());
    m_commands[kDown]->setEnabled(m_model.CanMoveDown());
    m_commands[kSaveAs]->setEnabled(m_model.CanSaveAs());
}

void CChannelDefnsDlg::OnSaveAndExit() {
    // Declared outside the inner scope so that the wait cursor is gone before an error is shown.
    // After an error the dialog stays open with its list.
    CDefnsFileResult result;
    {
        const CWaitCursor wait;
        result = m_model.SaveAndExit(m_programList, m_pendingSaves);
    }
    if (!result.Ok()) {
        m_host.ShowError(this, QString::fromLatin1(CChannelDefnsDlgModel::kCaption),
                         QString::fromStdString(result.strError));
        return;
    }
    accept();
}

void CChannelDefnsDlg::OnAdd() {
    // The editor works on this local definition, so a cancelled edit leaves the list as it was.
    CChannelDefn defn = CChannelDefnsDlgModel::NewDefinition();
    if (!m_host.EditDefinition(this, defn)) {
        return;
    }
    m_model.Add(defn);
    Refill();
    m_pList->scrollToBottom();
}

void CChannelDefnsDlg::OnCopy() {
    if (!m_model.Copy()) {
        return;
    }
    Refill();
    // Opens the editor on the row selected after Refill, once the toolbar's signal has been
    // handled. Cancelling that edit does not take the copy back.
    QMetaObject::invokeMethod(this, &CChannelDefnsDlg::OnEdit, Qt::QueuedConnection);
}

void CChannelDefnsDlg::OnDelete() {
    // With nothing to delete, no question is asked.
    if (m_model.CanDelete() &&
        m_host.AskYesNo(this, QStringLiteral("Delete"),
                        QStringLiteral("Really delete the selected definitions?"))) {
        m_model.Delete();
        Refill();
    }
}

void CChannelDefnsDlg::OnEdit() {
    // Checked here because a double click or a queued call can arrive without a selected
    // definition, whatever the state of the Edit command.
    const CChannelDefn* selected = m_model.Selected();
    if (selected == nullptr) {
        return;
    }
    // Remembered before the edit, so the same row can be selected after Refill has replaced all
    // items.
    const int row = m_model.SelectedRow();
    // A copy, so the model changes only through ReplaceSelected, once the editor was confirmed.
    CChannelDefn defn(*selected);
    if (!m_host.EditDefinition(this, defn)) {
        return;
    }
    m_model.ReplaceSelected(defn);
    Refill();
    SelectRow(row);
}

void CChannelDefnsDlg::OnUp() {
    m_model.MoveUp();
    // Rebuilds the rows and updates the commands, so Up is switched off as soon as the model
    // allows no further move.
    Refill();
}

void CChannelDefnsDlg::OnDown() {
    m_model.MoveDown();
    Refill();
}

void CChannelDefnsDlg::OnOpen() {
    const QString path = m_host.ChooseFileToOpen(
        this, QString::fromLatin1(CChannelDefnsDlgModel::kOpenTitle), FilterPairs(),
        QString::fromStdString(CChannelDefnsDlgModel::OwnFilePath()));
    // An empty path means that no file was chosen.
    if (path.isEmpty()) {
        return;
    }
    CDefnsFileResult result;
    {
        const CWaitCursor wait;
        result = m_model.Open(path.toStdString());
    }
    // A file that cannot be read leaves the list as it was, so the row stays selected.
    if (!result.Ok()) {
        m_host.ShowError(this, QString::fromLatin1(CChannelDefnsDlgModel::kCaption),
                         QString::fromStdString(result.strError));
        return;
    }
    Refill();
}

void CChannelDefnsDlg::OnSaveAs() {
    const QString chosen = m_host.ChooseFileToSave(
        this, QString::fromLatin1(CChannelDefnsDlgModel::kSaveTitle), FilterPairs(),
        QString::fromStdString(CChannelDefnsDlgModel::OwnFilePath()));
    if (chosen.isEmpty()) {
        return;
    }
    CDefnsFileResult result;
    {
        const CWaitCursor wait;
        // The name goes through WithXmlExtension before the file is written. Saving leaves the
        // list unchanged, so no Refill follows.
        result = m_model.SaveAs(CChannelDefnsDlgModel::WithXmlExtension(chosen.toStdString()));
    }
    if (!result.Ok()) {
        m_host.ShowError(this, QString::fromLatin1(CChannelDefnsDlgModel::kCaption),
                         QString::fromStdString(result.strError));
    }
}

void CChannelDefnsDlg::keyPressEvent(QKeyEvent* event) {
    // Covers the main Enter key and the one on the keypad. The event is accepted even if saving
    // failed, so QDialog does not handle it as well.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnSaveAndExit();  // never ends with OK without copying and saving the list
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Reached through accept and reject alike, so the placement is saved however the dialog ends,
// while the window is still shown.
void CChannelDefnsDlg::done(int result) {
    SavePlacement(*this, QString::fromLatin1(kPlacementSection));
    QDialog::done(result);
}

}  // namespace kestrel
