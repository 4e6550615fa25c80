#pragma once
// The layout picker as a popup menu, made once and shown again at each opening with no cell
// highlighted. A chosen cell closes the popup and is passed on.
#include <QMenu>

namespace kestrel {

class CLayoutPicker;

class CLayoutPickerPopup : public QMenu {
    Q_OBJECT

  public:
    explicit CLayoutPickerPopup(QWidget* parent = nullptr);

    CLayoutPicker& Picker() { return *m_pPicker; }

  Q_SIGNALS:
    void cellChosen(int cell);

  private:
    CLayoutPicker* m_pPicker;
};

}  // namespace kestrel
