#pragma once
// Opening a file or a web address with the desktop's own program for it, never through a shell
// command line: local files go to the desktop as absolute file: URLs, addresses only when they
// are http or https. Every other target is refused. A failure shows an "Error" box over the
// owner window, as the program's help and home commands expect.
#include <QString>
#include <QUrl>

class QWidget;

namespace kestrel {

// Hands a URL to the desktop. Tests put their own in place of the real one.
class IShellOpener {
  public:
    IShellOpener() = default;
    IShellOpener(const IShellOpener&) = delete;
    IShellOpener& operator=(const IShellOpener&) = delete;
    virtual ~IShellOpener() = default;

    // False when no program could be started for the URL.
    virtual bool Open(const QUrl& url) = 0;
};

// Replaces the opener (null puts the desktop's back); the caller keeps ownership.
void SetShellOpener(IShellOpener* opener);

// Why a target did not open, numbered as the program's error texts number them.
enum class ShellOpenResult {
    kOpened = 33,
    kFileNotFound = 2,    // a local target that does not exist
    kNoAssociation = 31,  // a refused target, or no program started for it
};

// Opens the target (a path, a file: URL or an http/https address) and says how it went.
ShellOpenResult OpenTarget(const QString& target);
// The error text of a failed open.
QString ShellOpenErrorText(ShellOpenResult result);

// Opens the target; on failure shows "Error starting / opening "<target>" -" and the reason in
// an "Error" box over the owner.
void ShellOpen(QWidget* owner, const QString& target);
// Opens the document under a wait cursor; on failure shows "Error displaying "<path>" -" and
// the reason in an "Error" box over the owner and returns false.
bool OpenWithShell(QWidget* owner, const QString& path);

}  // namespace kestrel
