#pragma once
// Draws a picture with one colour left out: wherever the picture has exactly that colour the
// destination shows through, and every other dot is copied as it is (opaque).
#include <QColor>
#include <QImage>

class QPainter;

namespace kestrel {

// The picture with the colour's dots made transparent and all others opaque.
QImage TransparentCopy(const QImage& bitmap, QColor transparent);

// Draws the whole picture with its top-left corner at x, y.
void DrawTransparentBitmap(QPainter& painter, const QImage& bitmap, int x, int y,
                           QColor transparent);

}  // namespace kestrel
