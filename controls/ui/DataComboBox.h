#pragma once
// A combo box whose items each carry a 32-bit number, found and reported by that number.
#include <QComboBox>
#include <QString>
#include <cstdint>

namespace kestrel {

class CDataComboBox : public QComboBox {
    Q_OBJECT

  public:
    explicit CDataComboBox(QWidget* parent = nullptr);

    // Items added later go in alphabetical order (case-insensitive) instead of at the end.
    void SetSorted(bool sorted);

    // The number of the selected item; 0 when nothing is selected (an item may hold 0 too).
    std::uint32_t GetSelectedData() const;
    // The text of the selected item; empty when nothing is selected.
    QString GetSelectedText() const;
    // Selects the first item, in list order, that holds data. False, with the selection left as
    // it was, when no item does.
    bool SelectByData(std::uint32_t data);
    // Adds the text where the box's order puts it and gives it the data. Returns its index.
    int AddWithData(const QString& text, std::uint32_t data);

  private:
    bool m_bSorted = false;
};

}  // namespace kestrel
