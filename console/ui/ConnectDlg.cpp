/*
 * Builds the Connect dialog's widgets and drives them from the stage held in m_settings. The
 * constructor puts the stored values into the fields, and OnOk collects the typed ones and hands
 * them to Save. FollowStage turns the current stage into enabled fields, a notice, an automatic
 * confirmation or the closing of the dialog. It is the callback given to m_settings and also runs
 * after construction, on showing and after a save, so it must tolerate being called repeatedly.
 */
#include "console/ui/ConnectDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/ui/DataComboBox.h"
#include "controls/ui/MarkupStatic.h"

namespace kestrel {

namespace {

// The address box, which refills its list each time it drops down.
class CAddressComboBox : public CDataComboBox {
  public:
    CAddressComboBox(QWidget* parent, std::function<void()> beforePopup)
        : CDataComboBox(parent), m_beforePopup(std::move(beforePopup)) {}

    void showPopup() override {
        // The refill has to come before the base class opens the list, or the popup would still
        // show the old items.
        m_beforePopup();
        CDataComboBox::showPopup();
    }

  private:
    std::function<void()> m_beforePopup;
};

// The validator keeps other characters from being typed, but its pattern also matches an empty
// text and sets no upper limit, so it does not by itself make the text a usable port. The edit
// owns the validator.
QLineEdit* DigitsEdit(QWidget* parent, const QString& name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

std::string Utf8(const QString& text) {
    return text.toStdString();
}
QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

QString CConnectDlg::HeaderMarkup() {
    // ParseMarkup refuses a whole markup for one unknown element, property or colour name, so
    // changes here must stay within the names it knows.
    return QStringLiteral(
        "<Border Margin=\"0,0,0,0\" Padding=\"6,2,6,2\" BorderThickness=\"1\" "
        "BorderBrush=\"#bdcaea\">"
        "<Border.Background>"
        "<LinearGradientBrush StartPoint=\"0, 0\" EndPoint=\"0, 0.5\">"
        "<GradientStop Color=\"White\" Offset=\"0\"/>"
        "<GradientStop Color=\"LightGray\" Offset=\"1\"/>"
        "</LinearGradientBrush>"
        "</Border.Background>"
        "<TextBlock Foreground=\"Black\" FontWeight=\"Normal\" HorizontalAlignment=\"Center\" "
        "VerticalAlignment=\"Center\">Connect to Vantreco Console</TextBlock>"
        "</Border>");
}

CConnectDlg::CConnectDlg(QWidget* parent, bool autoAccept, IPasswordStore& passwords,
                         const QFont& dataFont, CRegistryOptions& options)
    : QDialog(parent),
      m_settings(options, passwords, [this] { FollowStage(); }),
      m_bAutoAccept(autoAccept),
      m_pHeader(new CMarkupStatic(this)),
      m_pAddress(new CAddressComboBox(this, [this] { RefillAddressList(); })),
      m_pPort(DigitsEdit(this, QStringLiteral("port"))),
      m_pUdpPort(DigitsEdit(this, QStringLiteral("udpPort"))),
      m_pPassword(new QLineEdit(this)),
      m_pAutoConnect(new QCheckBox(QStringLiteral("Auto connect"), this)),
      m_pNotice(new QLabel(this)),
      m_pConnect(nullptr),
      m_pCancel(nullptr) {
    setWindowTitle(QStringLiteral("Connect"));
    m_settings.Load();
    // Load must come first, since these values fill the widgets below. The password may still be
    // on its way, so FollowStage fills in that field instead.
    m_fields = m_settings.Fields();

    m_pHeader->setObjectName(QStringLiteral("header"));
    m_pHeader->SetMarkupText(HeaderMarkup());
    m_pHeader->setMinimumHeight(32);
    m_pAddress->setObjectName(QStringLiteral("address"));
    m_pAddress->setEditable(true);
    // Keeps Enter from adding the typed text to the list; RefillAddressList decides what the list
    // holds.
    m_pAddress->setInsertPolicy(QComboBox::NoInsert);
    m_pPassword->setObjectName(QStringLiteral("password"));
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pAutoConnect->setObjectName(QStringLiteral("autoConnect"));
    for (QWidget* field : {static_cast<QWidget*>(m_pAddress), static_cast<QWidget*>(m_pPort),
                           static_cast<QWidget*>(m_pUdpPort), static_cast<QWidget*>(m_pPassword)}) {
        field->setFont(dataFont);
    }

    // The stored address is the list's only item until it drops down.
    m_pAddress->addItem(FromUtf8(m_fields.address));
    m_pAddress->setCurrentIndex(0);
    m_pPort->setText(FromUtf8(m_fields.tcpPort));
    m_pUdpPort->setText(FromUtf8(m_fields.udpPort));
    m_pAutoConnect->setChecked(m_fields.autoConnect);
    m_pNotice->setObjectName(QStringLiteral("notice"));
    m_pNotice->setWordWrap(true);
    // The notice is shown literally, even if it contains characters that look like markup.
    m_pNotice->setTextFormat(Qt::PlainText);

    auto* udpRow = new QHBoxLayout;
    udpRow->addWidget(m_pUdpPort);
    udpRow->addWidget(new QLabel(QStringLiteral("(Listener)"), this));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Address:"), m_pAddress);
    form->addRow(QStringLiteral("Port:"), m_pPort);
    form->addRow(QStringLiteral("UDP port:"), udpRow);
    form->addRow(QStringLiteral("Password:"), m_pPassword);
    form->addRow(QString(), m_pAutoConnect);
    form->addRow(m_pNotice);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);

    auto* buttons = new QDialogButtonBox(this);
    m_pConnect = buttons->addButton(QStringLiteral("Connect"), QDialogButtonBox::AcceptRole);
    m_pConnect->setObjectName(QStringLiteral("connect"));
    m_pConnect->setDefault(true);
    m_pCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // Connect leads to OnOk and not straight to accept, because the dialog may close only once the
    // settings are saved.
    connect(buttons, &QDialogButtonBox::accepted, this, &CConnectDlg::OnOk);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pHeader);
    layout->addLayout(form);
    layout->addWidget(line);
    layout->addWidget(buttons);

    // Connected after the stored texts were set, so filling the fields above does not call
    // UpdateConnectButton while m_pConnect is still null.
    for (QLineEdit* edit : {m_pPort, m_pUdpPort, m_pPassword}) {
        connect(edit, &QLineEdit::textChanged, this, &CConnectDlg::UpdateConnectButton);
    }
    connect(m_pAddress, &QComboBox::editTextChanged, this, &CConnectDlg::UpdateConnectButton);
    // Touches the fields and both buttons, so it has to follow their creation.
    FollowStage();
}

void CConnectDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Set before FollowStage, which confirms automatically only after a first show. If the
    // password was already read during construction, this call is the one that queues the
    // confirmation.
    m_bShownOnce = true;
    FollowStage();
}

// Cancel, Esc and the window's close button all end up here, so disabling the Cancel button alone
// would not keep the dialog open during the store.
void CConnectDlg::reject() {
    if (m_settings.GetStage() != CConnectSettings::Stage::kStoringPassword) {
        QDialog::reject();
    }
}

void CConnectDlg::FollowStage() {
    using Stage = CConnectSettings::Stage;
    const Stage stage = m_settings.GetStage();
    // m_fields is updated before accept because the caller reads Fields() once the dialog has
    // closed. The early return leaves the widgets of the closing dialog alone.
    if (stage == Stage::kSaved) {
        m_fields = m_settings.Fields();
        accept();
        return;
    }
    // Happens once, when the read is over, whether or not it gave a password. Without the flag, a
    // later stage change would overwrite what the user has typed since.
    if (!m_bPasswordShown && stage != Stage::kReadingPassword) {
        m_pPassword->setText(FromUtf8(m_settings.Fields().password));
        m_bPasswordShown = true;
    }
    const QString notice = FromUtf8(m_settings.Notice());
    m_pNotice->setText(notice);
    m_pNotice->setVisible(!notice.isEmpty());
    const bool editing = stage == Stage::kEditing;
    for (QWidget* field : {static_cast<QWidget*>(m_pAddress), static_cast<QWidget*>(m_pPort),
                           static_cast<QWidget*>(m_pUdpPort), static_cast<QWidget*>(m_pPassword),
                           static_cast<QWidget*>(m_pAutoConnect)}) {
        // While the password is read, the other fields can already be edited; the password field
        // waits, as its text is about to be set. In the remaining stages everything is locked, so
        // the fields keep showing what is being saved.
        field->setEnabled(editing || (stage == Stage::kReadingPassword && field != m_pPassword));
    }
    m_pCancel->setEnabled(stage != Stage::kStoringPassword);
    UpdateConnectButton();
    if (m_bAutoAccept && m_bShownOnce && m_settings.MayConfirmAutomatically()) {
        // Confirms as soon as the dialog's loop runs, whatever the button's state.
        m_bAutoAccept = false;
        // With the dialog as its context, the queued call is dropped if the dialog is destroyed
        // first.
        QTimer::singleShot(0, this, &CConnectDlg::OnOk);
    }
}

ConsoleConnectSettings CConnectDlg::TypedFields() const {
    ConsoleConnectSettings typed;
    typed.address = Utf8(m_pAddress->currentText());
    typed.tcpPort = Utf8(m_pPort->text());
    typed.udpPort = Utf8(m_pUdpPort->text());
    typed.password = Utf8(m_pPassword->text());
    typed.autoConnect = m_pAutoConnect->isChecked();
    return typed;
}

// Judges a trimmed copy and leaves the typed text untouched. The button stays off outside
// kEditing, even when the fields are filled in.
void CConnectDlg::UpdateConnectButton() {
    m_pConnect->setEnabled(m_settings.GetStage() == CConnectSettings::Stage::kEditing &&
                           CanConnect(TrimmedFields(TypedFields())));
}

void CConnectDlg::RefillAddressList() {
    // Taken before clear(), which also empties the edit text.
    const QString typed = m_pAddress->currentText();
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(m_pAddress->count()));
    for (int index = 0; index < m_pAddress->count(); ++index) {
        items.push_back(Utf8(m_pAddress->itemText(index)));
    }
    const std::vector<std::string> names = MergedAddressList(items, Utf8(typed));
    m_pAddress->clear();
    for (const std::string& name : names) {
        m_pAddress->addItem(FromUtf8(name));
    }
    // The typed address is in the list now; an empty one selects nothing.
    m_pAddress->setCurrentIndex(
        m_pAddress->findText(typed, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // Changing the current item can change the edit text too, so the typed text is put back last.
    // That also fires editTextChanged if needed, which brings the Connect button back in line.
    m_pAddress->setEditText(typed);
}

void CConnectDlg::OnOk() {
    // The automatic OK is queued: the dialog may have been cancelled before it runs.
    if (!isVisible() || m_settings.GetStage() != CConnectSettings::Stage::kEditing) {
        return;
    }
    ConsoleConnectSettings typed = TypedFields();
    // Only the end of the address is trimmed; the password goes to Save exactly as typed.
    typed.address = TrimTrailingBlanks(typed.address);
    m_settings.Save(typed);
    // Closes the dialog at once if the save is already complete; otherwise it locks the fields,
    // and the settings' callback has to bring the later outcome.
    FollowStage();
}

}  // namespace kestrel
