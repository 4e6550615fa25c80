#include "shell/ui/AppFont.h"

#include <QFont>
#include <QWidget>
#include <memory>

#include "controls/ui/CourierFont.h"

namespace kestrel {
namespace {

std::unique_ptr<QFont>& AppFontSlot() {
    static std::unique_ptr<QFont> font;
    return font;
}

}  // namespace

const QFont* GetAppFont() {
    return AppFontSlot().get();
}

void SetAppFont(const QWidget* window) {
    // Point sizes are turned into pixels by each window's own screen, so the window itself is
    // not needed for the measurement.
    (void)window;
    AppFontSlot() = std::make_unique<QFont>(CreateCourierFont(10, false));
}

}  // namespace kestrel
