#pragma once
// The About box: the program's icon, "Kestrel Version <product version>", the rights notice and
// OK, in a box of 235 x 55 dialog units.
#include <QDialog>
#include <QSize>

class QFont;

namespace kestrel {

class CAboutDlg : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kWidthUnits = 235;
    static constexpr int kHeightUnits = 55;

    explicit CAboutDlg(QWidget* parent = nullptr);

    // "Kestrel Version 1.5"
    static QString VersionLine();
    // The rights notice of the version block.
    static QString RightsLine();
    // Dialog units in pixels for a dialog in that font: a horizontal unit is a quarter of the
    // font's average character width, a vertical one an eighth of its character height.
    static QSize DialogUnitsToPixels(const QFont& font, int widthUnits, int heightUnits);
};

}  // namespace kestrel
