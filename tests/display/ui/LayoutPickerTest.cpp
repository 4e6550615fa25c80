// The layout picker on screen: hover highlight and caption, the chosen cell, and the popup that
// holds it.
#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "display/ui/LayoutPicker.h"
#include "display/ui/LayoutPickerPopup.h"

namespace kestrel {
namespace {

// The centre pixel of cell n.
QPoint CellCentre(int cell) {
    return {(cell % 5) * 40 + 20, 23 + (cell / 5) * 40 + 20};
}

class LayoutPickerTest : public ::testing::Test {
  protected:
    LayoutPickerTest() {
        m_picker.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_picker));
    }
    CLayoutPicker m_picker;
};

TEST_F(LayoutPickerTest, HoverHighlightsTheGridAndNamesIt) {
    EXPECT_EQ(m_picker.size(), QSize(200, 143));
    EXPECT_EQ(m_picker.Caption(), "Channel Layout");
    QTest::mouseMove(&m_picker, CellCentre(12));
    EXPECT_EQ(m_picker.HotCell(), 12);
    EXPECT_EQ(m_picker.Caption(), "3x3 = 9 Channels");
    const QImage image = m_picker.grab().toImage();
    const QColor base = m_picker.palette().color(QPalette::Base);
    for (int cell = 0; cell < 15; ++cell) {
        const bool lit = cell % 5 <= 2;
        EXPECT_EQ(image.pixelColor(CellCentre(cell)), lit ? QColor(0xc0, 0xc0, 0xc0) : base)
            << "cell " << cell;
    }
    // Cell 12's frame: dark blue at its top-left corner; cell 13's: black, 1 px in.
    EXPECT_EQ(image.pixelColor(80, 103), QColor(0x00, 0x00, 0xc0));
    EXPECT_EQ(image.pixelColor(121, 104), QColor(Qt::black));

    QTest::mouseMove(&m_picker, QPoint(100, 5));  // over the caption
    EXPECT_EQ(m_picker.HotCell(), std::nullopt);
    EXPECT_EQ(m_picker.Caption(), "Channel Layout");
    EXPECT_EQ(m_picker.grab().toImage().pixelColor(CellCentre(0)), base);
}

TEST_F(LayoutPickerTest, AClickChoosesTheCellUnderIt) {
    QSignalSpy chosen(&m_picker, &CLayoutPicker::cellChosen);
    QTest::mouseClick(&m_picker, Qt::LeftButton, {}, CellCentre(9));
    QTest::mouseClick(&m_picker, Qt::LeftButton, {}, QPoint(100, 5));
    QTest::mouseClick(&m_picker, Qt::RightButton, {}, CellCentre(3));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 9);
}

// Made once: a second opening shows the same picker with nothing left lit from the first; a
// chosen cell closes the popup and is passed on once.
TEST(LayoutPickerPopupTest, OpensAgainAsNewAndClosesOnAChosenCell) {
    CLayoutPickerPopup popup;
    QSignalSpy chosen(&popup, &CLayoutPickerPopup::cellChosen);
    CLayoutPicker& picker = popup.Picker();
    popup.popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    QTest::mouseMove(&picker, CellCentre(7));
    ASSERT_EQ(picker.HotCell(), 7);
    QTest::mouseClick(&picker, Qt::LeftButton, {}, CellCentre(7));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 7);
    EXPECT_FALSE(popup.isVisible());

    popup.popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    EXPECT_EQ(popup.findChildren<CLayoutPicker*>(), QList<CLayoutPicker*>{&picker});
    EXPECT_EQ(picker.HotCell(), std::nullopt);
    EXPECT_EQ(picker.Caption().toStdString(), "Channel Layout");
    EXPECT_EQ(picker.grab().toImage().pixelColor(CellCentre(0)),
              picker.palette().color(QPalette::Base));
    EXPECT_EQ(chosen.count(), 1);
}

}  // namespace
}  // namespace kestrel
