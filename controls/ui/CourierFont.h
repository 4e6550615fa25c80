#pragma once
// The font of every control that shows data (the log, the connect dialog's fields, the definition
// grids, the frequency edit): "Courier", fixed pitch, at the given size in points. Where no
// Courier is installed, the font system picks its fixed-pitch stand-in.
#include <QFont>

namespace kestrel {

QFont CreateCourierFont(int points, bool bold);

}  // namespace kestrel
