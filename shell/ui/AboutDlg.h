#pragma once
// The About box: the program's picture, "Kestrel Version <product version>", the rights notice
// and OK.
#include <QDialog>

namespace kestrel {

class CAboutDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // "Kestrel Version 1.5"
    static QString VersionLine();
    // The rights notice of the version block.
    static QString RightsLine();
};

}  // namespace kestrel
