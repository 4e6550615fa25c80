#pragma once
// The Connect dialog: the console's address, its TCP port, the UDP port Kestrel listens on, the
// console password and "Auto connect", all kept in the settings (the password protected, see
// CConnectSettings). With auto-accept it confirms itself as soon as it shows and the stored
// password has been read, with the stored values, as the program's auto-connect at start-up
// wants. The password store may answer late (the keyring): the dialog stays live meanwhile and
// says what it waits for; if the read gives up, it stays open for the user.
#include <QDialog>
#include <QFont>
#include <QString>

#include "console/ConnectSettings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrel {

class CDataComboBox;
class CMarkupStatic;

class CConnectDlg : public QDialog {
    Q_OBJECT

  public:
    // The header the dialog shows above its fields.
    static QString HeaderMarkup();

    // Reads the five settings at once (the password perhaps later). The data fields use dataFont
    // (the application's).
    CConnectDlg(QWidget* parent, bool autoAccept, IPasswordStore& passwords, const QFont& dataFont,
                CRegistryOptions& options = GetRegistryOptions());

    // After an accepted run: what the user confirmed (the address without trailing blanks).
    const ConsoleConnectSettings& Fields() const { return m_fields; }

  public:
    // Ignored while the password is being stored: the dialog closes once it is kept.
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    ConsoleConnectSettings TypedFields() const;
    void UpdateConnectButton();
    // Brings the fields in line with the settings' stage; closes once they are saved.
    void FollowStage();
    void RefillAddressList();
    void OnOk();

    CConnectSettings m_settings;
    ConsoleConnectSettings m_fields;
    bool m_bAutoAccept;
    bool m_bShownOnce = false;
    bool m_bPasswordShown = false;

    CMarkupStatic* m_pHeader;
    CDataComboBox* m_pAddress;
    QLineEdit* m_pPort;
    QLineEdit* m_pUdpPort;
    QLineEdit* m_pPassword;
    QCheckBox* m_pAutoConnect;
    QLabel* m_pNotice;
    QPushButton* m_pConnect;
    QPushButton* m_pCancel;
};

}  // namespace kestrel
