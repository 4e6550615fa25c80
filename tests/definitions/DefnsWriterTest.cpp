// The definitions file's writer thread on real files: the order of the lists, the dropping of
// lists that a newer one replaced while they waited, failures, and closing.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "definitions/DefnsWriter.h"
#include "tests/definitions/FailingFileOps.h"
#include "tests/definitions/FileTestUtil.h"
#include "tests/definitions/GatedFileOps.h"
#include "tests/definitions/LogCapture.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using namespace std::chrono_literals;
using testing::CGatedFileOps;

// A list of one set titled by its version, with 100 channels so each write takes a while.
CChannelDefns Version(int version) {
    CChannelDefn set;
    set.m_strTitle = "v" + std::to_string(version);
    for (int i = 0; i < 100; ++i) {
        CDefnChannel channel;
        channel.m_nFrequency = 7000000 + static_cast<std::uint32_t>(i);
        set.AddChannel(channel);
    }
    CChannelDefns list;
    list.Add(set);
    return list;
}

// The versions whose outcome came back, in the order they came.
class CWritten {
  public:
    // The callback keeps this object's address, so the object must outlive the writer that calls
    // it. It may run on the writer's thread while the test reads, hence the lock around both
    // lists. They grow together: entry i of one belongs to entry i of the other.
    CDefnsWriter::Done For(int version) {
        return [this, version](const CDefnsFileResult& result) {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_versions.push_back(version);
            m_results.push_back(result);
        };
    }
    std::vector<int> Versions() {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_versions;
    }
    std::vector<CDefnsFileResult> Results() {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_results;
    }

  private:
    std::mutex m_lock;
    std::vector<int> m_versions;
    std::vector<CDefnsFileResult> m_results;
};

class DefnsWriterTest : public ::testing::Test {
  protected:
    // The title of the one set in the file.
    std::string TitleInFile() const {
        CChannelDefns file;
        if (!file.LoadFile(m_path).Ok() || file.GetCount() != 1) {
            return "(unreadable)";
        }
        return file.GetAt(0)->m_strTitle;
    }

    testing::CTempDir m_dir;
    std::string m_path = (m_dir / "KestrelChannelDefns.xml").string();
    // Outlives the writers, which are locals of the test bodies: those are destroyed before the
    // fixture's members.
    CWritten m_written;
};

// Versions 2 to 4 arrive while version 1 is held at the gate, so each takes the waiting place of
// the one before. Outcomes come back for 1 and 4 alone; the replaced lists report nothing.
TEST_F(DefnsWriterTest, ListsThatWaitedAreReplacedByTheNewest) {
    // Declared before the writer and so destroyed after it, since the writer's file calls go
    // through it.
    CGatedFileOps ops;
    CDefnsWriter writer(m_path, ops);
    ops.ShutGate();
    writer.Write(Version(1), m_written.For(1));
    // Without this wait version 2 could replace version 1 before its write began, and the outcomes
    // would not start with 1.
    ops.WaitArrivals(1);  // version 1 is being written
    for (int version = 2; version <= 4; ++version) {
        writer.Write(Version(version), m_written.For(version));
    }
    EXPECT_FALSE(writer.WaitIdle(20ms));
    ops.OpenGate();
    ASSERT_TRUE(writer.WaitIdle());
    EXPECT_EQ(m_written.Versions(), (std::vector<int>{1, 4}));
    EXPECT_EQ(TitleInFile(), "v4");
    EXPECT_EQ(testing::FolderNames(m_dir.Path()),
              std::vector<std::string>{"KestrelChannelDefns.xml"});
}

// With no gate, how many of the 300 lists get written depends on timing. The checks therefore ask
// only that the versions rise and that the last one is 300.
TEST_F(DefnsWriterTest, ManyQuickListsEndWithTheNewestAndNeverGoBack) {
    CDefnsWriter writer(m_path);
    constexpr int kLists = 300;
    for (int version = 1; version <= kLists; ++version) {
        writer.Write(Version(version), m_written.For(version));
        // The first write may still be under way at version 50, so a missing file is not a failure
        // here.
        if (version % 50 == 0 && std::filesystem::exists(m_path)) {
            EXPECT_NE(TitleInFile(), "(unreadable)") << "the file is always whole";
        }
    }
    ASSERT_TRUE(writer.WaitIdle());
    const std::vector<int> versions = m_written.Versions();
    ASSERT_FALSE(versions.empty());
    for (std::size_t i = 1; i < versions.size(); ++i) {
        EXPECT_LT(versions[i - 1], versions[i]) << "an older list was written after a newer one";
    }
    EXPECT_EQ(versions.back(), kLists);
    EXPECT_EQ(TitleInFile(), "v" + std::to_string(kLists));
}

TEST_F(DefnsWriterTest, AFailureComesBackWithItsText) {
    // The rename is the step that puts the file in place, so the text has been written by then,
    // yet nothing may appear under the final name.
    testing::CFailingFileOps failing(testing::FailStep::kRename, EIO);
    CDefnsWriter writer(m_path, failing);
    writer.Write(Version(1), m_written.For(1));
    ASSERT_TRUE(writer.WaitIdle());
    const std::vector<CDefnsFileResult> results = m_written.Results();
    ASSERT_EQ(results.size(), 1U);
    EXPECT_FALSE(results[0].Ok());
    EXPECT_NE(results[0].strError.find("Input/output error"), std::string::npos)
        << results[0].strError;
    EXPECT_FALSE(std::filesystem::exists(m_path));
}

TEST_F(DefnsWriterTest, CloseWaitsForTheLastList) {
    CGatedFileOps ops;
    CDefnsWriter writer(m_path, ops);
    ops.ShutGate();
    writer.Write(Version(1), m_written.For(1));
    ops.WaitArrivals(1);
    writer.Write(Version(2), m_written.For(2));
    // Close blocks this thread, so another one has to open the gate. It sleeps 100 ms first, which
    // gives Close time to start with version 1 stalled and version 2 waiting.
    std::thread opener([&ops] {
        std::this_thread::sleep_for(100ms);
        ops.OpenGate();
    });
    EXPECT_TRUE(writer.Close(5000ms));
    // A std::thread destroyed while joinable ends the program.
    opener.join();
    EXPECT_EQ(m_written.Versions(), (std::vector<int>{1, 2}));
    EXPECT_EQ(TitleInFile(), "v2");

    // Nothing is taken once closed, and that is logged.
    testing::CLogCapture log;
    writer.Write(Version(3), m_written.For(3));
    EXPECT_EQ(TitleInFile(), "v2");
    EXPECT_EQ(
        log.Texts("ChannelDefns"),
        std::vector<std::string>{"The channel definitions were not saved: the program is closing"});
}

TEST_F(DefnsWriterTest, CloseGivesUpAfterItsBoundAndSaysSo) {
    // The thread left behind outlives the test: so does what it writes through.
    static CGatedFileOps ops;
    ops.ShutGate();
    testing::CLogCapture log;
    {
        CDefnsWriter writer(m_path, ops);
        writer.Write(Version(1), m_written.For(1));
        ops.WaitArrivals(1);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(writer.Close(50ms));
        // A wide margin over the 50 ms bound keeps a busy machine from failing the test, while a
        // Close that waited for the gate would still be caught.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    }
    EXPECT_EQ(log.Texts("ChannelDefns"),
              std::vector<std::string>{"Closing: the channel definitions file \"" + m_path +
                                       "\" was still being written after 50 ms; the last "
                                       "changes may not be saved"});
    ops.OpenGate();
    // Waiting for the abandoned write's rename keeps the folder in place until that step is done,
    // and makes the check below cover a write that did finish.
    ops.WaitRenames(1);
    EXPECT_TRUE(m_written.Versions().empty()) << "no outcome is reported after closing";
}

}  // namespace
}  // namespace kestrel
