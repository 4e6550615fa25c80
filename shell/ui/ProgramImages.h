#pragma once
// The program's own numbered images outside the ribbon: its icon (2), the full-screen window's
// Close (16) and the log window's toolbar (81 View as Text, 83 Erase), drawn by
// make-ribbon-icons into res/images.
#include <QIcon>
#include <QPixmap>

namespace kestrel {

namespace ProgramImage {
inline constexpr int kProgramIcon = 2;
inline constexpr int kFullScreenClose = 16;
inline constexpr int kLogViewAsText = 81;
inline constexpr int kLogErase = 83;
}  // namespace ProgramImage

// The image of that number; a null pixmap when there is none.
QPixmap LoadProgramImage(int number);
// The program's icon, for its windows and the About box.
QIcon ProgramIcon();

}  // namespace kestrel
