#include "display/ui/LayoutPickerPopup.h"

#include <QWidgetAction>

#include "display/ui/LayoutPicker.h"

namespace kestrel {

CLayoutPickerPopup::CLayoutPickerPopup(QWidget* parent)
    : QMenu(parent), m_pPicker(new CLayoutPicker(this)) {
    auto* action = new QWidgetAction(this);
    action->setDefaultWidget(m_pPicker);
    addAction(action);
    // A highlight left from the last opening would name a grid the mouse is not over.
    connect(this, &QMenu::aboutToShow, m_pPicker, &CLayoutPicker::ClearHotCell);
    connect(m_pPicker, &CLayoutPicker::cellChosen, this, [this](int cell) {
        close();
        Q_EMIT cellChosen(cell);
    });
}

}  // namespace kestrel
