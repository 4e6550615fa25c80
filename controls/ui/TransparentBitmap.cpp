/*
 * Makes one colour of a picture transparent by rewriting each pixel's alpha, then paints the
 * result.
 */
#include "controls/ui/TransparentBitmap.h"

#include <QPainter>

namespace kestrel {

QImage TransparentCopy(const QImage& bitmap, QColor transparent) {
    QImage copy = bitmap.convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked off on both sides, so only red, green and blue decide a match.
    const QRgb key = transparent.rgb() & RGB_MASK;
    for (int y = 0; y < copy.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(copy.scanLine(y));
        for (int x = 0; x < copy.width(); ++x) {
            const QRgb rgb = line[x] & RGB_MASK;
            line[x] = rgb == key ? 0U : (rgb | 0xFF000000U);
        }
    }
    return copy;
}

void DrawTransparentBitmap(QPainter& painter, const QImage& bitmap, int x, int y,
                           QColor transparent) {
    if (bitmap.isNull()) {
        return;
    }
    painter.save();
    // Source-over lets alpha 0 leave the destination untouched; save and restore give the caller
    // its own mode back.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(x, y, TransparentCopy(bitmap, transparent));
    painter.restore();
}

}  // namespace kestrel
