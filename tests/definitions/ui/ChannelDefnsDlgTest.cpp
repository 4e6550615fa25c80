/*
 * Drives the dialog that lists the channel sets, with a scripted host in place of the editor, the
 * file choosers and the error box. SetUp saves a list of three sets to the program's own file and
 * the dialog is opened on that same list, so tests can compare dialog, list and file. Changes stay
 * in the dialog until its Save succeeds; then the program's list and own file take them over. Some
 * commands are posted, and their effect shows after sendPostedEvents. The last test checks the
 * real host's error box without the dialog.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "controls/ui/MyListCtrl.h"
#include "definitions/ChannelDefns.h"
#include "definitions/ChannelDefnsDlgModel.h"
#include "definitions/ui/ChannelDefnDlg.h"
#include "definitions/ui/ChannelDefnsDlg.h"
#include "tests/definitions/ui/DefnDialogTestSupport.h"

namespace kestrel {
// Named apart: the test program's files are compiled together, and the channel dialog's test
// names its buttons alike.
namespace sets_dialog_test {
namespace {

using testing::CScriptedHost;

// Positions in dialog->Commands(), so the order here must match the order there.
enum Command { kSave, kAdd, kCopy, kDelete, kEdit, kUp, kDown, kOpen, kSaveAs };

// Each set gets one enabled channel at 7 MHz. Equal titles therefore give equal lists, which lets
// a test check a whole list with == against a new one.
CChannelDefns List(const QStringList& titles) {
    CChannelDefns list;
    for (const QString& title : titles) {
        CChannelDefn defn;
        defn.m_strTitle = title.toStdString();
        CDefnChannel channel;
        channel.m_bEnable = true;
        channel.m_nFrequency = 7000000;
        defn.AddChannel(channel);
        list.Add(defn);
    }
    return list;
}

QStringList Titles(const CMyListCtrl& list) {
    QStringList titles;
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        titles << list.topLevelItem(row)->text(0);
    }
    return titles;
}

class DefnsListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ownFile = CChannelDefnsDlgModel::OwnFilePath();
        // remove_all also clears the directory that a test puts in the file's place, and does not
        // fail when nothing is there.
        std::filesystem::remove_all(ownFile);
        program = List({"Net", "Air", "Marine"});
        ASSERT_TRUE(program.Save().Ok());
    }
    void TearDown() override { std::filesystem::remove_all(ownFile); }

    void Open() {
        dialog = std::make_unique<CChannelDefnsDlg>(nullptr, program, writer, host);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    QAction* Command(int index) const {
        return dialog->Commands().at(static_cast<std::size_t>(index));
    }
    void Select(int row) const {
        dialog->List()->setCurrentItem(dialog->List()->topLevelItem(row));
    }

    std::string ownFile;
    CChannelDefns program;
    // Built before SetUp fills ownFile, so it asks for the path itself.
    CDefnsWriter writer{CChannelDefnsDlgModel::OwnFilePath()};
    CScriptedHost host;
    // Last member, so destroyed before the list, the writer and the host it was given.
    std::unique_ptr<CChannelDefnsDlg> dialog;
};

TEST_F(DefnsListTest, OpensWithTheProgramsListAndNothingSelected) {
    Open();
    EXPECT_EQ(dialog->windowTitle(), "Channel Definitions");
    EXPECT_EQ(dialog->minimumSize(), QSize(380, 250));
    EXPECT_FALSE(dialog->isSizeGripEnabled());
    EXPECT_EQ(Titles(*dialog->List()), (QStringList{"Net", "Air", "Marine"}));
    EXPECT_EQ(dialog->List()->GetFirstSelected(), -1);
    testing::SaveGrab(*dialog, "channel-definitions-list");
}

TEST_F(DefnsListTest, ToolbarStates) {
    Open();
    struct Case {
        int row;
        bool one, up, down;
    };
    // Row -1 stands for no selection. A set must be selected for Copy, Delete and Edit; the first
    // cannot go up and the last, row 2, cannot go down.
    const Case cases[] = {{-1, false, false, false},
                          {0, true, false, true},
                          {1, true, true, true},
                          {2, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        dialog->List()->DeselectAll();
        if (c.row >= 0) {
            Select(c.row);
        }
        for (const int always : {kSave, kAdd, kOpen, kSaveAs}) {
            EXPECT_TRUE(Command(always)->isEnabled());
        }
        for (const int one : {kCopy, kDelete, kEdit}) {
            EXPECT_EQ(Command(one)->isEnabled(), c.one);
        }
        EXPECT_EQ(Command(kUp)->isEnabled(), c.up);
        EXPECT_EQ(Command(kDown)->isEnabled(), c.down);
    }
    // The next set moves into row 0 after each delete, so three rounds empty the list and leave
    // Save As with nothing to write.
    for (int i = 0; i < 3; ++i) {
        Select(0);
        Command(kDelete)->trigger();
    }
    EXPECT_EQ(dialog->List()->topLevelItemCount(), 0);
    EXPECT_FALSE(Command(kSaveAs)->isEnabled());
}

TEST_F(DefnsListTest, EditAddAndReorder) {
    Open();
    host.edit = [](QWidget*, CChannelDefn& defn) {
        defn.m_strTitle += " edited";
        return true;
    };
    Select(1);
    Command(kEdit)->trigger();
    EXPECT_EQ(Titles(*dialog->List()), (QStringList{"Net", "Air edited", "Marine"}));
    EXPECT_EQ(dialog->List()->GetFirstSelected(), 1);
    // The selection goes with the moved set: row 1, then 0, then 1 again.
    Command(kUp)->trigger();
    EXPECT_EQ(Titles(*dialog->List()), (QStringList{"Air edited", "Net", "Marine"}));
    EXPECT_EQ(dialog->List()->GetFirstSelected(), 0);
    Command(kDown)->trigger();
    EXPECT_EQ(dialog->List()->GetFirstSelected(), 1);
    Command(kAdd)->trigger();
    EXPECT_EQ(Titles(*dialog->List()).last(), "<Definition Title> edited");

    host.edit = [](QWidget*, CChannelDefn&) { return false; };
    Select(0);
    emit dialog->List()->itemDoubleClicked(dialog->List()->topLevelItem(0), 0);
    QCoreApplication::sendPostedEvents();
    // Edit, Add and the double click make three, the cancelled one included.
    EXPECT_EQ(host.nEdits, 3);
    // The dialog worked on a copy, so the program's list has none of these changes.
    EXPECT_TRUE(program == List({"Net", "Air", "Marine"}));
}

TEST_F(DefnsListTest, CopyOpensTheEditorOnTheCopy) {
    Open();
    std::string edited;
    host.edit = [&edited](QWidget*, CChannelDefn& defn) {
        edited = defn.m_strTitle;
        return false;  // cancelled: the copy stays
    };
    Select(0);
    Command(kCopy)->trigger();
    EXPECT_EQ(host.nEdits, 0);  // the editor opens once the posted command is processed
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(edited, "Net (copy)");
    EXPECT_EQ(Titles(*dialog->List()).last(), "Net (copy)");
    // The copy is put at the end, row 3 of four, and not beside its original.
    EXPECT_EQ(dialog->List()->GetFirstSelected(), 3);
}

// The real nested editor: Copy opens it, the user renames the copy and saves.
TEST_F(DefnsListTest, CopyDrivesTheRealEditor) {
    Open();
    host.edit = [](QWidget* parent, CChannelDefn& defn) {
        // Queued before the editor opens, because EditDefinition does not return until the editor
        // closes. The timer fires in the editor's own event loop, where the editor is the active
        // modal widget.
        QTimer::singleShot(0, [] {
            auto* editor = qobject_cast<CChannelDefnDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(editor, nullptr);
            editor->TitleEdit()->selectAll();
            QTest::keyClicks(editor->TitleEdit(), "Renamed");
            QTest::keyClick(editor->TitleEdit(), Qt::Key_Return);
        });
        return GetDefnDialogHost().EditDefinition(parent, defn);
    };
    Select(1);
    Command(kCopy)->trigger();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Titles(*dialog->List()), (QStringList{"Net", "Air", "Marine", "Renamed"}));
    // List() gave the set one channel; saving in the editor brings it up to the editor's 100 rows.
    EXPECT_EQ(dialog->Model().WorkingList().GetAt(3)->GetChannelCount(), 100U);
}

TEST_F(DefnsListTest, OpenAppendsAndSaveWritesTheWholeList) {
    Open();
    host.strOpenPath = QString::fromStdString(ownFile);
    // The file holds the same three titles. They are appended as they are, without replacing or
    // merging, which gives 3 + 3 = 6 rows.
    Command(kOpen)->trigger();
    EXPECT_EQ(host.strChooserTitle, "Load channel definitions...");
    EXPECT_EQ(host.strChooserFilter, "XML files (*.XML)|*.XML||");
    EXPECT_EQ(host.strChooserStart, QString::fromStdString(ownFile));
    EXPECT_EQ(Titles(*dialog->List()),
              (QStringList{"Net", "Air", "Marine", "Net", "Air", "Marine"}));

    // Chosen without an extension: Save As adds ".xml", as the file read back shows.
    const std::filesystem::path chosen = std::filesystem::path(ownFile).parent_path() / "saved";
    host.strSavePath = QString::fromStdString(chosen.string());
    Select(0);
    Command(kSaveAs)->trigger();
    EXPECT_EQ(host.strChooserTitle, "Save channel definitions...");
    CChannelDefns read;
    ASSERT_TRUE(read.LoadFile(chosen.string() + ".xml").Ok());
    // Row 0 alone is selected, yet the whole list is written.
    EXPECT_EQ(read.GetCount(), 6U);
    EXPECT_TRUE(host.errors.isEmpty());
    // TearDown removes only ownFile, so the second file is deleted here.
    std::filesystem::remove(chosen.string() + ".xml");

    Select(4);
    host.strOpenPath = QString::fromStdString(chosen.string() + ".gone");
    Command(kOpen)->trigger();
    EXPECT_EQ(host.errorCaptions, QStringList{"Channel Definitions"});
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_TRUE(host.errors[0].contains("does not exist")) << host.errors[0].toStdString();
    EXPECT_EQ(dialog->List()->topLevelItemCount(), 6);
    // Nothing was read, so the list is not filled again and the selected row stays.
    EXPECT_EQ(dialog->List()->indexOfTopLevelItem(dialog->List()->currentItem()), 4);
    EXPECT_TRUE(Command(kEdit)->isEnabled());
}

TEST_F(DefnsListTest, SaveAndExitThatFailsKeepsTheDialogAndTheList) {
    Open();
    Select(0);
    Command(kDelete)->trigger();
    std::filesystem::remove(ownFile);
    std::filesystem::create_directory(ownFile);  // nothing can be written there
    QTest::keyClick(dialog->List(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_TRUE(host.errors[0].contains("Is a directory")) << host.errors[0].toStdString();
    // The program's list changes only with a save that worked, so it still has all three sets.
    EXPECT_TRUE(program == List({"Net", "Air", "Marine"}));

    std::filesystem::remove(ownFile);
    // The dialog kept the deletion, so once the path is free a second save goes through with Air
    // and Marine.
    Command(kSave)->trigger();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(program == List({"Air", "Marine"}));
    CChannelDefns read;
    ASSERT_TRUE(read.Load().Ok());
    EXPECT_TRUE(read == program);
}

TEST_F(DefnsListTest, EscLeavesListAndFileUntouched) {
    const std::string before = testing::ReadBytes(ownFile);
    Open();
    Select(0);
    Command(kDelete)->trigger();
    Command(kAdd)->trigger();
    QTest::keyClick(dialog->List(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(program == List({"Net", "Air", "Marine"}));
    // Compares bytes, not lists, so even the same sets written in another form would show.
    EXPECT_EQ(testing::ReadBytes(ownFile), before);
}

TEST_F(DefnsListTest, PlacementIsRestored) {
    Open();
    dialog->resize(500, 420);
    dialog->reject();
    Open();
    EXPECT_EQ(dialog->size(), QSize(500, 420));
    // The smallest size is put back, since closing stores it for later dialogs.
    dialog->resize(380, 250);
    dialog->reject();
}

// The real host's error box shows file names and the system's words as they are, never as
// markup: a file named "<b>net</b>.xml" reads as that name.
TEST(DefnDialogHostTest, ErrorBoxesArePlainText) {
    QString text;
    // Stays false when no message box is found, so the test then fails instead of passing unseen.
    bool plain = false;
    // ShowError blocks until the box is closed, so the check is queued first and runs in the box's
    // event loop. It copies what it needs before accept() lets ShowError return.
    QTimer::singleShot(0, [&text, &plain] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            plain = box->textFormat() == Qt::PlainText;
            box->accept();
        }
    });
    GetDefnDialogHost().ShowError(nullptr, "Channel Definitions",
                                  "The channel definitions file \"<b>net</b>.xml\" does not exist");
    EXPECT_EQ(text, "The channel definitions file \"<b>net</b>.xml\" does not exist");
    EXPECT_TRUE(plain);
}

}  // namespace
}  // namespace sets_dialog_test
}  // namespace kestrel
