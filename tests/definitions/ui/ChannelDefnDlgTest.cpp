/*
 * Drives the editor for one channel set through keys, clicks and toolbar actions, then checks the
 * widgets, the grid's row texts and the dialog's working copy. Tests open the dialog on a set made
 * from Net(), with a scripted host that answers the delete question. Changes in the panel reach
 * the selected row and the working copy at once, so checks follow each step directly. The dialog's
 * size is remembered from one dialog to the next, which makes it state shared between tests.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <memory>

#include "controls/ui/DataComboBox.h"
#include "controls/ui/FrequencyEdit.h"
#include "controls/ui/MyListCtrl.h"
#include "definitions/ui/ChannelDefnDlg.h"
#include "tests/definitions/ui/DefnDialogTestSupport.h"

namespace kestrel {
namespace {

using testing::CScriptedHost;
using testing::RowTexts;

// The values are positions in dialog->Commands() and must follow its order. Inside the fixture the
// name Command means the member function, which hides this type.
enum Command { kSave, kCopy, kDelete, kUp, kDown, kAscending, kDescending };

CDefnChannel Channel(bool enable, std::uint32_t hz, const char* title) {
    CDefnChannel channel;
    channel.m_bEnable = enable;
    channel.m_nFrequency = hz;
    channel.m_strTitle = title;
    channel.m_nBandwidthHz = 6000;
    channel.m_nMode = 1;
    return channel;
}

// The frequencies are out of order and the second channel is disabled, so sorting, row images and
// Copy each have something to show.
CChannelDefn Net() {
    CChannelDefn defn;
    defn.m_strTitle = "Net";
    defn.m_bEnableCenter = true;
    defn.m_nCenterFrequency = 7100000;
    defn.AddChannel(Channel(true, 7050000, "first"));
    defn.AddChannel(Channel(false, 3600000, "second"));
    defn.AddChannel(Channel(true, 14200000, "third"));
    return defn;
}

class DefnEditorTest : public ::testing::Test {
  protected:
    void Open(const CChannelDefn& defn) {
        dialog = std::make_unique<CChannelDefnDlg>(nullptr, defn, host);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    QAction* Command(int index) const {
        return dialog->Commands().at(static_cast<std::size_t>(index));
    }
    void SelectRow(int row) const {
        dialog->Grid()->setCurrentItem(dialog->Grid()->topLevelItem(row));
    }

    // Declared before the dialog, which is given the host, so that the dialog is destroyed first.
    CScriptedHost host;
    std::unique_ptr<CChannelDefnDlg> dialog;
};

TEST_F(DefnEditorTest, OpensOnRowZeroWithOneHundredRows) {
    Open(Net());
    EXPECT_EQ(dialog->windowTitle(), "Channel Definitions");
    EXPECT_GE(dialog->width(), 600);
    EXPECT_GE(dialog->height(), 430);
    EXPECT_EQ(dialog->minimumSize(), QSize(610, 435));
    EXPECT_TRUE(dialog->isSizeGripEnabled());
    EXPECT_EQ(dialog->TitleEdit()->text(), "Net");
    EXPECT_TRUE(dialog->CenterCheck()->isChecked());
    // Underscores mark empty digit places: four places stand before the point, and 7 fills the
    // last of them.
    EXPECT_EQ(dialog->CenterEdit()->text(), "___7.100000 MHz");
    ASSERT_EQ(dialog->Grid()->topLevelItemCount(), 100);
    EXPECT_EQ(RowTexts(*dialog->Grid(), 0),
              (QStringList{"", "1", "first", "7.050000 MHz", "6,000 Hz", "USB", ""}));
    // Three channels are given, yet the grid shows 100 numbered rows, the unused ones blank.
    EXPECT_EQ(RowTexts(*dialog->Grid(), 99), (QStringList{"", "100", "", "", "", "", ""}));
    // Image 2 marks an enabled channel and image 0 a disabled one.
    EXPECT_EQ(dialog->Grid()->GetItemImage(0), 2);
    EXPECT_EQ(dialog->Grid()->GetItemImage(1), 0);
    EXPECT_EQ(dialog->Grid()->GetFirstSelected(), 0);
    EXPECT_TRUE(dialog->Grid()->hasFocus());
    EXPECT_EQ(dialog->FrequencyEdit()->text(), "___7.050000 MHz");
    EXPECT_EQ(dialog->ChannelTitleEdit()->text(), "first");
    EXPECT_EQ(dialog->ModeBox()->currentText(), "USB");
    EXPECT_EQ(dialog->BandwidthBox()->currentText(), "6 kHz");
    // The number columns' headers stand where their cells do.
    for (const int column : {0, 1, 3, 4}) {
        EXPECT_EQ(dialog->Grid()->headerItem()->textAlignment(column),
                  dialog->Grid()->topLevelItem(0)->textAlignment(column))
            << column;
    }
    EXPECT_FALSE(dialog->Grid()->headerItem()->textAlignment(2) & Qt::AlignRight);
    testing::SaveGrab(*dialog, "channel-definition-dialog");
}

TEST_F(DefnEditorTest, SelectingARowFillsThePanelAndTypingChangesItsRow) {
    Open(Net());
    SelectRow(2);
    EXPECT_EQ(dialog->ChannelTitleEdit()->text(), "third");
    EXPECT_EQ(dialog->FrequencyEdit()->text(), "__14.200000 MHz");

    dialog->FrequencyEdit()->setFocus();
    dialog->FrequencyEdit()->setCursorPosition(0);
    // Digits overwrite the four places before the point: "__14" becomes "0021", and the row drops
    // the leading zeros.
    QTest::keyClicks(dialog->FrequencyEdit(), "0021");
    EXPECT_EQ(RowTexts(*dialog->Grid(), 2)[3], "21.200000 MHz");
    EXPECT_EQ(dialog->WorkingCopy().GetChannel(2)->m_nFrequency, 21200000U);
    QTest::keyClick(dialog->FrequencyEdit(), Qt::Key_Backspace);  // steps over the "."
    QTest::keyClick(dialog->FrequencyEdit(), Qt::Key_Backspace);  // empties the "1"
    // The emptied place is skipped, not read as zero: "002_" gives 2 MHz and not 20.
    EXPECT_EQ(RowTexts(*dialog->Grid(), 2)[3], "2.200000 MHz");
    QTest::keyClicks(dialog->FrequencyEdit(), "1");
    EXPECT_EQ(RowTexts(*dialog->Grid(), 2)[3], "21.200000 MHz");
    QTest::keyClicks(dialog->ChannelTitleEdit(), " net");
    EXPECT_EQ(RowTexts(*dialog->Grid(), 2)[2], "third net");

    dialog->BandwidthBox()->setCurrentIndex(11);
    // setCurrentIndex does not emit activated, which Qt sends for a user's choice, so the signal
    // is sent by hand.
    emit dialog->BandwidthBox()->activated(11);
    EXPECT_EQ(dialog->WorkingCopy().GetChannel(2)->m_nBandwidthHz, 12000U);
    EXPECT_EQ(RowTexts(*dialog->Grid(), 2)[4], "12 kHz");

    dialog->EnableCheck()->click();
    EXPECT_FALSE(dialog->WorkingCopy().GetChannel(2)->m_bEnable);
    EXPECT_EQ(dialog->Grid()->GetItemImage(2), 0);
    EXPECT_FALSE(Command(kCopy)->isEnabled());

    dialog->ModeBox()->setCurrentIndex(5);
    emit dialog->ModeBox()->activated(5);
    // Position 5 in the list stores mode 6: the two numbers are not the same.
    EXPECT_EQ(dialog->WorkingCopy().GetChannel(2)->m_nMode, 6);
    EXPECT_EQ(RowTexts(*dialog->Grid(), 2)[5], "AM");
}

TEST_F(DefnEditorTest, ToolbarStatesFollowSelectionAndTitle) {
    Open(Net());
    struct Case {
        int row;
        bool copy, del, up, down;
    };
    // Copy needs an enabled channel, which rows 1 and 99 lack. The ends of the grid switch off one
    // direction each, and Delete stays on even for a blank row.
    const Case cases[] = {
        {0, true, true, false, true}, {1, false, true, true, true}, {99, false, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        SelectRow(c.row);
        EXPECT_TRUE(Command(kSave)->isEnabled());
        EXPECT_EQ(Command(kCopy)->isEnabled(), c.copy);
        EXPECT_EQ(Command(kDelete)->isEnabled(), c.del);
        EXPECT_EQ(Command(kUp)->isEnabled(), c.up);
        EXPECT_EQ(Command(kDown)->isEnabled(), c.down);
        EXPECT_TRUE(Command(kAscending)->isEnabled());
        EXPECT_TRUE(dialog->FrequencyEdit()->isEnabled());
    }
    dialog->Grid()->DeselectAll();
    EXPECT_FALSE(dialog->FrequencyEdit()->isEnabled());
    EXPECT_FALSE(Command(kDelete)->isEnabled());

    dialog->TitleEdit()->setText("   ");
    EXPECT_FALSE(Command(kSave)->isEnabled());
    QTest::mouseClick(dialog->CenterCheck(), Qt::LeftButton);
    EXPECT_FALSE(dialog->CenterEdit()->isEnabled());
}

// Copy inserts a row and moves the later ones down, so a channel in row 100 would have nowhere to
// go.
TEST_F(DefnEditorTest, CopyIsOffWhileTheLastRowIsInUseAndSaysWhy) {
    CChannelDefn defn = Net();
    // Adds 96 blank channels to the three of Net(); "kept" then becomes number 100, in use through
    // its title alone.
    while (defn.GetChannelCount() < 99) {
        defn.AddChannel(CDefnChannel());
    }
    defn.AddChannel(Channel(false, 0, "kept"));
    Open(defn);
    SelectRow(0);
    EXPECT_FALSE(Command(kCopy)->isEnabled());
    EXPECT_TRUE(Command(kCopy)->toolTip().contains("Row 100 is in use"));
    SelectRow(99);
    host.bAnswerYes = true;
    Command(kDelete)->trigger();
    SelectRow(0);
    EXPECT_TRUE(Command(kCopy)->isEnabled());
    EXPECT_FALSE(Command(kCopy)->toolTip().contains("in use"));
}

TEST_F(DefnEditorTest, CommandsRefillTheGridAndThePanelFollows) {
    Open(Net());
    SelectRow(0);
    // Rows become first, first, second, third, with the copy selected.
    Command(kCopy)->trigger();
    EXPECT_EQ(dialog->Grid()->GetFirstSelected(), 1);
    EXPECT_EQ(RowTexts(*dialog->Grid(), 1)[2], "first");
    EXPECT_EQ(RowTexts(*dialog->Grid(), 2)[2], "second");

    SelectRow(3);
    Command(kAscending)->trigger();  // first, first, third (enabled), second: row 3 is "second"
    // The selection stays on row 3 and does not follow "third", which was there before the sort,
    // so the panel has to be filled anew.
    EXPECT_EQ(dialog->Grid()->GetFirstSelected(), 3);
    EXPECT_EQ(dialog->ChannelTitleEdit()->text(), "second");

    host.bAnswerYes = false;
    Command(kDelete)->trigger();
    EXPECT_EQ(host.questions, QStringList{"Delete: Really delete the selected definitions?"});
    EXPECT_EQ(RowTexts(*dialog->Grid(), 3)[2], "second");
    host.bAnswerYes = true;
    Command(kDelete)->trigger();
    EXPECT_EQ(RowTexts(*dialog->Grid(), 3), (QStringList{"", "4", "", "", "", "", ""}));
    EXPECT_EQ(dialog->ChannelTitleEdit()->text(), "");
}

TEST_F(DefnEditorTest, EnterSavesOnlyWithATitleAndEscCancels) {
    Open(Net());
    dialog->TitleEdit()->setText("  ");
    QTest::keyClick(dialog->TitleEdit(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    dialog->TitleEdit()->setText("Evening");
    QTest::keyClick(dialog->Grid(), Qt::Key_Enter);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->WorkingCopy().m_strTitle, "Evening");

    Open(Net());
    QTest::keyClick(dialog->TitleEdit(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(DefnEditorTest, TabOrder) {
    Open(Net());
    dialog->TitleEdit()->setFocus();
    const QWidget* expected[] = {
        dialog->CenterCheck(),  dialog->CenterEdit(),       dialog->Grid(),
        dialog->EnableCheck(),  dialog->ChannelTitleEdit(), dialog->FrequencyEdit(),
        dialog->BandwidthBox(), dialog->ModeBox()};
    for (const QWidget* next : expected) {
        // The key goes to whichever widget has the focus, so each step starts where the last one
        // ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
}

TEST_F(DefnEditorTest, TickingTheCentreStoresWhatTheFieldShows) {
    CChannelDefn defn = Net();
    defn.m_bEnableCenter = false;
    Open(defn);
    // Net() still holds 7.1 MHz as its centre, but the unticked field shows blank. Ticking then
    // stores the blank as 0 rather than bringing the hidden value back.
    EXPECT_EQ(dialog->CenterEdit()->text(), "____.______ MHz");
    EXPECT_FALSE(dialog->CenterEdit()->isEnabled());
    QTest::mouseClick(dialog->CenterCheck(), Qt::LeftButton);
    EXPECT_TRUE(dialog->CenterEdit()->isEnabled());
    EXPECT_EQ(dialog->WorkingCopy().m_nCenterFrequency, 0U);
    dialog->CenterEdit()->setFocus();
    // The four places before the point read 10 MHz, and the blank ones after it count as zero:
    // 10000000 Hz.
    QTest::keyClicks(dialog->CenterEdit(), "0010");
    EXPECT_EQ(dialog->WorkingCopy().m_nCenterFrequency, 10000000U);
    EXPECT_TRUE(dialog->WorkingCopy().m_bEnableCenter);
}

TEST_F(DefnEditorTest, PlacementIsRestored) {
    Open(Net());
    dialog->resize(700, 520);
    dialog->reject();
    Open(Net());
    EXPECT_EQ(dialog->size(), QSize(700, 520));
    // Closing stores the size, so the smallest one is put back for dialogs opened later.
    dialog->resize(610, 435);
    dialog->reject();
}

}  // namespace
}  // namespace kestrel
