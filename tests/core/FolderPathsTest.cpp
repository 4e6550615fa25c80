/*
 * Checks how the program finds its folders from environment variables and how it creates and
 * enters its own folder below them. Values that are empty, relative or the root are passed over in
 * favour of a default or the next candidate. Creating a folder also changes the current directory,
 * and failures go to the global log, so the fixture attaches a recording window to read them.
 * Environment, directory and log are shared by the whole process, hence the saving and restoring
 * around each test.
 */
#include "core/FolderPaths.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// Each test sets the environment it needs; the fixture puts back the variables, the current
// directory and the log as they were.
class FolderPathsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "TMPDIR", "HOME"}) {
            const char* value = std::getenv(name);
            // An unset variable is kept apart from an empty one, so that TearDown can unset it
            // again.
            m_saved[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
        }
        m_cwd = fs::current_path();
        GetLogfile().SetWindow(&m_log);
    }
    void TearDown() override {
        // The global log outlives the fixture, so it must let go of m_log before that window is
        // destroyed.
        GetLogfile().SetWindow(nullptr);
        // Leaves the temporary folder that a test may have entered, while m_dir still exists.
        fs::current_path(m_cwd);
        for (const auto& [name, value] : m_saved) {
            Set(name.c_str(), value ? value->c_str() : nullptr);
        }
    }

    // A null value removes the variable, which the tests need as a case different from the empty
    // string.
    static void Set(const char* name, const char* value) {
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }

    std::vector<std::string> LogTexts() const {
        std::vector<std::string> texts;
        for (const auto& line : m_log.LogLines(RegMsgZUZ::nMsgAddText)) {
            texts.push_back(line.second);
        }
        return texts;
    }

    std::map<std::string, std::optional<std::string>> m_saved;
    fs::path m_cwd;
    testing::CRecordingWindow m_log;
    testing::CTempDir m_dir;
};

TEST_F(FolderPathsTest, PerUserDataFolder) {
    struct Case {
        const char* xdgDataHome;
        const char* home;
        std::string folder;
    };
    const Case cases[] = {
        {"/x/y/", "/h", "/x/y"},
        {"/x/y", "/h", "/x/y"},
        {nullptr, "/h", "/h/.local/share"},
        {"", "/h/", "/h/.local/share"},
        {"relative/data", "/h", "/h/.local/share"},  // XDG ignores relative paths
        {"/", "/h", "/h/.local/share"},              // never the root itself
    };
    for (const Case& c : cases) {
        Set("XDG_DATA_HOME", c.xdgDataHome);
        Set("HOME", c.home);
        // A new object for each case, built after the variables are set, so nothing carries over
        // from the case before.
        CFolderPaths paths;
        EXPECT_EQ(paths.GetAppDataFolder(), c.folder) << (c.xdgDataHome ? c.xdgDataHome : "unset");
    }
}

TEST_F(FolderPathsTest, CommonDataFolderIsTheFirstWritableOne) {
    const std::string writable = (m_dir / "rw").string();
    const std::string file = (m_dir / "afile").string();
    fs::create_directory(writable);
    std::ofstream(file) << "x";

    // The list is searched in order: a relative path, the root, a missing folder and a plain file
    // are each skipped. The writable folder then wins over /usr/share behind it and loses its
    // trailing slash.
    Set("XDG_DATA_DIRS",
        ("relative:/:/nonexistent:" + file + ":" + writable + "/:/usr/share").c_str());
    EXPECT_EQ(CFolderPaths().GetCommonAppDataFolder(), writable);

    const std::string none = "relative:/:/nonexistent:" + file;
    Set("XDG_DATA_DIRS", none.c_str());
    CFolderPaths paths;
    EXPECT_EQ(paths.GetCommonAppDataFolder(), "");
    EXPECT_FALSE(paths.CreateCommonFolder());
    EXPECT_EQ(paths.GetCommonFolder(), "");
    // A failed creation must leave the current directory alone.
    EXPECT_EQ(fs::current_path(), m_cwd);
    EXPECT_EQ(LogTexts(),
              (std::vector<std::string>{
                  "No writable common data folder in " + none + "; skipped",
                  "The program's common folder cannot be made: no folder to make it in"}));
}

TEST_F(FolderPathsTest, TempFolderAndTheProgramsOwnFiles) {
    // Trailing slashes are cut, however many there are; unset, empty, relative and root values
    // fall back to /tmp.
    const std::pair<const char*, const char*> temps[] = {{"/var/tmp/k", "/var/tmp/k"},
                                                         {"/var/tmp/k//", "/var/tmp/k"},
                                                         {nullptr, "/tmp"},
                                                         {"", "/tmp"},
                                                         {"relative/tmp", "/tmp"},
                                                         {"/", "/tmp"}};
    for (const auto& [tmpdir, folder] : temps) {
        Set("TMPDIR", tmpdir);
        EXPECT_EQ(CFolderPaths().GetTempFolder(), folder);
    }

    CFolderPaths paths;
    const std::string program = paths.GetProgramFile();
    // On Linux this link leads to the running executable.
    EXPECT_EQ(program, fs::canonical("/proc/self/exe").string());
    // The program folder ends in a slash, so a file name can be appended directly. The check holds
    // only while the test program has this file name.
    EXPECT_EQ(paths.GetProgramFolder() + "core_services_tests", program);
    EXPECT_EQ(paths.GetStylesFolder(), paths.GetProgramFolder() + "Styles/");
    EXPECT_EQ(CFolderPaths::CompanyFolderName(), "Vantreco");
}

TEST_F(FolderPathsTest, TheUserFolderIsCreatedAndEntered) {
    // Neither this folder nor its parent exists yet, so the missing parents must be created as
    // well.
    const fs::path data = m_dir / "data" / "not-yet";
    Set("XDG_DATA_HOME", data.c_str());
    CFolderPaths paths;
    // The path stays empty until the folder has been created.
    EXPECT_EQ(paths.GetUserFolder(), "");
    ASSERT_TRUE(paths.CreateUserFolder());
    const std::string folder = data.string() + "/Vantreco/";
    EXPECT_EQ(paths.GetUserFolder(), folder);
    EXPECT_TRUE(fs::is_directory(folder));
    // Compares the folders themselves and not their spelling, so a symbolic link in the temporary
    // path does no harm.
    EXPECT_TRUE(fs::equivalent(fs::current_path(), folder));

    // Stepping out first shows that a call for an existing folder enters it again.
    fs::current_path(m_cwd);
    EXPECT_TRUE(paths.CreateUserFolder());  // already there
    EXPECT_TRUE(fs::equivalent(fs::current_path(), folder));
    EXPECT_TRUE(LogTexts().empty());

    const std::string common = (m_dir / "common").string();
    fs::create_directory(common);
    Set("XDG_DATA_DIRS", common.c_str());
    CFolderPaths commonPaths;
    EXPECT_TRUE(commonPaths.CreateCommonFolder());
    EXPECT_EQ(commonPaths.GetCommonFolder(), common + "/Vantreco/");
    EXPECT_TRUE(fs::is_directory(common + "/Vantreco"));
}

TEST_F(FolderPathsTest, AFolderThatCannotBeMadeIsReportedAndItsParentKept) {
    const fs::path data = m_dir / "data";
    fs::create_directory(data);
    // A plain file with the folder's name makes both creating and entering it fail, whatever
    // rights the test runs with.
    std::ofstream(data / "Vantreco") << "a file in the way";
    Set("XDG_DATA_HOME", data.c_str());

    CFolderPaths paths;
    EXPECT_FALSE(paths.CreateUserFolder());
    // The parent serves as the folder instead, and it becomes the current directory too.
    EXPECT_EQ(paths.GetUserFolder(), data.string() + "/");
    EXPECT_TRUE(fs::equivalent(fs::current_path(), data));
    const std::vector<std::string> lines = LogTexts();
    ASSERT_EQ(lines.size(), 2U);
    // rfind with position 0 tests for a prefix; the system's reason after the dash is left open.
    EXPECT_EQ(lines[0].rfind("Error creating folder " + data.string() + "/Vantreco/ - ", 0), 0U);
    EXPECT_EQ(lines[1], "Error entering folder " + data.string() + "/Vantreco/ - Not a directory");
}

}  // namespace
}  // namespace kestrel
