#include "shell/ui/AppFont.h"

#include <QFont>
#include <QWidget>
#include <memory>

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
    (void)window;
    auto font = std::make_unique<QFont>(QStringLiteral("Courier"));
    font->setStyleHint(QFont::Monospace);
    font->setFixedPitch(true);
    font->setPointSize(10);
    font->setWeight(QFont::Normal);
    AppFontSlot() = std::move(font);
}

}  // namespace kestrel
