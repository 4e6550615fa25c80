/*
 * Paints the strip into the picture that the base class copies to the screen. A resize makes a new
 * picture, picks the font and draws the frame; DrawContents then puts the texts and icons on it
 * from the stored fields. Most setters only store, so a caller sets what it needs and calls
 * DrawContents once, while SetUseColour draws by itself. The icon pictures are made at the first
 * draw that shows them and kept from then on.
 */
#include "display/ui/ChannelHeaderPane.h"

#include <QPainter>

// Our own drawings of the state icons, as XPM pictures.
#include "res/display/disk.xpm"
#include "res/display/menu_arrow.xpm"
#include "res/display/microphone.xpm"
#include "res/display/speaker.xpm"
#include "res/display/speaker_off.xpm"

namespace kestrel {
namespace {

// The greyed copy: grey from the colours' luminance, alpha scaled.
QImage Greyed(const QImage& icon, double alpha) {
    // Plain ARGB32 undoes the premultiplied alpha, so the luminance comes from the true colours.
    // Opaque red with alpha 0.4 becomes level 76 (0.299 * 255) and alpha 102.
    QImage grey = icon.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));  // NOLINT: ARGB32 rows
        for (int x = 0; x < grey.width(); ++x) {
            const QRgb c = line[x];
            const int level = qRound(0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c));
            line[x] = qRgba(level, level, level, qRound(qAlpha(c) * alpha));
        }
    }
    return grey.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

CChannelHeaderPane::CChannelHeaderPane(QWidget* parent) : CDisplayPane(parent) {}

void CChannelHeaderPane::resizeEvent(QResizeEvent* event) {
    CDisplayPane::resizeEvent(event);
    // A null picture makes both DrawContents and paintEvent return early while the strip has no
    // area.
    m_image = QImage();
    if (height() <= 0 || width() <= 0) {
        return;
    }
    m_image = MakePicture(false);
    const QSize probe = MeasureText("3.75kHz", SansFont(100));
    m_nFontPixels = HeaderFontPixels(height(), probe.height());
    m_font = SansFont(m_nFontPixels);
    m_image.fill(Background());
    {
        // The inner block ends this painter before DrawContents opens its own: an image takes only
        // one active painter at a time.
        QPainter painter(&m_image);
        DrawGlassOverlay(painter, m_image.rect());
        painter.setPen(QPen(QColor::fromRgba(0xFFFFFFFFU), 1));
        painter.drawLine(0, 0, width(), 0);
        painter.drawLine(0, height() - 1, width(), height() - 1);
    }
    update();
    DrawContents();
}

void CChannelHeaderPane::SetUseColour(bool on) {
    m_bUseColour = on;
    DrawContents();
}

void CChannelHeaderPane::LoadIcons() {
    const auto load = [](const char* const* xpm, double alpha) {
        const QImage icon = QImage(xpm).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return IconSet{icon, Greyed(icon, alpha)};
    };
    m_mic = load(microphone_xpm, 0.3);
    m_disk = load(disk_xpm, 0.4);
    m_speaker = load(speaker_xpm, 0.4);
    m_menu = load(menu_arrow_xpm, 0.4);
    m_speakerOff = load(speaker_off_xpm, 0.4);
    m_bIconsLoaded = true;
}

void CChannelHeaderPane::DrawContents() {
    // Setters may be followed by a draw before the first resize; the values then show once a
    // picture exists.
    if (m_image.isNull()) {
        return;
    }
    const int w = m_image.width();
    const int h = m_image.height();
    QPainter painter(&m_image);
    // Wipes the old texts and icons but leaves out the border rows: at height 24 it fills rows 1
    // to 22.
    painter.fillRect(QRect(0, 1, w, h - 2), QColor::fromRgba(Background()));
    DrawGlassOverlay(painter, m_image.rect());
    if (m_nFontPixels > 0) {
        painter.setPen(QColor::fromRgba(0xFFFFFFFFU));
        painter.setFont(m_font);
        const QString right = QString::fromStdString(HeaderWidthText(m_nWidthHz));
        const QString centre = QString::fromStdString(
            HeaderCentreText(m_nFrequency, static_cast<std::uint32_t>(m_frequencies.hoverHz),
                             m_strMode.toStdString()));
        // The box ends 6 pixels short of the right edge: at width 200 it covers x 2 to 193.
        painter.drawText(QRect(2, 1, w - 8, h - 2), Qt::AlignRight | Qt::AlignVCenter, right);
        painter.drawText(QRect(6, 1, w - 4, h - 2), Qt::AlignHCenter | Qt::AlignVCenter, centre);
    }
    if (m_bShowIcons) {
        if (!m_bIconsLoaded) {
            LoadIcons();
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const auto rects = IconRects();
        // The order must match IconRects, since both are read with the same index. The speaker has
        // a picture of its own for off; disk and microphone use their greyed copy.
        const QImage* icons[kHeaderIconCount] = {
            &m_menu.icon, m_bAudioFlag ? &m_speaker.icon : &m_speakerOff.icon,
            m_bDiskFlag ? &m_disk.icon : &m_disk.greyed, m_bMicFlag ? &m_mic.icon : &m_mic.greyed};
        for (int i = 0; i < kHeaderIconCount; ++i) {
            const IconRect& r = rects[static_cast<std::size_t>(i)];
            painter.drawImage(QRect(r.x, r.y, r.size, r.size), *icons[i]);
        }
    }
    update();
}

}  // namespace kestrel
