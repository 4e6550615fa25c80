/*
 * Checks a combo box whose items carry a number beside their text. One test selects by number and
 * reads the selection back, the other lets the box place new items itself. Each builds its own
 * box.
 */
#include <gtest/gtest.h>

#include "controls/ui/DataComboBox.h"

namespace kestrel {
namespace {

// Items "a" 7, "b" 0, "c" 7, "d" 9, nothing selected.
void Fill(CDataComboBox& box) {
    box.AddWithData(QStringLiteral("a"), 7);
    box.AddWithData(QStringLiteral("b"), 0);
    box.AddWithData(QStringLiteral("c"), 7);
    box.AddWithData(QStringLiteral("d"), 9);
    box.setCurrentIndex(-1);
}

TEST(DataComboBox, FindsAndReportsItemsByTheirData) {
    CDataComboBox box;
    Fill(box);
    // With nothing selected the data reads 0, which is also the data of "b", so the empty text is
    // checked too.
    EXPECT_EQ(box.GetSelectedData(), 0U);
    EXPECT_TRUE(box.GetSelectedText().isEmpty());

    struct Case {
        std::uint32_t data;
        bool found;
        int selectedAfter;
    };
    const Case cases[] = {
        {7, true, 0},    // held by two items: the first
        {9, true, 3},    //
        {0, true, 1},    // 0 is an item's data as well
        {42, false, 1},  // held by none: the selection stays
    };
    // One box goes through all the rows, so their order matters: 42 expects index 1, left there by
    // the row before.
    for (const Case& c : cases) {
        EXPECT_EQ(box.SelectByData(c.data), c.found) << c.data;
        EXPECT_EQ(box.currentIndex(), c.selectedAfter) << c.data;
    }
    EXPECT_EQ(box.GetSelectedData(), 0U);
    EXPECT_EQ(box.GetSelectedText(), QStringLiteral("b"));
}

TEST(DataComboBox, SortedBoxPutsNewItemsInOrder) {
    CDataComboBox box;
    box.SetSorted(true);
    EXPECT_EQ(box.AddWithData(QStringLiteral("USB"), 1), 0);
    EXPECT_EQ(box.AddWithData(QStringLiteral("AM"), 6), 0);
    // "fm" lands between "AM" and "USB", so case does not count: by character code, lower-case "f"
    // would follow "U".
    EXPECT_EQ(box.AddWithData(QStringLiteral("fm"), 7), 1);
    ASSERT_EQ(box.count(), 3);
    EXPECT_EQ(box.itemText(2), QStringLiteral("USB"));
    EXPECT_TRUE(box.SelectByData(7));
    EXPECT_EQ(box.GetSelectedText(), QStringLiteral("fm"));
}

}  // namespace
}  // namespace kestrel
