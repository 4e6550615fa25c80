/*
 * Checks that replacing a file either puts the whole new text in place or leaves the old file as
 * it was. Plain success runs on the real file system; short writes, an interrupted write and a
 * failure at each step come from a CFailingFileOps handed to the writer. Every test works in a
 * temporary folder, so listing that folder shows whether a temporary file was left behind.
 */
#include "core/FileWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/definitions/FailingFileOps.h"
#include "tests/definitions/FileTestUtil.h"
#include "tests/definitions/LogCapture.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using testing::CFailingFileOps;
using testing::CTempDir;
using testing::FailStep;
using testing::FolderNames;
using testing::ReadWholeFile;
using testing::WriteWholeFile;
using Strings = std::vector<std::string>;

TEST(FileWriter, CreatesAndReplacesWithoutLeavingTemporaryFiles) {
    CTempDir dir;
    const std::string path = (dir / "sets.xml").string();
    CFileWriter writer;

    ASSERT_TRUE(writer.Replace(path, "first").bOk);
    EXPECT_EQ(ReadWholeFile(path), "first");

    // Sets a mode before the second write, so that there are permissions to carry over.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const CWriteResult result = writer.Replace(path, std::string(100000, 'x'));
    ASSERT_TRUE(result.bOk) << result.strError;
    EXPECT_EQ(ReadWholeFile(path), std::string(100000, 'x'));
    EXPECT_EQ(FolderNames(dir.Path()), Strings{"sets.xml"});

    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits, which st_mode holds too.
    EXPECT_EQ(info.st_mode & 07777, 0640U);  // the replaced file's permissions stay
}

TEST(FileWriter, ShortAndInterruptedWritesStillWriteEverything) {
    CTempDir dir;
    const std::string path = (dir / "sets.xml").string();
    CFailingFileOps ops(FailStep::kNone, 0);
    // 1000 bytes at 7 a call take 142 full writes and one of 6, after the first call has failed
    // with EINTR and been repeated.
    ops.SetWriteChunk(7);
    ops.SetInterruptFirstWrite();
    const std::string text(1000, 'a');
    ASSERT_TRUE(CFileWriter(ops).Replace(path, text).bOk);
    EXPECT_EQ(ReadWholeFile(path), text);
}

TEST(FileWriter, EveryFailingStepKeepsTheOldFileAndReportsTheReason) {
    struct Case {
        FailStep step;
        int error;
        const char* expected;
    };
    const Case cases[] = {
        {FailStep::kOpen, EACCES, "failed while creating a temporary file: Permission denied"},
        {FailStep::kWrite, ENOSPC, "failed while writing: No space left on device"},
        {FailStep::kSync, EIO, "failed while flushing it to the disk: Input/output error"},
        {FailStep::kClose, EDQUOT, "failed while closing it: Disk quota exceeded"},
        {FailStep::kRename, EXDEV, "failed while putting it in place: Invalid cross-device link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        CTempDir dir;
        const std::string path = (dir / "sets.xml").string();
        WriteWholeFile(path, "the user's sets");
        // Made anew for each case, so exactly one logged line is expected.
        testing::CLogCapture log;

        CFailingFileOps ops(c.step, c.error);
        ops.SetWriteChunk(100);  // part of the text reaches the disk first
        // In the write case two calls put down 200 of the 5000 bytes and the third fails, so a
        // partly written temporary file has to be cleaned away.
        ops.SetWritesBeforeFailure(2);
        const CWriteResult result = CFileWriter(ops).Replace(path, std::string(5000, 'n'));

        EXPECT_FALSE(result.bOk);
        EXPECT_EQ(result.strError, "Saving \"" + path + "\" " + c.expected);
        EXPECT_EQ(log.Texts("FileWriter"), Strings{result.strError});
        EXPECT_EQ(ReadWholeFile(path), "the user's sets");
        EXPECT_EQ(FolderNames(dir.Path()), Strings{"sets.xml"});
    }
}

TEST(FileWriter, MissingFolderIsReported) {
    CTempDir dir;
    const std::string path = (dir / "no such folder" / "sets.xml").string();
    // The parent folder is not created: opening the temporary file fails with ENOENT, and that is
    // the reason reported.
    const CWriteResult result = CFileWriter().Replace(path, "x");
    EXPECT_FALSE(result.bOk);
    EXPECT_EQ(result.strError, "Saving \"" + path +
                                   "\" failed while creating a temporary file: No such file or "
                                   "directory");
}

}  // namespace
}  // namespace kestrel
