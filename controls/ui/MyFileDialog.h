#pragma once
// The open and save file dialogs: Qt's own dialog (the same on every desktop), which keeps the
// chosen path. Filters come in the program's "Description|*.a;*.b|...||" form; Qt's dialog
// matches them regardless of case, so "*.xml" also finds "DEFS.XML".
#include <QFileDialog>
#include <QString>
#include <QStringList>

namespace kestrel {

// "Text (*.txt)|*.txt|All Files (*.*)|*.*||" as Qt's name filters ("Text (*.txt)", ...).
QStringList NameFiltersFromPairs(const QString& filter);

class CMyFileDialog : public QFileDialog {
    Q_OBJECT

  public:
    // Runs the dialog; when the user accepts, the chosen full path becomes m_strPath. Returns
    // QDialog::Accepted or QDialog::Rejected.
    int DoModal();

    // The path given to the constructor, then the path the user chose.
    QString m_strPath;

  protected:
    CMyFileDialog(const QString& path, const QString& filterPairs, const QString& title,
                  QWidget* parent);
};

// Chooses an existing file.
class CMyFileDialogOpen : public CMyFileDialog {
    Q_OBJECT

  public:
    CMyFileDialogOpen(const QString& path, const QString& filterPairs, const QString& title = {},
                      QWidget* parent = nullptr);
};

// Chooses a file to write; asks before an existing file is overwritten.
class CMyFileDialogSave : public CMyFileDialog {
    Q_OBJECT

  public:
    CMyFileDialogSave(const QString& path, const QString& filterPairs, const QString& title = {},
                      QWidget* parent = nullptr);
};

}  // namespace kestrel
