/*
 * Sorts a target into a web address, an existing local path or a refused one, and passes only the
 * first two to the current opener as a URL. ShellOpen and OpenWithShell both go through OpenTarget
 * and turn each result but kOpened into a modal error box. The opener is one pointer shared by the
 * whole program and read without a lock.
 */
#include "platform/ShellOpener.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>

namespace kestrel {

namespace {

class CDesktopOpener : public IShellOpener {
  public:
    bool Open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

CDesktopOpener g_desktopOpener;
// Never null, because SetShellOpener swaps null for the desktop's opener; OpenTarget therefore
// calls through it unchecked. A replacement must stay alive until it is replaced in turn.
IShellOpener* g_pOpener = &g_desktopOpener;

// The wait cursor for as long as the object lives.
class CWaitCursor {
  public:
    // Qt stacks override cursors, so each set needs exactly one restore; a copy of this object
    // would restore twice.
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
};

bool IsWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// "<lead> "<target>" -", a blank line, the reason; shown as plain text, whatever the target holds.
void ShowFailure(QWidget* owner, const QString& lead, const QString& target,
                 ShellOpenResult result) {
    // The three-argument arg() fills all places in one pass, so a "%1" inside the target is shown
    // as it stands.
    const QString text =
        QStringLiteral("%1\"%2\" -\n \n%3").arg(lead, target, ShellOpenErrorText(result));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

void SetShellOpener(IShellOpener* opener) {
    g_pOpener = opener != nullptr ? opener : &g_desktopOpener;
}

ShellOpenResult OpenTarget(const QString& target) {
    const QUrl url(target);
    QString path = target;
    // A scheme of two letters or more (one letter would be a drive-like name, a plain path here).
    if (url.scheme().size() > 1) {
        if (url.isValid() && IsWebAddress(url)) {
            return g_pOpener->Open(url) ? ShellOpenResult::kOpened
                                        : ShellOpenResult::kNoAssociation;
        }
        // A web scheme without a host also ends here and is refused.
        if (!url.isLocalFile()) {
            return ShellOpenResult::kNoAssociation;
        }
        path = url.toLocalFile();
    }
    // A relative path is resolved against the current directory; a folder passes the check as well
    // as a file.
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists()) {
        return ShellOpenResult::kFileNotFound;
    }
    return g_pOpener->Open(QUrl::fromLocalFile(file.absoluteFilePath()))
               ? ShellOpenResult::kOpened
               : ShellOpenResult::kNoAssociation;
}

QString ShellOpenErrorText(ShellOpenResult result) {
    switch (result) {
        case ShellOpenResult::kFileNotFound:
            return QStringLiteral("The specified file was not found.");
        case ShellOpenResult::kNoAssociation:
            return QStringLiteral(
                "There is no application associated with the given file name extension. This error "
                "will also be returned if you attempt to print a file that is not printable.");
        default:
            return {};
    }
}

void ShellOpen(QWidget* owner, const QString& target) {
    const ShellOpenResult result = OpenTarget(target);
    if (result != ShellOpenResult::kOpened) {
        ShowFailure(owner, QStringLiteral("Error starting / opening "), target, result);
    }
}

bool OpenWithShell(QWidget* owner, const QString& path) {
    ShellOpenResult result = ShellOpenResult::kOpened;
    {
        // The inner block ends the wait cursor before ShowFailure opens its box, which waits for
        // the user.
        const CWaitCursor wait;
        result = OpenTarget(path);
    }
    if (result == ShellOpenResult::kOpened) {
        return true;
    }
    ShowFailure(owner, QStringLiteral("Error displaying "), path, result);
    return false;
}

}  // namespace kestrel
