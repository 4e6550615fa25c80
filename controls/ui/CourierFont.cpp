/*
 * Builds a font from a family name plus hints, which steer the choice of a substitute towards
 * typewriter-like, fixed-pitch families.
 */
#include "controls/ui/CourierFont.h"

namespace kestrel {

QFont CreateCourierFont(int points, bool bold) {
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    font.setFixedPitch(true);
    font.setPointSize(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

}  // namespace kestrel
