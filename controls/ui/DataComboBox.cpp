/*
 * Keeps each number as the item data of the combo box itself, so there is no second table to hold
 * in step with the items.
 */
#include "controls/ui/DataComboBox.h"

namespace kestrel {

CDataComboBox::CDataComboBox(QWidget* parent) : QComboBox(parent) {}

// Affects later additions only; items already in the box stay where they are.
void CDataComboBox::SetSorted(bool sorted) {
    m_bSorted = sorted;
}

std::uint32_t CDataComboBox::GetSelectedData() const {
    if (currentIndex() < 0) {
        return 0;
    }
    return currentData().toUInt();
}

QString CDataComboBox::GetSelectedText() const {
    if (currentIndex() < 0) {
        return {};
    }
    return itemText(currentIndex());
}

bool CDataComboBox::SelectByData(std::uint32_t data) {
    for (int index = 0; index < count(); ++index) {
        if (itemData(index).toUInt() == data) {
            if (currentIndex() != index) {
                setCurrentIndex(index);
            }
            return true;
        }
    }
    return false;
}

int CDataComboBox::AddWithData(const QString& text, std::uint32_t data) {
    int index = count();
    if (m_bSorted) {
        index = 0;
        // Passes items that compare lower or equal, so an equal text lands after the existing one:
        // "b" added to "A", "B", "C" gets index 2.
        while (index < count() &&
               QString::compare(itemText(index), text, Qt::CaseInsensitive) <= 0) {
            ++index;
        }
    }
    insertItem(index, text, QVariant::fromValue(data));
    return index;
}

}  // namespace kestrel
