/*
 * Drives a masked frequency field with real key presses, mouse clicks, clipboard actions and
 * program calls, then compares its text, caret, value and notices. The fixture shows the field in
 * a window and attaches a signal spy. Leaving the whole part only queues a reformat, so the tests
 * look at the text both before and after Settle() delivers the posted events. Show() puts a
 * formatted value in place and restarts the count of notices. The last test compares the colours
 * of the painted face instead.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdlib>
#include <memory>

#include "controls/ui/FrequencyEdit.h"

namespace kestrel {
namespace {

// A frequency field that counts its refusals.
class CCountingFrequencyEdit : public CFrequencyEdit {
  public:
    using CFrequencyEdit::CFrequencyEdit;
    int m_nRejected = 0;

  protected:
    // Counts and nothing more: the base class is not called, so its own reaction to a refusal does
    // not run in these tests.
    void OnInputRejected() override { ++m_nRejected; }
};

// The definition editor's field, after a line edit to tab from, in a shown window.
class FrequencyEditTest : public ::testing::Test {
  protected:
    // The spy comes last, so the notices caused by the mask, the first value and the first
    // reformat are not counted. The focus is set only once the window is exposed, because key and
    // focus tests need a live window.
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        before = new QLineEdit(window.get());
        field = new CCountingFrequencyEdit(window.get());
        layout->addWidget(before);
        layout->addWidget(field);
        field->SetPromptChar(u'_');
        field->SetAutoTab(false);
        // Each # is a digit slot and the escaped dot is a literal. In the text, positions 0 to 3
        // are the whole megahertz, 4 is the dot, 5 to 10 the fraction and 11 to 14 the fixed "
        // MHz". The caret numbers in the tests follow from this.
        field->SetMask(QStringLiteral("####\\.###### MHz"));
        field->SetMultiplier(1);
        field->SetValue(0);
        field->Reformat();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        field->setFocus();
        spy = std::make_unique<QSignalSpy>(field, &CMyOXMaskedEdit::Changed);
    }

    // Lets the queued reformat run.
    static void Settle() { QCoreApplication::sendPostedEvents(); }

    // Reformats directly, not through the queue, so the text is in its final shape on return.
    // Clearing the spy lets a test count from zero.
    void Show(std::uint32_t hz) {
        field->SetValue(hz);
        field->Reformat();
        spy->clear();
    }

    // The window owns both fields as their parent, so the raw pointers are valid only as long as
    // it lives. The spy is declared after it and is therefore destroyed first, while the field
    // still exists.
    std::unique_ptr<QWidget> window;
    QLineEdit* before = nullptr;
    CCountingFrequencyEdit* field = nullptr;
    std::unique_ptr<QSignalSpy> spy;
};

TEST_F(FrequencyEditTest, TypingDigitsAndARefusedLetter) {
    EXPECT_EQ(field->text(), "____.______ MHz");
    EXPECT_EQ(field->cursorPosition(), 0);
    QTest::keyClicks(field, "14");
    EXPECT_EQ(field->text(), "14__.______ MHz");
    EXPECT_EQ(field->cursorPosition(), 2);
    EXPECT_EQ(spy->count(), 2);  // one per key
    QTest::keyClick(field, Qt::Key_X);
    EXPECT_EQ(field->text(), "14__.______ MHz");
    EXPECT_EQ(field->m_nRejected, 1);
    EXPECT_EQ(spy->count(), 2);
    // Empty slots after the digits do not scale the number: "14__" reads as 14 MHz, not 1400.
    EXPECT_EQ(field->GetValue(), 14000000U);
}

TEST_F(FrequencyEditTest, DotJumpsThenTheQueuedReformatRuns) {
    // The "7" fills slot 0 and leaves the caret at 1; the "." then moves it to 5, the first slot
    // of the fraction.
    QTest::keyClicks(field, "7.");
    EXPECT_EQ(field->text(), "7___.______ MHz");  // the reformat waits for the queue
    EXPECT_EQ(field->cursorPosition(), 5);
    EXPECT_EQ(field->m_nRejected, 1);  // the "." itself is refused after the jump
    EXPECT_EQ(spy->count(), 1);
    Settle();
    // The reformat moves the whole part to the right, fills the empty fraction with zeros and
    // leaves the caret where it was. As the text changed, it sends a second notice.
    EXPECT_EQ(field->text(), "___7.000000 MHz");
    EXPECT_EQ(field->cursorPosition(), 5);
    EXPECT_EQ(spy->count(), 2);
    // Typing overwrites here: the "1" replaces the first zero of the fraction, giving 7.1 MHz.
    QTest::keyClicks(field, "1");
    EXPECT_EQ(field->text(), "___7.100000 MHz");
    EXPECT_EQ(field->GetValue(), 7100000U);
}

TEST_F(FrequencyEditTest, ArrowsAcrossTheDotReformat) {
    Show(14200000);
    field->setCursorPosition(3);
    QTest::keyClick(field, Qt::Key_Space);  // empties the "4"; the caret passes the "."
    EXPECT_EQ(field->text(), "__1_.200000 MHz");
    EXPECT_EQ(field->cursorPosition(), 5);
    Settle();
    EXPECT_EQ(field->text(), "__1_.200000 MHz");  // typing alone does not reformat
    // Going from 5 to 4 crosses the dot, which queues the reformat. The hole after the "1" is
    // therefore still there until Settle() runs.
    QTest::keyClick(field, Qt::Key_Left);
    EXPECT_EQ(field->cursorPosition(), 4);
    EXPECT_EQ(field->text(), "__1_.200000 MHz");
    Settle();
    EXPECT_EQ(field->text(), "___1.200000 MHz");

    // Position 7 is the third digit of the fraction. The hole made there is filled with a zero
    // when the caret crosses the dot the other way, from 4 to 5.
    field->setCursorPosition(7);
    QTest::keyClick(field, Qt::Key_Space);
    EXPECT_EQ(field->text(), "___1.20_000 MHz");
    field->setCursorPosition(4);
    QTest::keyClick(field, Qt::Key_Right);
    EXPECT_EQ(field->cursorPosition(), 5);
    Settle();
    EXPECT_EQ(field->text(), "___1.200000 MHz");
}

TEST_F(FrequencyEditTest, InsertDeleteAndBackspace) {
    Show(14200000);  // "__14.200000 MHz"
    field->setCursorPosition(0);
    QTest::keyClick(field, Qt::Key_Backspace);  // at 0: nothing
    EXPECT_EQ(field->text(), "__14.200000 MHz");
    field->setCursorPosition(5);
    QTest::keyClick(field, Qt::Key_Backspace);  // after ".": steps over it
    EXPECT_EQ(field->cursorPosition(), 4);
    EXPECT_EQ(spy->count(), 0);
    QTest::keyClick(field, Qt::Key_Backspace);  // empties the "4", the rest stays in place
    EXPECT_EQ(field->text(), "__1_.200000 MHz");
    EXPECT_EQ(field->cursorPosition(), 3);
    EXPECT_EQ(spy->count(), 1);  // a text set "from outside" still reaches the listeners

    field->setCursorPosition(5);
    // Delete closes the gap only within the fraction: the five zeros move left and the last slot
    // empties, while the dot and the hole at 3 stay.
    QTest::keyClick(field, Qt::Key_Delete);  // the rest of the input moves left
    EXPECT_EQ(field->text(), "__1_.00000_ MHz");
    QTest::keyClick(field, Qt::Key_Insert);
    EXPECT_TRUE(field->GetInsertMode());
    // In insert mode the "9" pushes the five zeros right into the slot that Delete emptied. The
    // three notices are the Backspace, the Delete and this key; switching the mode sends none.
    QTest::keyClicks(field, "9");
    EXPECT_EQ(field->text(), "__1_.900000 MHz");
    EXPECT_EQ(spy->count(), 3);
}

TEST_F(FrequencyEditTest, CaretGoesToTheFirstInputOnTabAndOnAClickIntoAnEmptyField) {
    Show(0);
    before->setFocus();
    // The caret is parked at 9 first, so that finding it at 0 proves the focus change moved it. A
    // plain line edit would select its whole text on Tab.
    field->setCursorPosition(9);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(field->hasFocus());
    EXPECT_FALSE(field->hasSelectedText());
    EXPECT_EQ(field->cursorPosition(), 0);

    before->setFocus();
    field->setCursorPosition(9);
    // The click lands near the right edge, past the last slot, yet the caret goes to 0 because no
    // digit has been entered.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 5, field->height() / 2));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->cursorPosition(), 0);
}

TEST_F(FrequencyEditTest, CutAndPasteByKeysAndByMenu) {
    Show(14200000);
    field->setSelection(2, 2);  // "14"
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "14");
    EXPECT_EQ(field->text(), "____.200000 MHz");  // the fraction stays where it was
    EXPECT_EQ(spy->count(), 1);

    QApplication::clipboard()->setText("3.5");
    field->setCursorPosition(0);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "3___.500000 MHz");  // as typed: the "." jumps to the fraction
    // The whole paste gives one notice, not one per character. The third comes from the reformat
    // that the pasted "." queued.
    EXPECT_EQ(spy->count(), 2);
    Settle();
    EXPECT_EQ(field->text(), "___3.500000 MHz");
    EXPECT_EQ(field->GetValue(), 3500000U);
    EXPECT_EQ(spy->count(), 3);

    field->setSelection(0, 4);
    // The caller owns the menu, hence the smart pointer. Its actions are found by position below:
    // 0 is Cut and 2 is Paste, so a change in the menu's order must be followed here.
    std::unique_ptr<QMenu> menu(field->CreateContextMenu());
    const QList<QAction*> actions = menu->actions();
    ASSERT_GE(actions.size(), 4);
    for (QAction* action : actions) {
        EXPECT_FALSE(action->text().contains("Undo") || action->text().contains("Redo"));
    }
    actions[0]->trigger();  // Cut
    // Empty slots in the selection are copied as prompt characters.
    EXPECT_EQ(QApplication::clipboard()->text(), "___3");
    EXPECT_EQ(field->text(), "____.500000 MHz");
    QApplication::clipboard()->setText("12");
    field->setCursorPosition(0);
    menu.reset(field->CreateContextMenu());
    menu->actions()[2]->trigger();  // Paste
    EXPECT_EQ(field->text(), "12__.500000 MHz");
    EXPECT_EQ(spy->count(), 5);

    // A paste the field cannot take changes nothing.
    QApplication::clipboard()->setText("12345");
    field->setCursorPosition(0);
    const int rejected = field->m_nRejected;
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "12__.500000 MHz");
    // The paste is refused as a whole: not even the digits that would fit remain, one refusal is
    // counted and no notice is sent.
    EXPECT_EQ(field->m_nRejected, rejected + 1);
    EXPECT_EQ(spy->count(), 5);
}

TEST_F(FrequencyEditTest, UndoRedoAndProgramTexts) {
    QTest::keyClicks(field, "5");
    // Ctrl+Z leaves the typed "5" in place, in line with the menu, which offers neither Undo nor
    // Redo.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "5___.______ MHz");
    EXPECT_FALSE(field->acceptDrops());
    EXPECT_FALSE(field->dragEnabled());
    spy->clear();
    field->setText("0003.500000 MHz");  // set by the program: literals matched, digits taken
    EXPECT_EQ(field->text(), "0003.500000 MHz");
    EXPECT_EQ(field->GetValue(), 3500000U);
    EXPECT_EQ(spy->count(), 1);
    field->SetValue(3500000);  // the same text: no notice
    EXPECT_EQ(spy->count(), 1);
}

// The whole face of a tall field is the window colour, the button face while disabled.
TEST_F(FrequencyEditTest, FaceColourAboveAndBelowTheText) {
    // At 60 pixels the rows 6 from the top and from the bottom lie clear of the text, so the
    // samples hit the bare face.
    field->setFixedHeight(60);
    QCoreApplication::processEvents();
    const auto faceAt = [this](int y) {
        return field->grab().toImage().pixelColor(field->width() / 2, y).rgb();
    };
    const QRgb window = field->palette().color(QPalette::Active, QPalette::Base).rgb();
    const QRgb button = field->palette().color(QPalette::Active, QPalette::Button).rgb();
    // Were the two colours equal, the checks below could not tell an enabled field from a disabled
    // one.
    ASSERT_NE(window, button);
    EXPECT_EQ(faceAt(6), window);
    EXPECT_EQ(faceAt(field->height() - 6), window);
    field->setEnabled(false);
    EXPECT_EQ(faceAt(6), button);
    EXPECT_EQ(faceAt(field->height() - 6), button);
    // Saves the picture for viewing only when the variable names a folder; the result of the test
    // does not depend on it.
    if (const char* folder = std::getenv("KESTREL_TEST_GRABS")) {
        field->grab().save(QString::fromLocal8Bit(folder) + "/frequency-edit-disabled.png");
    }
}

}  // namespace
}  // namespace kestrel
