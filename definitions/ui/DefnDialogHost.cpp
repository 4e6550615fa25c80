/*
 * Runs the nested editor, message boxes and file choosers as modal Qt dialogs and turns each
 * outcome into a plain value: an edited copy, a yes or no, or a path. One stateless object does
 * this for all callers. The free functions at the end go through it, and it passes itself to the
 * definition editor, so whatever that editor opens comes from the same host.
 */
#include "definitions/ui/DefnDialogHost.h"

#include <QMessageBox>

#include "controls/ui/MyFileDialog.h"
#include "definitions/ChannelDefns.h"
#include "definitions/ui/ChannelDefnDlg.h"
#include "definitions/ui/ChannelDefnsDlg.h"

namespace kestrel {

namespace {

class CDefnDialogHost final : public IDefnDialogHost {
  public:
    bool EditDefinition(QWidget* parent, CChannelDefn& defn) override {
        // The editor works on a copy of its own; defn is assigned only after OK.
        CChannelDefnDlg dialog(parent, defn, *this);
        if (dialog.exec() != QDialog::Accepted) {
            return false;
        }
        defn = dialog.WorkingCopy();
        return true;
    }

    bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) override {
        // The last argument makes No the default button, so Enter pressed by habit refuses.
        // Whatever is not an explicit Yes counts as No.
        return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    }

    void ShowError(QWidget* parent, const QString& caption, const QString& text) override {
        // The text carries file names and the system's words: never read it as markup.
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }

    QString ChooseFileToOpen(QWidget* parent, const QString& title, const QString& filterPairs,
                             const QString& path) override {
        CMyFileDialogOpen dialog(path, filterPairs, title, parent);
        return dialog.DoModal() == QDialog::Accepted ? dialog.m_strPath : QString();
    }

    QString ChooseFileToSave(QWidget* parent, const QString& title, const QString& filterPairs,
                             const QString& path) override {
        CMyFileDialogSave dialog(path, filterPairs, title, parent);
        // A name typed without an extension gets ".xml" before the overwrite question.
        dialog.setDefaultSuffix(QStringLiteral("xml"));
        return dialog.DoModal() == QDialog::Accepted ? dialog.m_strPath : QString();
    }
};

}  // namespace

IDefnDialogHost& GetDefnDialogHost() {
    // Built on the first call and kept until the program ends, so a dialog may hold the reference
    // for its whole life.
    static CDefnDialogHost host;
    return host;
}

bool EditChannelDefn(QWidget* parent, CChannelDefn& defn) {
    return GetDefnDialogHost().EditDefinition(parent, defn);
}

bool EditChannelDefns(QWidget* parent, CDefnsWriter& pendingSaves) {
    // The list is bound by reference and must outlive exec(), which returns only when the dialog
    // closes.
    CChannelDefnsDlg dialog(parent, GetChannelDefns(), pendingSaves, GetDefnDialogHost());
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace kestrel
