/*
 * Turns a "description|patterns|" list into Qt name filters and sets up a QFileDialog with them, a
 * title and a starting path. The shared constructor does the common set-up, and the open and save
 * constructors then set their own modes. DoModal runs the dialog and copies an accepted choice
 * back into m_strPath.
 */
#include "controls/ui/MyFileDialog.h"

#include <QFileInfo>

namespace kestrel {

QStringList NameFiltersFromPairs(const QString& filter) {
    QStringList filters;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Takes the parts two at a time, so a last description without patterns is dropped.
    // "Logs|*.log;*.txt||" splits into "Logs", "*.log;*.txt" and two empty parts, and gives the
    // one filter "Logs (*.log *.txt)".
    for (qsizetype at = 0; at + 1 < parts.size(); at += 2) {
        const QString& description = parts.at(at);
        if (description.isEmpty()) {
            break;  // the "||" that ends the list
        }
        QString patterns = parts.at(at + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        patterns = patterns.simplified();
        // A description that already ends with its patterns in brackets is shown as it is;
        // Qt takes the patterns from the last brackets of the text.
        const QString bracketed = QStringLiteral("(%1)").arg(patterns);
        // The comparison uses the patterns joined by spaces: "Both (*.a;*.b)" with "*.a;*.b" does
        // not end in "(*.a *.b)", so the brackets are added a second time in Qt's form.
        filters.append(description.endsWith(bracketed)
                           ? description
                           : QStringLiteral("%1 %2").arg(description, bracketed));
    }
    return filters;
}

CMyFileDialog::CMyFileDialog(const QString& path, const QString& filterPairs, const QString& title,
                             QWidget* parent)
    : QFileDialog(parent), m_strPath(path) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    // Without CaseSensitive in the filter, the dialog's model matches names regardless of case.
    setFilter(filter() & ~QDir::CaseSensitive);
    setDefaultSuffix(QString());
    const QStringList filters = NameFiltersFromPairs(filterPairs);
    if (!filters.isEmpty()) {
        setNameFilters(filters);
    }
    if (!title.isEmpty()) {
        setWindowTitle(title);
    }
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        // A bare file name says nothing about a folder, so only a path with a slash changes the
        // dialog's directory.
        if (path.contains(QLatin1Char('/'))) {
            setDirectory(info.absolutePath());
        }
        selectFile(info.fileName());
    }
}

int CMyFileDialog::DoModal() {
    const int result = exec();
    // After a cancel m_strPath keeps its earlier value, so callers must look at the result and not
    // only at the path.
    if (result == QDialog::Accepted && !selectedFiles().isEmpty()) {
        m_strPath = selectedFiles().constFirst();
    }
    return result;
}

CMyFileDialogOpen::CMyFileDialogOpen(const QString& path, const QString& filterPairs,
                                     const QString& title, QWidget* parent)
    : CMyFileDialog(path, filterPairs, title, parent) {
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
}

CMyFileDialogSave::CMyFileDialogSave(const QString& path, const QString& filterPairs,
                                     const QString& title, QWidget* parent)
    : CMyFileDialog(path, filterPairs, title, parent) {
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setOption(QFileDialog::DontConfirmOverwrite, false);
}

}  // namespace kestrel
