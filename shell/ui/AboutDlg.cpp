#include "shell/ui/AboutDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

#include "controls/ui/TransparentBitmap.h"
#include "controls/ui/VersionBitmapText.h"
#include "core/VersionInfo.h"

namespace kestrel {
namespace {
constexpr int kIconSize = 32;
}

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
    const QImage logo = CVersionBitmapText::LoadLogoPicture();
    if (!logo.isNull()) {
        icon->setPixmap(QPixmap::fromImage(
            TransparentCopy(logo, Qt::white)
                .scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    for (const auto& [row, text] : {std::pair{0, VersionLine()}, std::pair{1, RightsLine()}}) {
        auto* label = new QLabel(text, this);
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(row == 0 ? QStringLiteral("Version") : QStringLiteral("Rights"));
        layout->addWidget(label, row, 1);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons, 0, 2, 2, 1, Qt::AlignTop);
    setFixedSize(sizeHint());
}

}  // namespace kestrel
