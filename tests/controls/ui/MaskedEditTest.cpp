/*
 * Exercises the masked line edit with a phone-number mask: input method commits, texts set by the
 * program, validation on leaving, and editing once the mask is gone. The fixture shows the field
 * above a plain line edit, which serves as the place to move the focus to. Refusals are counted by
 * a subclass, notices by a signal spy attached after the setup.
 */
#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "controls/ui/MyOXMaskedEdit.h"

namespace kestrel {
namespace {

class CCountingMaskedEdit : public CMyOXMaskedEdit {
  public:
    using CMyOXMaskedEdit::CMyOXMaskedEdit;
    int m_nRejected = 0;

  protected:
    void OnInputRejected() override { ++m_nRejected; }
};

class MaskedEditTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        field = new CCountingMaskedEdit(QString(), window.get());
        field->SetPromptChar(u'_');
        // The literals sit at 0, 4 and 5, the digit slots at 1 to 3 and 6 to 9. The caret
        // therefore starts at 1.
        field->SetMask(QStringLiteral("(###) ####"));
        other = new QLineEdit(window.get());
        layout->addWidget(field);
        layout->addWidget(other);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        field->setFocus();
        spy = std::make_unique<QSignalSpy>(field, &CMyOXMaskedEdit::Changed);
    }

    std::unique_ptr<QWidget> window;
    CCountingMaskedEdit* field = nullptr;
    QLineEdit* other = nullptr;
    std::unique_ptr<QSignalSpy> spy;
};

TEST_F(MaskedEditTest, InputMethodCommitsGoThroughTheMask) {
    EXPECT_EQ(field->text(), "(___) ____");
    EXPECT_EQ(field->cursorPosition(), 1);
    QInputMethodEvent commit;
    // The "x" is refused on its own and the commit goes on, so the three fives fill the first
    // group.
    commit.setCommitString(QStringLiteral("55x5"));
    QCoreApplication::sendEvent(field, &commit);
    EXPECT_EQ(field->text(), "(555) ____");
    EXPECT_EQ(field->m_nRejected, 1);
    EXPECT_EQ(spy->count(), 1);  // one commit, one notice

    QInputMethodEvent wide;
    // The character takes two UTF-16 units but counts as one refusal.
    wide.setCommitString(QString::fromUtf8("\xF0\x9F\x98\x80"));  // outside the 16-bit range
    QCoreApplication::sendEvent(field, &wide);
    EXPECT_EQ(field->text(), "(555) ____");
    EXPECT_EQ(field->m_nRejected, 2);
}

TEST_F(MaskedEditTest, TextSetByTheProgramKeepsTheLiterals) {
    field->setText("(123) 4567");
    EXPECT_EQ(field->GetInputText(), "1234567");
    // The text need not match the mask: the seven digits fill the slots in order, and the dash and
    // the trailing words are dropped.
    field->setText("987-6543 and more");
    EXPECT_EQ(field->text(), "(987) 6543");
    EXPECT_EQ(spy->count(), 2);
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "(987) 6543");
    field->SetPromptChar(u'*');
    field->setText("");
    EXPECT_EQ(field->text(), "(***) ****");
    EXPECT_TRUE(field->IsEmpty());
}

TEST_F(MaskedEditTest, AFailedValidationTakesTheFocusBack) {
    bool refuse = true;
    int asked = 0;
    // The handler answers by writing into the info it gets by reference, so it has to run during
    // the emit, as a direct connection does.
    QObject::connect(field, &CMyOXMaskedEdit::Validate, field, [&](MaskEditValidateInfo& info) {
        ++asked;
        info.bValid = !refuse;
        info.nCaretPos = 6;
    });
    // Moving the focus away asks the handler at once. Its "no" counts as a refusal, brings the
    // focus back and puts the caret at 6, the position the handler gave.
    other->setFocus();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->m_nRejected, 1);
    EXPECT_EQ(field->cursorPosition(), 6);
    refuse = false;
    other->setFocus();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(other->hasFocus());
}

TEST_F(MaskedEditTest, WithoutAMaskItEditsLikeAPlainField) {
    // No digits were entered, so removing the mask leaves an empty text without literals or
    // prompts.
    field->DeleteMask();
    EXPECT_EQ(field->text(), "");
    QTest::keyClicks(field, "ab1");
    EXPECT_EQ(field->text(), "ab1");
    EXPECT_EQ(field->GetInputText(), "ab1");
    EXPECT_EQ(spy->count(), 4);  // the mask's removal, then one per key
}

}  // namespace
}  // namespace kestrel
