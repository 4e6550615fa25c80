#pragma once
// The application font: the 10-point fixed-pitch "Courier" that the controls showing data use
// (the log, the connect dialog's fields, the set editors). Made once, when the main frame is
// created; until then there is none and those controls keep their default font.
class QFont;
class QWidget;

namespace kestrel {

const QFont* GetAppFont();
void SetAppFont(const QWidget* window);

}  // namespace kestrel
