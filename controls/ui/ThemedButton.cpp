/*
 * Computes how much room a push button asks for from its icon, its caption and two gaps. Setup
 * fixes the gaps and sizeHint reads them, so the caption has to be set before Setup: with an empty
 * text the icon gap becomes 0 and stays so.
 */
#include "controls/ui/ThemedButton.h"

#include <QFontMetrics>

namespace kestrel {

CThemedButton::CThemedButton(QWidget* parent) : QPushButton(parent) {}

void CThemedButton::Setup(const QIcon& icon) {
    m_nBorderGap = 8;
    m_nImageGap = text().isEmpty() ? 0 : kDefaultGap;
    if (!icon.isNull()) {
        setIcon(icon);
        const QList<QSize> sizes = icon.availableSizes();
        if (!sizes.isEmpty()) {
            setIconSize(sizes.constFirst());
        }
    }
    updateGeometry();
    update();
}

QSize CThemedButton::sizeHint() const {
    // Qt's button centres icon and caption itself; the gaps decide how large it asks to be.
    QSize contents;
    if (!icon().isNull()) {
        contents = iconSize();
    }
    if (!text().isEmpty()) {
        const QSize caption = fontMetrics().size(Qt::TextShowMnemonic, text());
        contents.setWidth(contents.width() + (icon().isNull() ? 0 : m_nImageGap) + caption.width());
        contents.setHeight(std::max(contents.height(), caption.height()));
    }
    // A 16x16 icon, gap 4 and a 40x13 caption give 60x16, padded to 76x32.
    const QSize padded = contents + QSize(2 * m_nBorderGap, 2 * m_nBorderGap);
    return QPushButton::sizeHint().expandedTo(padded);
}

}  // namespace kestrel
