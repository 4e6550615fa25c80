#pragma once
// The Connect dialog: the console's address, its TCP port, the UDP port Kestrel listens on, the
// console password and "Auto connect", all kept in the settings (the password protected, see
// CConnectSettings). With auto-accept it confirms itself as soon as it shows, with the stored
// values, as the program's auto-connect at start-up wants.
#include <QDialog>
#include <QFont>
#include <QString>

#include "console/ConnectSettings.h"

class QCheckBox;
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

    // Reads the five settings at once. The data fields use dataFont (the application's).
    CConnectDlg(QWidget* parent, bool autoAccept, IPasswordStore& passwords, const QFont& dataFont,
                CRegistryOptions& options = GetRegistryOptions());

    // After an accepted run: what the user confirmed (the address without trailing blanks).
    const ConsoleConnectSettings& Fields() const { return m_fields; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    ConsoleConnectSettings TypedFields() const;
    void UpdateConnectButton();
    void RefillAddressList();
    void OnOk();

    CConnectSettings m_settings;
    ConsoleConnectSettings m_fields;
    bool m_bAutoAccept;
    bool m_bShownOnce = false;

    CMarkupStatic* m_pHeader;
    CDataComboBox* m_pAddress;
    QLineEdit* m_pPort;
    QLineEdit* m_pUdpPort;
    QLineEdit* m_pPassword;
    QCheckBox* m_pAutoConnect;
    QPushButton* m_pConnect;
};

}  // namespace kestrel
