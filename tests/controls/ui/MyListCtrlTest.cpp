/*
 * Checks a list control built on a tree widget: which rows are selected and may move, the image of
 * a row, and the fitting of column widths. Each case builds a fresh list, so no selection carries
 * over. Row numbers that do not exist are passed on purpose, and the list must neither change nor
 * fail.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPixmap>
#include <initializer_list>

#include "controls/ui/MyListCtrl.h"

namespace kestrel {
namespace {

void AddRows(CMyListCtrl& list, int rows) {
    for (int row = 0; row < rows; ++row) {
        // Giving the list as parent appends the row and hands its ownership to the list. The text
        // is the row's number, which a later check relies on.
        new QTreeWidgetItem(&list, QStringList{QString::number(row)});
    }
}

TEST(MyListCtrl, MovesOnlyASingleSelectedRowThatHasSomewhereToGo) {
    struct Case {
        int rows;
        std::initializer_list<int> selected;
        bool up;
        bool down;
        int first;
    };
    // A move needs exactly one selected row and a neighbour on that side. With one row there is
    // none on either side. With rows 3 and 1 selected neither move is allowed, and the first
    // selected is 1, the topmost, though 3 was selected earlier.
    const Case cases[] = {
        {0, {}, false, false, -1}, {1, {0}, false, false, 0}, {2, {0}, false, true, 0},
        {2, {1}, true, false, 1},  {5, {2}, true, true, 2},   {5, {3, 1}, false, false, 1},
        {5, {}, false, false, -1},
    };
    for (const Case& c : cases) {
        CMyListCtrl list;
        // Without this mode the list would keep only one row selected, and the case with two rows
        // would test nothing.
        list.setSelectionMode(QAbstractItemView::ExtendedSelection);
        AddRows(list, c.rows);
        for (const int row : c.selected) {
            list.SelectItem(row, true);
        }
        EXPECT_EQ(list.CanMoveUp(), c.up) << c.rows << " rows";
        EXPECT_EQ(list.CanMoveDown(), c.down) << c.rows << " rows";
        EXPECT_EQ(list.GetFirstSelected(), c.first) << c.rows << " rows";
    }
}

TEST(MyListCtrl, SelectsDeselectsAndIgnoresRowsThatDoNotExist) {
    CMyListCtrl list;
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    AddRows(list, 5);
    // Five rows are numbered 0 to 4, so 5 is just past the end and -1 just before the start.
    list.SelectItem(5, true);
    list.SelectItem(-1, true);
    EXPECT_EQ(list.GetFirstSelected(), -1);
    list.SelectItem(4, true);
    list.SelectItem(2, true);
    EXPECT_EQ(list.GetFirstSelected(), 2);
    list.SelectItem(2, false);
    EXPECT_EQ(list.GetFirstSelected(), 4);
    list.DeselectAll();
    EXPECT_EQ(list.GetFirstSelected(), -1);
}

TEST(MyListCtrl, ItemImageChangesOnlyTheImage) {
    CMyListCtrl list;
    QPixmap cross(16, 16);
    cross.fill(Qt::red);
    QPixmap tick(16, 16);
    tick.fill(Qt::green);
    // Images 0 and 1 are red, 2 and 3 green, so a green pixel in row 1 shows that index 2 was
    // used.
    list.SetImageList({QIcon(cross), QIcon(cross), QIcon(tick), QIcon(tick)});
    AddRows(list, 3);
    list.SetItemImage(1, 2, true);
    EXPECT_EQ(list.GetItemImage(1), 2);
    // A row that was never given an image reports -1, the same answer as for a missing row.
    EXPECT_EQ(list.GetItemImage(0), -1);
    EXPECT_EQ(list.topLevelItem(1)->text(0), QStringLiteral("1"));
    EXPECT_EQ(list.topLevelItem(1)->icon(0).pixmap(16, 16).toImage().pixelColor(8, 8),
              QColor(Qt::green));
    list.SetItemImage(7, 2, true);  // no such row: nothing happens
    EXPECT_EQ(list.GetItemImage(7), -1);
}

TEST(MyListCtrl, AutoSizedColumnsFitTheirHeaderAndTheirContents) {
    CMyListCtrl list;
    list.setColumnCount(2);
    list.setHeaderLabels({QStringLiteral("A fairly long column heading"), QStringLiteral("B")});
    new QTreeWidgetItem(&list, QStringList{QStringLiteral("x"),
                                           QStringLiteral("a value much longer than its header")});
    // Both columns are squeezed first, so a sufficient width can only come from the call. Column 0
    // needs room for its heading, column 1 for its contents, so both sources are covered.
    list.header()->resizeSection(0, 5);
    list.header()->resizeSection(1, 5);
    list.AutoSizeColumns();
    const QFontMetrics metrics(list.font());
    EXPECT_GE(list.columnWidth(0),
              metrics.horizontalAdvance(QStringLiteral("A fairly long column heading")));
    EXPECT_GE(list.columnWidth(1),
              metrics.horizontalAdvance(QStringLiteral("a value much longer than its header")));

    // Only the last column is squeezed again, so its new width must come from
    // AutoSizeLastColumn().
    list.header()->resizeSection(1, 5);
    list.AutoSizeLastColumn();
    EXPECT_GE(list.columnWidth(1),
              metrics.horizontalAdvance(QStringLiteral("a value much longer than its header")));
}

}  // namespace
}  // namespace kestrel
