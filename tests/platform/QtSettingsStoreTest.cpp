/*
 * Writes settings through CQtSettingsStore, directly and by way of CRegistryOptions, and reads
 * them back from a real INI file. The fixture deletes the settings folder before each test, so
 * that none starts with another's values. Failed writes are observed through a recording window
 * put on the log.
 */
#include "platform/QtSettingsStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "core/RegistryOptions.h"
#include "tests/support/RecordingWindow.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// XDG_CONFIG_HOME must be set, as a null from getenv() cannot make a path, and must point to a
// folder for tests, because SetUp() deletes the settings folder beneath it.
fs::path SettingsFile() {
    return fs::path(std::getenv("XDG_CONFIG_HOME")) / "Vantreco-Kestrel" / "Kestrel.conf";
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class QtSettingsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::error_code ignored;
        fs::remove_all(SettingsFile().parent_path(), ignored);
    }
};

TEST_F(QtSettingsStoreTest, ValuesSurviveInTheIniFileUnderOptions) {
    // Text that an INI file could mangle: commas, which Qt reads as list separators, brackets,
    // quotes, a backslash, non-ASCII letters, and an empty value, which must stay distinct from a
    // missing one.
    const std::pair<const char*, const char*> values[] = {
        {"CConnectDlg::m_strAddress", "radio.local"},
        {"CMainFrame::windowRect rect", "-8,1040,-8,1928"},
        {"CKestrelView::ChannelSelection::Title", "Kanäle; [A=B] #1 \"q\" \\ end"},
        {"Empty", ""},
        {"CMainFrame::Palette", "4294967295"},
    };
    {
        CQtSettingsStore store;
        EXPECT_EQ(store.FileName(), SettingsFile().string());
        for (const auto& [name, value] : values) {
            std::string error;
            EXPECT_TRUE(store.Write("Options", name, value, error)) << error;
        }
    }
    EXPECT_NE(ReadFile(SettingsFile()).find("[Options]"), std::string::npos);

    CQtSettingsStore reopened;
    for (const auto& [name, value] : values) {
        EXPECT_EQ(reopened.Read("Options", name), value) << name;
    }
    EXPECT_EQ(reopened.Read("Options", "Missing"), std::nullopt);
    EXPECT_EQ(reopened.Read("Other", "CConnectDlg::m_strAddress"), std::nullopt);
}

TEST_F(QtSettingsStoreTest, AHandEditedListReadsAsText) {
    fs::create_directories(SettingsFile().parent_path());
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the store opens it. Qt parses the unquoted 1,2,3 as a list of three, which Read() must give
    // back as one text.
    std::ofstream(SettingsFile()) << "[Options]\nCMainFrame::Theme=5\nList=1,2,3\n";

    CQtSettingsStore store;
    EXPECT_EQ(store.Read("Options", "List"), "1,2,3");
    EXPECT_EQ(store.Read("Options", "CMainFrame::Theme"), "5");
}

TEST_F(QtSettingsStoreTest, OptionsGoThroughTheStoreAndFailuresAreReported) {
    testing::CRecordingWindow window;
    GetLogfile().SetWindow(&window);
    {
        CQtSettingsStore store;
        CRegistryOptions options;
        options.SetStore(&store);
        const SettingsRect rect{-8, -8, 1928, 1040};
        EXPECT_TRUE(options.WriteRect("CMainFrame::windowRect", rect));
        EXPECT_TRUE(options.WriteUIntArray("List", {1, 4294967295U}));
        EXPECT_EQ(options.GetRect("CMainFrame::windowRect", {}), rect);
        EXPECT_EQ(options.GetUIntArray("List"), (std::vector<std::uint32_t>{1, 4294967295U}));
    }

    // A folder where the file should be: no write can succeed, even for root.
    fs::remove_all(SettingsFile().parent_path());
    fs::create_directories(SettingsFile());
    {
        CQtSettingsStore store;
        CRegistryOptions options;
        options.SetStore(&store);
        EXPECT_FALSE(options.WriteInt("CMainFrame::Palette", 2));
        EXPECT_FALSE(options.WriteInt("CMainFrame::Theme", 2));
        // The failed write leaves no value behind: the default 4 comes back, not 2.
        EXPECT_EQ(options.GetInt("CMainFrame::Palette", 4), 4);
    }
    GetLogfile().SetWindow(nullptr);
    const auto lines = window.LogLines(RegMsgZUZ::nMsgAddText);
    // Two writes failed, but only the first is reported.
    ASSERT_EQ(lines.size(), 1U);
    // rfind() from position 0 gives 0 only for a prefix, so the rest of the line may vary.
    EXPECT_EQ(
        lines[0].second.rfind("Error writing setting CMainFrame::Palette - the settings file " +
                                  SettingsFile().string(),
                              0),
        0U)
        << lines[0].second;
}

}  // namespace
}  // namespace kestrel
