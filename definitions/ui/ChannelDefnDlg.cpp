/*
 * Ties the widgets of the definition editor to a CChannelDefnDlgModel that holds the edited copy.
 * An edit in the panel goes through ApplyPanel into the model and comes back as one redrawn row. A
 * toolbar command goes through RunCommand, which changes the model, redraws the rows that differ,
 * selects the model's row again and reloads the panel. While m_bReady is off, selection and panel
 * signals raised by the code's own filling are ignored. The toolbar, controls and grid have to
 * exist before Connect, because a handler may use them as soon as it is connected.
 */
#include "definitions/ui/ChannelDefnDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "controls/ui/BitmapImageList.h"
#include "controls/ui/CourierFont.h"
#include "controls/ui/DataComboBox.h"
#include "controls/ui/FrequencyEdit.h"
#include "controls/ui/MyListCtrl.h"
#include "definitions/ui/DefnDialogHost.h"
#include "definitions/ui/DefnToolBar.h"
#include "definitions/ui/DialogPlacement.h"

namespace kestrel {

namespace {

constexpr QSize kInitialSize(610, 435);
constexpr int kTitleWidth = 312;
constexpr int kFieldWidth = 141;
constexpr int kLabelPadding = 8;
constexpr int kFontPoints = 10;
constexpr int kTickImage = 2;
constexpr int kCrossImage = 0;
constexpr int kFrequencyMargin = 5;

// The order matches the header labels in SetUpGrid. kFill is an empty last column that stretches
// over the spare width, so the columns with data can keep the size of their contents.
enum Column { kImage, kIndex, kTitle, kFrequency, kBandwidth, kMode, kFill, kColumnCount };

QString ToQt(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

CChannelDefnDlg::CChannelDefnDlg(QWidget* parent, const CChannelDefn& defn, IDefnDialogHost& host)
    : QDialog(parent), m_model(defn), m_host(host) {
    setWindowTitle(QStringLiteral("Channel Definitions"));
    setSizeGripEnabled(true);
    BuildToolBar();
    BuildControls();
    SetUpGrid();
    Connect();

    // For a title that is not empty this already runs OnTitleChanged, which does not test
    // m_bReady: it writes the title back to the model and calls UpdateCommands, so the commands
    // and the panel list must be complete by now.
    m_pTitle->setText(ToQt(m_model.Title()));
    // setChecked does not emit clicked, so OnCenterClicked runs for the user's clicks and not for
    // this.
    m_pCenterCheck->setChecked(m_model.CenterEnabled());
    m_pCenterEdit->SetValue(m_model.InitialCenterShown());
    m_pCenterEdit->Reformat();
    m_pFrequency->SetValue(0);
    m_pFrequency->Reformat();

    resize(kInitialSize);
    setMinimumSize(kInitialSize);
    // Comes after resize, so that whatever placement is restored is not overwritten by the initial
    // size.
    RestorePlacement(*this, QString::fromLatin1(kPlacementSection));

    m_bReady = true;
    // SelectGridRow suppresses the selection handler, so the panel and the commands for the first
    // row are brought up to date by hand.
    SelectGridRow(0);
    LoadPanel();
    UpdateCommands();
    m_pGrid->setFocus();
}

// The fields notice their loss of focus when the window goes, and the grid its last selection
// change when it goes: none of that may reach the model once it is gone.
CChannelDefnDlg::~CChannelDefnDlg() {
    m_bReady = false;
    // Hiding takes the focus away while the model is still alive, so a handler that runs during it
    // still has a model to work on.
    hide();
    // The search covers nested children too. The lambdas are cut off as well, since they were
    // connected with this dialog as their context.
    for (QObject* child : findChildren<QObject*>()) {
        child->disconnect(this);
    }
}

// The order of the add calls fixes the positions in m_commands, which UpdateCommands addresses by
// number; separators take no position. A new command in the middle needs the same change in the
// enum there.
void CChannelDefnDlg::BuildToolBar() {
    m_pToolBar = CreateDefnToolBar(this);
    const auto add = [this](const char* icon, const char* name, const char* description) {
        QAction* action = AddDefnCommand(m_pToolBar, icon, QString::fromLatin1(name),
                                         QString::fromLatin1(description));
        m_commands.push_back(action);
        return action;
    };
    connect(add("save-exit", "Save and Exit", "Save and Exit"), &QAction::triggered, this,
            &CChannelDefnDlg::OnSaveAndExit);
    m_pToolBar->addSeparator();
    // Commands that need no question pass a model method straight to RunCommand. Delete has its
    // own handler because it asks first.
    connect(add("copy", "Copy", "Copy the selected definition"), &QAction::triggered, this,
            [this] { RunCommand(&CChannelDefnDlgModel::Copy); });
    connect(add("delete", "Delete", "Delete the selected definitions"), &QAction::triggered, this,
            &CChannelDefnDlg::OnDelete);
    m_pToolBar->addSeparator();
    connect(add("up", "Up", "Move the currently selected definition up"), &QAction::triggered, this,
            [this] { RunCommand(&CChannelDefnDlgModel::MoveUp); });
    connect(add("down", "Down", "Move the currently selected definition down"), &QAction::triggered,
            this, [this] { RunCommand(&CChannelDefnDlgModel::MoveDown); });
    m_pToolBar->addSeparator();
    connect(add("ascending", "Ascending", "Sort the entries in ascending order"),
            &QAction::triggered, this,
            [this] { RunCommand(&CChannelDefnDlgModel::SortAscending); });
    connect(add("descending", "Descending", "Sort the entries in descending order"),
            &QAction::triggered, this,
            [this] { RunCommand(&CChannelDefnDlgModel::SortDescending); });
}

void CChannelDefnDlg::SetUpFrequencyField(CFrequencyEdit* field) {
    field->setTextMargins(kFrequencyMargin, 0, kFrequencyMargin, 0);
    field->SetPromptChar(u'_');
    field->SetAutoTab(false);
    field->SetCourierFont();
    // C++ turns the doubled backslash into one, which makes the dot a literal in the mask. With
    // six places after it, the digits read without the dot are Hz: 145.500000 MHz is 145500000.
    field->SetMask(QStringLiteral("####\\.###### MHz"));
    field->SetMultiplier(1);
    field->setFixedWidth(kFieldWidth);
}

void CChannelDefnDlg::BuildControls() {
    // Every label as wide as the widest, so the fields line up.
    int labelWidth = 0;
    // The texts repeat those given to label() below. A longer label that is missing here would get
    // too little width.
    for (const char* text : {"Title:", "Center Freq:", "Frequency:", "Bandwidth:", "Mode:"}) {
        labelWidth = std::max(labelWidth, fontMetrics().horizontalAdvance(QLatin1String(text)));
    }
    const auto label = [this, labelWidth](const char* text) {
        auto* widget = new QLabel(QString::fromLatin1(text), this);
        widget->setFixedWidth(labelWidth + kLabelPadding);
        return widget;
    };

    // The dialog is the parent of each widget and deletes it; the members only point to them.
    m_pTitle = new QLineEdit(this);
    m_pTitle->setFixedWidth(kTitleWidth);
    m_pCenterCheck = new QCheckBox(QStringLiteral("Enable"), this);
    m_pCenterEdit = new CFrequencyEdit(this);
    SetUpFrequencyField(m_pCenterEdit);

    auto* head = new QGridLayout;
    head->addWidget(label("Title:"), 0, 0);
    head->addWidget(m_pTitle, 0, 1, 1, 2, Qt::AlignLeft);
    head->addWidget(label("Center Freq:"), 1, 0);
    head->addWidget(m_pCenterCheck, 1, 1);
    head->addWidget(m_pCenterEdit, 1, 2, Qt::AlignLeft);
    head->setColumnStretch(2, 1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    m_pGrid = new CMyListCtrl(this);
    m_pEnable = new QCheckBox(QStringLiteral("Enable"), this);
    m_pChannelTitle = new QLineEdit(this);
    m_pChannelTitle->setFixedWidth(kFieldWidth);
    m_pFrequency = new CFrequencyEdit(this);
    SetUpFrequencyField(m_pFrequency);
    m_pBandwidth = new CDataComboBox(this);
    m_pBandwidth->setFixedWidth(kFieldWidth);
    m_pMode = new CDataComboBox(this);
    m_pMode->setFixedWidth(kFieldWidth);

    auto* panel = new QGridLayout;
    QLabel* titleLabel = label("Title:");
    QLabel* frequencyLabel = label("Frequency:");
    QLabel* bandwidthLabel = label("Bandwidth:");
    QLabel* modeLabel = label("Mode:");
    panel->addWidget(m_pEnable, 0, 1);
    panel->addWidget(titleLabel, 1, 0);
    panel->addWidget(m_pChannelTitle, 1, 1);
    panel->addWidget(frequencyLabel, 2, 0);
    panel->addWidget(m_pFrequency, 2, 1);
    panel->addWidget(bandwidthLabel, 3, 0);
    panel->addWidget(m_pBandwidth, 3, 1);
    panel->addWidget(modeLabel, 4, 0);
    panel->addWidget(m_pMode, 4, 1);
    // The empty row below the fields takes the spare height and keeps the fields together at the
    // top.
    panel->setRowStretch(5, 1);
    // The captions are listed with their fields, so UpdateCommands greys both together when no row
    // is selected.
    m_panel = {m_pEnable,  m_pChannelTitle, m_pFrequency,   m_pBandwidth, m_pMode,
               titleLabel, frequencyLabel,  bandwidthLabel, modeLabel};

    auto* lower = new QHBoxLayout;
    lower->addWidget(m_pGrid, 1);
    lower->addLayout(panel);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(9, 6, 9, 9);
    body->addLayout(head);
    body->addWidget(line);
    body->addLayout(lower, 1);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(m_pToolBar);
    root->addLayout(body, 1);

    // Each call places its second widget right after its first, so the chain has to be built from
    // front to back: title, centre frequency, grid, then the panel from top to bottom.
    setTabOrder(m_pTitle, m_pCenterCheck);
    setTabOrder(m_pCenterCheck, m_pCenterEdit);
    setTabOrder(m_pCenterEdit, m_pGrid);
    setTabOrder(m_pGrid, m_pEnable);
    setTabOrder(m_pEnable, m_pChannelTitle);
    setTabOrder(m_pChannelTitle, m_pFrequency);
    setTabOrder(m_pFrequency, m_pBandwidth);
    setTabOrder(m_pBandwidth, m_pMode);
}

// Creates all rows once; afterwards only their texts and images change, so a row number in the
// grid is also the row number in the model.
void CChannelDefnDlg::SetUpGrid() {
    m_pGrid->setColumnCount(kColumnCount);
    m_pGrid->setHeaderLabels({QString(), QStringLiteral("IDX"), QStringLiteral("Title"),
                              QStringLiteral("Frequency"), QStringLiteral("Bandwidth"),
                              QStringLiteral("Mode"), QString()});
    m_pGrid->header()->setSectionsClickable(false);
    m_pGrid->header()->setStretchLastSection(true);
    m_pGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pGrid->SetFullRowSelect();
    m_pGrid->setFont(CreateCourierFont(kFontPoints, false));

    CBitmapImageList images;
    images.AddBitmapId(QStringLiteral(":/icons/cross.png"));
    images.AddBitmapId(QStringLiteral(":/icons/tick.png"));
    // Has to be set before RefreshRows below, since ShowRow gives each row an image from this
    // list.
    m_pGrid->SetImageList(images.Create());

    // The number columns are right-aligned, their headers with them.
    constexpr std::array kRightAligned = {kImage, kIndex, kFrequency, kBandwidth};
    constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
    for (const int column : kRightAligned) {
        m_pGrid->headerItem()->setTextAlignment(column, kRight);
    }
    QList<QTreeWidgetItem*> items;
    for (int row = 0; row < CChannelDefnDlgModel::kRowCount; ++row) {
        auto* item = new QTreeWidgetItem;
        for (const int column : kRightAligned) {
            item->setTextAlignment(column, kRight);
        }
        items.append(item);
    }
    // The grid takes ownership of the items here.
    m_pGrid->addTopLevelItems(items);
    // RefreshRows skips a row that equals its entry here. The seed, with its "-", stands for a row
    // not drawn yet and has to differ from the model's row for the first pass to draw it.
    m_shownRows.assign(CChannelDefnDlgModel::kRowCount,
                       CChannelRowTexts{true, "-", {}, {}, {}, {}});
    RefreshRows();
}

// clicked and activated come from the user alone, but textChanged also fires when code calls
// setText. That is why ApplyPanel, which serves both kinds, tests m_bReady.
void CChannelDefnDlg::Connect() {
    connect(m_pGrid, &QTreeWidget::itemSelectionChanged, this,
            &CChannelDefnDlg::OnSelectionChanged);
    connect(m_pTitle, &QLineEdit::textChanged, this, &CChannelDefnDlg::OnTitleChanged);
    connect(m_pCenterCheck, &QCheckBox::clicked, this, &CChannelDefnDlg::OnCenterClicked);
    connect(m_pCenterEdit, &CMyOXMaskedEdit::Changed, this, &CChannelDefnDlg::OnCenterChanged);
    connect(m_pEnable, &QCheckBox::clicked, this, &CChannelDefnDlg::ApplyPanel);
    connect(m_pChannelTitle, &QLineEdit::textChanged, this, &CChannelDefnDlg::ApplyPanel);
    connect(m_pFrequency, &CMyOXMaskedEdit::Changed, this, &CChannelDefnDlg::ApplyPanel);
    connect(m_pBandwidth, &QComboBox::activated, this, &CChannelDefnDlg::ApplyPanel);
    connect(m_pMode, &QComboBox::activated, this, &CChannelDefnDlg::ApplyPanel);
}

// The row must lie between 0 and kRowCount - 1, because neither the item nor the index is checked.
void CChannelDefnDlg::ShowRow(int row) {
    const CChannelRowTexts& texts = m_model.Row(row);
    QTreeWidgetItem* item = m_pGrid->topLevelItem(row);
    item->setText(kBandwidth, ToQt(texts.strBandwidth));
    item->setText(kIndex, ToQt(texts.strIndex));
    item->setText(kFrequency, ToQt(texts.strFrequency));
    item->setText(kMode, ToQt(texts.strMode));
    item->setText(kTitle, ToQt(texts.strTitle));
    m_pGrid->SetItemImage(row, texts.bEnabled ? kTickImage : kCrossImage, true);
    // Remembers what is now on screen. If ApplyPanel's redraw were not recorded, RefreshRows would
    // compare with old texts and could leave a changed row as it is.
    m_shownRows[static_cast<std::size_t>(row)] = texts;
}

// Compares every row with what was last shown and redraws the differences. If a command changes
// only rows 3 and 4, two rows are written and the other rows stay untouched. Columns are measured
// again only if something was redrawn.
void CChannelDefnDlg::RefreshRows() {
    bool changed = false;
    for (int row = 0; row < CChannelDefnDlgModel::kRowCount; ++row) {
        if (m_shownRows[static_cast<std::size_t>(row)] != m_model.Row(row)) {
            ShowRow(row);
            changed = true;
        }
    }
    if (changed) {
        m_pGrid->AutoSizeColumns();
    }
}

void CChannelDefnDlg::SelectGridRow(int row) {
    // The old value is put back at the end instead of true, so a call made while the flag is off
    // leaves it off.
    const bool ready = m_bReady;
    m_bReady = false;
    m_pGrid->DeselectAll();
    // There is no item for -1 or a row past the end; the grid then stays without a selection.
    if (QTreeWidgetItem* item = m_pGrid->topLevelItem(row)) {
        m_pGrid->setCurrentItem(item);
        m_pGrid->scrollToItem(item);
    }
    m_bReady = ready;
    // The model is told what the grid really selected, not what was asked for, so the two cannot
    // disagree.
    m_model.SelectRow(m_pGrid->GetFirstSelected());
}

void CChannelDefnDlg::LoadPanel() {
    const bool ready = m_bReady;
    m_bReady = false;
    const CChannelPanel& panel = m_model.Panel();
    m_pEnable->setChecked(panel.bEnable);
    m_pChannelTitle->setText(ToQt(panel.strTitle));
    const auto fill = [](CDataComboBox* box, const std::vector<CListItem>& items,
                         std::vector<CListItem>& shown, int index) {
        // Refilling happens only when the choices differ from those in the box. The index is set
        // either way, after the filling, because clear drops the current choice; -1 leaves nothing
        // chosen.
        if (shown != items) {
            box->clear();
            for (const CListItem& item : items) {
                box->AddWithData(ToQt(item.strText), static_cast<std::uint32_t>(item.nValue));
            }
            shown = items;
        }
        box->setCurrentIndex(index);
    };
    fill(m_pBandwidth, panel.bandwidths, m_shownBandwidths, panel.nBandwidthIndex);
    fill(m_pMode, panel.modes, m_shownModes, panel.nModeIndex);
    m_pFrequency->SetValue(panel.nFrequency);
    m_pFrequency->Reformat();
    m_bReady = ready;
}

// Sends all panel fields to the model, whichever of them changed, and redraws the selected row.
// The panel itself is not reloaded, because setText would move the cursor while the user types.
void CChannelDefnDlg::ApplyPanel() {
    if (!m_bReady || m_model.SelectedRow() < 0) {
        return;
    }
    // The values are matched by position, so their order has to follow the fields of the type that
    // the model takes.
    m_model.ApplyPanel({m_pEnable->isChecked(), m_pChannelTitle->text().toStdString(),
                        m_pFrequency->GetValue(), m_pBandwidth->currentIndex(),
                        m_pMode->currentIndex()});
    ShowRow(m_model.SelectedRow());
    m_pGrid->AutoSizeColumns();
    UpdateCommands();
}

void CChannelDefnDlg::UpdateCommands() {
    const bool selected = m_model.SelectedRow() >= 0;
    for (QWidget* widget : m_panel) {
        widget->setEnabled(selected);
    }
    m_pCenterEdit->setEnabled(m_pCenterCheck->isChecked());
    // Positions in m_commands, in the order BuildToolBar adds them. The two sort commands come
    // after kDown and are not switched here.
    enum { kSave, kCopy, kDelete, kUp, kDown };
    m_commands[kSave]->setEnabled(m_model.CanSave());
    m_commands[kCopy]->setEnabled(m_model.CanCopy());
    // An empty reason means that the usual description is shown; otherwise the tooltip explains
    // why Copy is off.
    const std::string blocked = m_model.CopyBlockedReason();
    m_commands[kCopy]->setToolTip(DefnCommandTip(
        QStringLiteral("Copy"),
        blocked.empty() ? QStringLiteral("Copy the selected definition") : ToQt(blocked)));
    m_commands[kDelete]->setEnabled(m_model.CanDelete());
    m_commands[kUp]->setEnabled(m_model.CanMoveUp());
    m_commands[kDown]->setEnabled(m_model.CanMoveDown());
}

// The order matters: SelectGridRow tells the model the selected row before LoadPanel reads the
// panel for it, and UpdateCommands comes last to judge the final state.
void CChannelDefnDlg::RunCommand(void (CChannelDefnDlgModel::*command)()) {
    (m_model.*command)();
    RefreshRows();
    SelectGridRow(m_model.SelectedRow());  // the panel follows the channel now in the row
    LoadPanel();
    UpdateCommands();
}

// The user's own selection takes this path. No channel has changed, so the rows need no redraw.
void CChannelDefnDlg::OnSelectionChanged() {
    if (!m_bReady) {
        return;
    }
    m_model.SelectRow(m_pGrid->GetFirstSelected());
    LoadPanel();
    UpdateCommands();
}

// Runs on each change of the text, so the Save command follows the title as it is typed.
void CChannelDefnDlg::OnTitleChanged() {
    m_model.SetTitle(m_pTitle->text().toStdString());
    UpdateCommands();
}

void CChannelDefnDlg::OnCenterClicked() {
    // The frequency in the field goes along with the check mark, so the model gets both in one
    // step.
    m_model.SetCenterEnabled(m_pCenterCheck->isChecked(), m_pCenterEdit->GetValue());
    UpdateCommands();
}

void CChannelDefnDlg::OnCenterChanged() {
    // Keeps the values that the constructor puts into the field from being written back as edits.
    if (m_bReady) {
        m_model.SetCenterFrequency(m_pCenterEdit->GetValue());
    }
}

void CChannelDefnDlg::OnSaveAndExit() {
    // Tested again here because the Enter key arrives without passing through the toolbar action,
    // which may be disabled.
    if (m_model.CanSave()) {
        accept();
    }
}

void CChannelDefnDlg::OnDelete() {
    // The question is asked only if there is something to delete, since the test on the left comes
    // first.
    if (m_model.CanDelete() &&
        m_host.AskYesNo(this, QStringLiteral("Delete"),
                        QStringLiteral("Really delete the selected definitions?"))) {
        RunCommand(&CChannelDefnDlgModel::Delete);
    }
}

void CChannelDefnDlg::keyPressEvent(QKeyEvent* event) {
    // Key_Return is the main key and Key_Enter the one on the keypad. The event is accepted even
    // when saving is refused, so QDialog does not act on it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnSaveAndExit();  // never ends the editor with a blank title
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Both accept and reject end here, so the placement is kept after a cancel too. It is saved before
// QDialog::done hides the window.
void CChannelDefnDlg::done(int result) {
    SavePlacement(*this, QString::fromLatin1(kPlacementSection));
    QDialog::done(result);
}

}  // namespace kestrel
