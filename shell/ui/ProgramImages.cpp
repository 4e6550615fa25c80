#include "shell/ui/ProgramImages.h"

#include <QString>

// A static library's resources are registered by hand (outside any namespace).
static void LoadImageResources() {
    static const bool loaded = [] {
        Q_INIT_RESOURCE(images);
        return true;
    }();
    (void)loaded;
}

namespace kestrel {

QPixmap LoadProgramImage(int number) {
    LoadImageResources();
    return QPixmap(QStringLiteral(":/images/%1.png").arg(number));
}

QIcon ProgramIcon() {
    return QIcon(LoadProgramImage(ProgramImage::kProgramIcon));
}

}  // namespace kestrel
