/*
 * Uses a QTreeWidget as a flat list in which a row is the index of a top-level item. Selection
 * queries scan the rows from the top, and the move tests are built on them. A row's image index is
 * kept in an item data role beside the icon made from it, so the index can be read back later.
 */
#include "controls/ui/MyListCtrl.h"

namespace kestrel {

namespace {
// Where a row keeps the index of its image.
constexpr int kImageRole = Qt::UserRole + 0x100;
}  // namespace

CMyListCtrl::CMyListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

// Rows keep the icons they already have; the new list serves later SetItemImage calls.
void CMyListCtrl::SetImageList(const QList<QIcon>& images) {
    m_images = images;
}

void CMyListCtrl::DeselectAll() {
    clearSelection();
}

void CMyListCtrl::AutoSizeColumns() {
    // Painting is held back until every column has its width, so the list does not redraw once per
    // column.
    setUpdatesEnabled(false);
    for (int column = 0; column < columnCount(); ++column) {
        resizeColumnToContents(column);
    }
    setUpdatesEnabled(true);
}

void CMyListCtrl::AutoSizeLastColumn() {
    if (columnCount() > 0) {
        resizeColumnToContents(columnCount() - 1);
    }
}

int CMyListCtrl::SelectedCount() const {
    int count = 0;
    for (int row = 0; row < topLevelItemCount(); ++row) {
        if (topLevelItem(row)->isSelected()) {
            ++count;
        }
    }
    return count;
}

bool CMyListCtrl::CanMoveUp() const {
    // With exactly one row selected, the first selected row is that row, so its index alone
    // decides.
    return SelectedCount() == 1 && GetFirstSelected() > 0;
}

bool CMyListCtrl::CanMoveDown() const {
    const int rows = topLevelItemCount();
    // With three rows, rows 0 and 1 can move down and row 2 cannot.
    return SelectedCount() == 1 && rows >= 2 && GetFirstSelected() < rows - 1;
}

int CMyListCtrl::GetFirstSelected() const {
    for (int row = 0; row < topLevelItemCount(); ++row) {
        if (topLevelItem(row)->isSelected()) {
            return row;
        }
    }
    return -1;
}

void CMyListCtrl::SetItemImage(int item, int image, bool redraw) {
    QTreeWidgetItem* row = topLevelItem(item);
    if (row == nullptr) {
        return;
    }
    // The index is stored even when it lies outside the image list: the row then shows an empty
    // icon, while GetItemImage still returns the number given.
    row->setData(0, kImageRole, image);
    row->setIcon(0, image >= 0 && image < m_images.size() ? m_images.at(image) : QIcon());
    if (redraw) {
        viewport()->update(visualItemRect(row));
    }
}

int CMyListCtrl::GetItemImage(int item) const {
    const QTreeWidgetItem* row = topLevelItem(item);
    if (row == nullptr) {
        return -1;
    }
    const QVariant image = row->data(0, kImageRole);
    // A row that was never given an image has no data under the role, which would otherwise read
    // as index 0.
    return image.isValid() ? image.toInt() : -1;
}

void CMyListCtrl::SelectItem(int item, bool select) {
    QTreeWidgetItem* row = topLevelItem(item);
    if (row != nullptr) {
        row->setSelected(select);
    }
}

void CMyListCtrl::SetFullRowSelect() {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
}

}  // namespace kestrel
