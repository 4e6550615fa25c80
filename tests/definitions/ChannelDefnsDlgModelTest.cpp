/*
 * Checks the model behind the list of channel definitions, which edits a working copy of the
 * program's list. Open appends a file's definitions to that copy, SaveAs writes it to a chosen
 * path, and SaveAndExit writes the per-user file and only then replaces the program's list.
 * Dropping the model without saving must change nothing. The tests use real files in a shared
 * temporary user folder that the fixture empties before each test, and substitute file operations
 * that fail or stall where a disk problem is needed.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/FolderPaths.h"
#include "definitions/ChannelDefnsDlgModel.h"
#include "tests/definitions/FailingFileOps.h"
#include "tests/definitions/FileTestUtil.h"
#include "tests/definitions/GatedFileOps.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using testing::CFailingFileOps;
using testing::FailStep;
using testing::ReadWholeFile;
using testing::WriteWholeFile;
using Strings = std::vector<std::string>;

// The program's folders are worked out once, from the environment of their first use: every
// test of this program shares one temporary per-user folder.
const std::filesystem::path& UserFolder() {
    // Static, so that the temporary folder lasts as long as the program and outlives each single
    // test.
    static testing::CTempDir dataHome;
    // The initializer runs once, on the first call, and sets the variable before asking for the
    // folder paths; in the other order the paths would come from the real environment.
    static const std::filesystem::path folder = [] {
        ::setenv("XDG_DATA_HOME", dataHome.Path().c_str(), 1);
        // The current folder is put back afterwards, so the tests go on in the folder they started
        // in whatever the call does to it.
        const std::filesystem::path start = std::filesystem::current_path();
        EXPECT_TRUE(GetFolderPaths().CreateUserFolder());
        std::filesystem::current_path(start);
        return dataHome.Path() / "Vantreco";
    }();
    return folder;
}

CChannelDefn Defn(const std::string& title, int channels) {
    CChannelDefn defn;
    defn.m_strTitle = title;
    for (int i = 0; i < channels; ++i) {
        CDefnChannel channel;
        channel.m_bEnable = true;
        // Frequencies count up from 7000000 so that the channels of one definition differ and a
        // mixed-up order would show in comparisons.
        channel.m_nFrequency = 7000000 + static_cast<std::uint32_t>(i);
        defn.AddChannel(channel);
    }
    return defn;
}

CChannelDefns List(const Strings& titles) {
    CChannelDefns list;
    for (const std::string& title : titles) {
        list.Add(Defn(title, 3));
    }
    return list;
}

Strings Titles(const CChannelDefnsDlgModel& model) {
    Strings titles;
    for (std::size_t i = 0; i < model.RowCount(); ++i) {
        titles.push_back(model.RowTitle(i));
    }
    return titles;
}

// Gives each test an empty per-user folder and the path of the definitions file in it. The
// folder's path is the same for all tests, so files left by one would otherwise be seen by the
// next.
class DefnsListModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::remove_all(UserFolder());
        std::filesystem::create_directories(UserFolder());
        ownFile = UserFolder() / CChannelDefns::kFileName;
        // A failed assertion here skips the test body, so no test can write over a definitions
        // file outside the temporary folder.
        ASSERT_EQ(CChannelDefnsDlgModel::OwnFilePath(), ownFile.string());
    }

    std::filesystem::path ownFile;
};

TEST_F(DefnsListModelTest, EnableRules) {
    struct Case {
        Strings titles;
        int selected;
        bool one, up, down, saveAs;
    };
    // Copy, edit and delete share one rule, a valid selection. Save As needs only a list that is
    // not empty. Row 5 in a list of one counts as no selection.
    const Case cases[] = {
        {{}, -1, false, false, false, false},         {{"a"}, -1, false, false, false, true},
        {{"a"}, 0, true, false, false, true},         {{"a", "b"}, 0, true, false, true, true},
        {{"a", "b", "c"}, 1, true, true, true, true}, {{"a", "b"}, 1, true, true, false, true},
        {{"a"}, 5, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.titles) + " " + std::to_string(c.selected));
        CChannelDefnsDlgModel model(List(c.titles));
        model.SelectRow(c.selected);
        EXPECT_EQ(model.CanCopy(), c.one);
        EXPECT_EQ(model.CanEdit(), c.one);
        EXPECT_EQ(model.CanDelete(), c.one);
        EXPECT_EQ(model.CanMoveUp(), c.up);
        EXPECT_EQ(model.CanMoveDown(), c.down);
        EXPECT_EQ(model.CanSaveAs(), c.saveAs);
    }
}

TEST_F(DefnsListModelTest, CommandsOnTheWorkingList) {
    const CChannelDefns program = List({"Net", "Air", "Marine"});
    CChannelDefnsDlgModel model(program);

    model.SelectRow(0);
    // The copy goes to the end of the list, not below its source, and becomes the selected row.
    ASSERT_TRUE(model.Copy());
    EXPECT_EQ(Titles(model), (Strings{"Net", "Air", "Marine", "Net (copy)"}));
    EXPECT_EQ(model.SelectedRow(), 3);
    EXPECT_EQ(model.Selected()->GetChannelCount(), 3U);

    // Editing works on a separate copy of the selected definition; nothing changes in the list
    // until ReplaceSelected puts it back into the same row.
    CChannelDefn edited = *model.Selected();
    edited.m_strTitle = "Net 2";
    model.ReplaceSelected(edited);
    EXPECT_EQ(model.SelectedRow(), 3);
    model.MoveUp();
    EXPECT_EQ(Titles(model), (Strings{"Net", "Air", "Net 2", "Marine"}));
    EXPECT_EQ(model.SelectedRow(), 2);
    model.MoveDown();
    model.MoveDown();  // already last
    EXPECT_EQ(Titles(model), (Strings{"Net", "Air", "Marine", "Net 2"}));

    model.SelectRow(1);
    // Deleting clears the selection, so a second Delete cannot remove the neighbour that moved up
    // into the row.
    model.Delete();
    EXPECT_EQ(Titles(model), (Strings{"Net", "Marine", "Net 2"}));
    EXPECT_EQ(model.SelectedRow(), -1);

    // NewDefinition only makes a definition to start from. It joins the list through Add, which
    // appends it.
    const CChannelDefn fresh = CChannelDefnsDlgModel::NewDefinition();
    EXPECT_EQ(fresh.m_strTitle, "<Definition Title>");
    EXPECT_EQ(fresh.GetChannelCount(), 0U);
    EXPECT_FALSE(fresh.m_bEnableCenter);
    model.Add(Defn("Added", 100));
    EXPECT_EQ(Titles(model), (Strings{"Net", "Marine", "Net 2", "Added"}));

    EXPECT_TRUE(program == List({"Net", "Air", "Marine"}));  // the program's list is untouched
}

TEST_F(DefnsListModelTest, OpenAppendsTheFilesDefinitions) {
    ASSERT_TRUE(List({"Net", "Air"}).SaveFile(ownFile.string()).Ok());
    CChannelDefns program;
    ASSERT_TRUE(program.Load().Ok());
    CChannelDefnsDlgModel model(program);
    // A row is selected first so that the later check proves that Open clears the selection.
    model.SelectRow(1);
    const CDefnsFileResult opened = model.Open(CChannelDefnsDlgModel::OwnFilePath());
    ASSERT_TRUE(opened.Ok()) << opened.strError;
    // Definitions with equal titles are neither merged nor replaced, so two in the list and two in
    // the file make four.
    EXPECT_EQ(Titles(model), (Strings{"Net", "Air", "Net", "Air"}));  // the per-user file doubles
    EXPECT_EQ(model.SelectedRow(), -1);
    EXPECT_EQ(model.WorkingList().GetAt(3)->GetChannelCount(), 3U);
}

TEST_F(DefnsListModelTest, OpenOfAFileThatCannotBeReadAppendsNothing) {
    const std::filesystem::path foreign = UserFolder() / "foreign.xml";
    // Well-formed XML with a foreign root, so the refusal comes from the root element's name and
    // not from the parser.
    WriteWholeFile(foreign, "<Other><Defn Title='x'/></Other>");
    const std::filesystem::path unreadable = UserFolder() / "folder.xml";
    std::filesystem::create_directory(unreadable);
    struct Case {
        std::filesystem::path path;
        const char* says;
    };
    const Case cases[] = {
        {UserFolder() / "missing.xml", "does not exist"},
        {foreign, "the root element is \"Other\""},
        {unreadable, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CChannelDefnsDlgModel model(List({"Net"}));
        const CDefnsFileResult result = model.Open(c.path.string());
        EXPECT_FALSE(result.Ok());
        EXPECT_NE(result.strError.find(c.path.string()), std::string::npos) << result.strError;
        EXPECT_NE(result.strError.find(c.says), std::string::npos) << result.strError;
        // Only saving over an unreadable file makes a copy aside; Open just reads, so its message
        // must not mention one.
        EXPECT_EQ(result.strError.find("copied aside"), std::string::npos) << result.strError;
        EXPECT_EQ(Titles(model), Strings{"Net"});
    }
}

TEST_F(DefnsListModelTest, SaveAsWritesTheWholeList) {
    CChannelDefnsDlgModel model(List({"Net", "Air"}));
    // With row 0 selected, the file must still receive both definitions.
    model.SelectRow(0);
    const std::string chosen =
        CChannelDefnsDlgModel::WithXmlExtension((UserFolder() / "mine").string());
    EXPECT_EQ(chosen, (UserFolder() / "mine.xml").string());
    ASSERT_TRUE(model.SaveAs(chosen).Ok());
    CChannelDefns read;
    ASSERT_TRUE(read.LoadFile(chosen).Ok());
    EXPECT_TRUE(read == model.WorkingList());
    // Save As to another path must not create the per-user file as a side effect.
    EXPECT_FALSE(std::filesystem::exists(ownFile));

    // A failed write says why and leaves the old file as it was.
    const std::string before = ReadWholeFile(chosen);
    CChannelDefnsDlgModel other(List({"Other"}));
    // Simulates a full disk: writing fails with ENOSPC, whose system text has to reach the user's
    // message.
    CFailingFileOps full(FailStep::kWrite, ENOSPC);
    const CDefnsFileResult failed = other.SaveAs(chosen, full);
    EXPECT_FALSE(failed.Ok());
    EXPECT_NE(failed.strError.find("No space left on device"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(chosen), before);
}

TEST_F(DefnsListModelTest, XmlExtensionOnlyForANameWithoutOne) {
    EXPECT_EQ(CChannelDefnsDlgModel::WithXmlExtension("/a/b"), "/a/b.xml");
    EXPECT_EQ(CChannelDefnsDlgModel::WithXmlExtension("/a/b.XML"), "/a/b.XML");
    EXPECT_EQ(CChannelDefnsDlgModel::WithXmlExtension("/a/b.bak"), "/a/b.bak");
    // Only the last part of the path counts: the dot in the folder "a.d" is no extension. An
    // existing extension is kept, whatever it is and in whatever letter case.
    EXPECT_EQ(CChannelDefnsDlgModel::WithXmlExtension("/a.d/b"), "/a.d/b.xml");
}

TEST_F(DefnsListModelTest, SaveAndExitReplacesTheProgramListOnlyWhenWritten) {
    CChannelDefns program = List({"Net"});
    ASSERT_TRUE(program.Save().Ok());
    const std::string before = ReadWholeFile(ownFile);

    CChannelDefnsDlgModel model(program);
    model.Add(Defn("Added", 100));

    // A writer with nothing queued, so only the save itself decides the outcome here.
    CDefnsWriter noPendingSaves(ownFile.string());
    // The failure comes at the rename, the step that would put the new file in place. The old file
    // and the program's list must then both stay, or memory and disk would disagree.
    CFailingFileOps failing(FailStep::kRename, EACCES);
    const CDefnsFileResult failed = model.SaveAndExit(program, noPendingSaves, failing);
    EXPECT_FALSE(failed.Ok());
    EXPECT_FALSE(failed.strError.empty());
    EXPECT_TRUE(program == List({"Net"}));
    EXPECT_EQ(ReadWholeFile(ownFile), before);

    // The same model saves again after the failure, so a failed attempt must leave the working
    // list intact for another try.
    ASSERT_TRUE(model.SaveAndExit(program, noPendingSaves).Ok());
    EXPECT_TRUE(program == model.WorkingList());
    CChannelDefns read;
    ASSERT_TRUE(read.Load().Ok());
    EXPECT_TRUE(read == model.WorkingList());
    EXPECT_EQ(read.GetAt(1)->GetChannelCount(), 100U);
}

TEST_F(DefnsListModelTest, SaveAndExitIsWrittenAfterTheListsTheWriterHolds) {
    CChannelDefns program = List({"Net"});
    ASSERT_TRUE(program.Save().Ok());
    // Declared before the writer that uses it, and therefore destroyed after it.
    testing::CGatedFileOps slowDisk;
    CDefnsWriter writer(ownFile.string(), slowDisk);
    // The gate is shut before the first write, so "Grid 1" is held in the middle of being written.
    slowDisk.ShutGate();
    writer.Write(List({"Grid 1"}), nullptr);
    // Without this wait, "Grid 2" could be queued before the writer had begun on "Grid 1", and the
    // test would not cover both a running and a waiting write.
    slowDisk.WaitArrivals(1);                 // being written
    writer.Write(List({"Grid 2"}), nullptr);  // waiting

    CChannelDefnsDlgModel model(program);
    model.Add(Defn("Dialog", 3));
    // The gate must be opened from another thread, started before the save, because SaveAndExit
    // may block this one until the held write is done. The delay gives the save time to begin
    // while the disk is still stalled.
    std::thread disk([&slowDisk] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        slowDisk.OpenGate();
    });
    const CDefnsFileResult saved = model.SaveAndExit(program, writer);
    // Joined before the assertion below: a fatal failure returns from the test, and destroying a
    // thread that is still joinable ends the program.
    disk.join();
    ASSERT_TRUE(saved.Ok());
    ASSERT_TRUE(writer.WaitIdle());
    // The file is read back only after two renames have gone through the slow disk, so the check
    // sees the final state.
    slowDisk.WaitRenames(2);
    CChannelDefns read;
    ASSERT_TRUE(read.Load().Ok());
    // If an older list had landed last, the first title would read "Grid 1" or "Grid 2", which is
    // why it is printed.
    EXPECT_TRUE(read == model.WorkingList()) << read.GetAt(0)->m_strTitle;
}

TEST_F(DefnsListModelTest, CancelLeavesListAndFileUntouched) {
    CChannelDefns program = List({"Net", "Air"});
    ASSERT_TRUE(program.Save().Ok());
    const std::string before = ReadWholeFile(ownFile);
    {
        // The inner scope destroys the model before the checks, so they also cover its destructor:
        // closing without saving must write nothing.
        CChannelDefnsDlgModel model(program);
        model.SelectRow(0);
        model.Delete();
        model.Add(Defn("x", 1));
    }  // closed without Save and Exit
    EXPECT_TRUE(program == List({"Net", "Air"}));
    EXPECT_EQ(ReadWholeFile(ownFile), before);
}

}  // namespace
}  // namespace kestrel
