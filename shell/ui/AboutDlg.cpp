/*
 * Builds the About box from the program icon, two lines of version data and an OK button, then
 * fixes its size. The size is given in dialog units and converted with the dialog's own font, so
 * the box grows with the font.
 */
#include "shell/ui/AboutDlg.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>

#include "core/VersionInfo.h"
#include "shell/ui/ProgramImages.h"

namespace kestrel {
namespace {
constexpr int kIconSize = 32;

// a * b / c, rounded to the nearest whole number.
int MulDivRounded(int a, int b, int c) {
    // The product is formed in long long so that it cannot overflow int. Adding half of c rounds
    // non-negative values: 235 * 7 / 4 is 1647 / 4, which gives 411.
    return static_cast<int>((static_cast<long long>(a) * b + c / 2) / c);
}
}  // namespace

QString CAboutDlg::VersionLine() {
    return QStringLiteral("Kestrel Version ") +
           QString::fromStdString(CVersionInfo().Query("ProductVersion"));
}

QString CAboutDlg::RightsLine() {
    return QString::fromStdString(CVersionInfo().Query("LegalCopyright"));
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Kestrel"));
    auto* layout = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Icon"));
    icon->setPixmap(ProgramIcon().pixmap(kIconSize, kIconSize));
    // The icon and the button each span both rows, on either side of the two text lines.
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    for (const auto& [row, text] : {std::pair{0, VersionLine()}, std::pair{1, RightsLine()}}) {
        auto* label = new QLabel(text, this);
        // Plain text keeps QLabel from reading markup into the version data.
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(row == 0 ? QStringLiteral("Version") : QStringLiteral("Rights"));
        layout->addWidget(label, row, 1);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons, 0, 2, 2, 1, Qt::AlignTop);
    setFixedSize(DialogUnitsToPixels(font(), kWidthUnits, kHeightUnits));
}

QSize CAboutDlg::DialogUnitsToPixels(const QFont& font, int widthUnits, int heightUnits) {
    const QFontMetrics metrics(font);
    // The average width of the 52 letters, rounded.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 gives twice the average, and adding 1 before halving rounds it: 390 pixels
    // give 15, then 16 / 2 = 8, for a true average of 7.5.
    const int averageWidth = (letters / 26 + 1) / 2;
    return {MulDivRounded(widthUnits, averageWidth, 4),
            MulDivRounded(heightUnits, metrics.height(), 8)};
}

}  // namespace kestrel
