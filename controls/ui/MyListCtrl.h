#pragma once
// A list of rows with columns (a list view in report form) with the selection and column
// operations the definition dialogs use. Rows are the top-level items; an item's image is an
// index into the list's image list, shown in its first column.
#include <QIcon>
#include <QList>
#include <QTreeWidget>

namespace kestrel {

class CMyListCtrl : public QTreeWidget {
    Q_OBJECT

  public:
    explicit CMyListCtrl(QWidget* parent = nullptr);

    // The images that SetItemImage's indexes name.
    void SetImageList(const QList<QIcon>& images);

    void DeselectAll();
    // Every column as wide as the larger of its header and its contents.
    void AutoSizeColumns();
    // The last column sized the same way.
    void AutoSizeLastColumn();
    // Exactly one row is selected and it is not the first.
    bool CanMoveUp() const;
    // Exactly one row is selected, there are two rows or more and it is not the last.
    bool CanMoveDown() const;
    // The lowest selected row; -1 when none is selected.
    int GetFirstSelected() const;
    // Gives the row the image with that index; only the image changes. A row that does not exist
    // is left alone. The row is repainted when redraw is set (Qt repaints it in any case once
    // control returns to the event loop).
    void SetItemImage(int item, int image, bool redraw);
    // The image index the row was last given; -1 when none.
    int GetItemImage(int item) const;
    // Selects or deselects the row; nothing for an index that names no row.
    void SelectItem(int item, bool select);
    // The selection and the focus cover the whole row.
    void SetFullRowSelect();

  private:
    int SelectedCount() const;

    QList<QIcon> m_images;
};

}  // namespace kestrel
