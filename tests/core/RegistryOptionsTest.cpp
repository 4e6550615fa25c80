/*
 * Exercises typed settings on top of a text store held in memory: values go in through the options
 * object and are checked as raw text, or raw text is planted and read back as a type. The fixture
 * gives each test a fresh store. Two tests also touch program-wide objects, the log file and the
 * shared options, by pointing them at local variables; they must detach these before returning, or
 * later tests would reach destroyed objects.
 */
#include "core/RegistryOptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "tests/support/RecordingWindow.h"

namespace kestrel {
namespace {

using Numbers = std::vector<std::uint32_t>;

class RegistryOptionsTest : public ::testing::Test {
  protected:
    void SetUp() override { m_options.SetStore(&m_store); }

    // Plants raw text behind the options object's back, including forms it would not write itself.
    // ASSERT_TRUE leaves only this helper: a refused write marks the test as failed, but the
    // caller runs on.
    void Store(const char* name, const char* text) {
        std::string error;
        ASSERT_TRUE(m_store.Write("Options", name, text, error));
    }
    // The marker keeps a missing value apart from a stored empty one.
    std::string Stored(const char* name) {
        return m_store.Read("Options", name).value_or("<none>");
    }

    // Declared before m_options, so it is destroyed after the object that points to it.
    CMemorySettingsStore m_store;
    CRegistryOptions m_options;
};

TEST_F(RegistryOptionsTest, IntegersReadTheStoredPattern) {
    EXPECT_EQ(m_options.GetInt("CMainFrame::Palette", 4), 4);
    EXPECT_TRUE(m_options.WriteInt("CMainFrame::Palette", -8));
    EXPECT_EQ(Stored("CMainFrame::Palette"), "-8");
    EXPECT_EQ(m_options.GetInt("CMainFrame::Palette", 4), -8);
    EXPECT_TRUE(m_options.WriteInt("Min", INT_MIN));
    EXPECT_EQ(m_options.GetInt("Min", 0), INT_MIN);

    // The fallback 77 is for missing names only: text without leading digits, even empty text,
    // reads as 0. Large values wrap, so 4294967295 comes back as -1.
    const std::pair<const char*, int> stored[] = {
        {"4294967295", -1}, {"2147483648", INT_MIN}, {"  12abc", 12}, {"abc", 0}, {"", 0}};
    for (const auto& [text, value] : stored) {
        Store("Value", text);
        EXPECT_EQ(m_options.GetInt("Value", 77), value) << text;
    }
}

TEST_F(RegistryOptionsTest, BooleansAreTrueOnlyForExactlyOne) {
    struct Case {
        const char* stored;  // null: missing
        bool fallback;
        bool read;
    };
    // The text is parsed as a number and compared with 1, so " 1" is true while 2 and -1 are
    // false. The fallback decides only when nothing is stored.
    const Case cases[] = {
        {"1", false, true},  {"2", true, false},    {"0", true, false},      {"-1", true, false},
        {" 1", false, true}, {nullptr, true, true}, {nullptr, false, false},
    };
    for (const Case& c : cases) {
        // A new store per case keeps the missing cases missing, with no value left over from the
        // case before.
        CMemorySettingsStore store;
        m_options.SetStore(&store);
        if (c.stored != nullptr) {
            std::string error;
            store.Write("Options", "CKestrelView::m_bShowConsole", c.stored, error);
        }
        EXPECT_EQ(m_options.GetBool("CKestrelView::m_bShowConsole", c.fallback), c.read)
            << (c.stored != nullptr ? c.stored : "missing");
    }
    // The loop's last store is gone, so the fixture's own must be attached again before the next
    // call.
    m_options.SetStore(&m_store);
    EXPECT_TRUE(m_options.WriteBool("Flag", true));
    EXPECT_EQ(Stored("Flag"), "1");
    EXPECT_TRUE(m_options.WriteBool("Flag", false));
    EXPECT_EQ(Stored("Flag"), "0");
}

TEST_F(RegistryOptionsTest, StringsAndTheirDefaults) {
    EXPECT_EQ(m_options.GetString("CConnectDlg::m_strAddress", "localhost"), "localhost");
    // Empty text is a stored value, so the default no longer applies.
    EXPECT_TRUE(m_options.WriteString("CConnectDlg::m_strAddress", ""));
    EXPECT_EQ(m_options.GetString("CConnectDlg::m_strAddress", "localhost"), "");
    EXPECT_TRUE(m_options.WriteString("Title", "Kanäle 1,2 & \"3\""));
    EXPECT_EQ(m_options.GetString("Title", ""), "Kanäle 1,2 & \"3\"");
}

TEST_F(RegistryOptionsTest, NumberListsRoundTripEveryPattern) {
    EXPECT_TRUE(m_options.WriteUIntArray("List", {}));
    EXPECT_EQ(Stored("List"), "");
    EXPECT_EQ(m_options.GetUIntArray("List"), Numbers{});
    EXPECT_EQ(m_options.GetUIntArray("Missing"), Numbers{});

    // Elements are written as signed text: 4294967295 becomes -1 and 0x80000000 becomes
    // -2147483648. Parsing modulo 2^32 restores the same patterns.
    const Numbers values = {1, 4294967295U, 0x80000000U, 0, 919};
    EXPECT_TRUE(m_options.WriteUIntArray("List", values));
    EXPECT_EQ(Stored("List"), "1,-1,-2147483648,0,919");
    EXPECT_EQ(m_options.GetUIntArray("List"), values);

    // A comma always parts two elements, and an element without leading digits counts as 0: ","
    // gives two zeros, and " x7" gives 0 because the letter comes first.
    const std::pair<const char*, Numbers> stored[] = {
        {"1,,3", {1, 0, 3}},
        {",", {0, 0}},
        {" 5, x7,8z", {5, 0, 8}},
        {"4294967295", {4294967295U}},
    };
    for (const auto& [text, numbers] : stored) {
        Store("List", text);
        EXPECT_EQ(m_options.GetUIntArray("List"), numbers) << text;
    }
}

TEST_F(RegistryOptionsTest, RectanglesNeedExactlyFourNumbers) {
    const SettingsRect window{-8, -8, 1928, 1040};
    EXPECT_TRUE(m_options.WriteRect("CMainFrame::windowRect", window));
    // The value name gains the suffix " rect", and the numbers are stored in the order second,
    // fourth, first, third member of SettingsRect. Both -8s look alike here; the table below, with
    // four different numbers, shows the order.
    EXPECT_EQ(Stored("CMainFrame::windowRect rect"), "-8,1040,-8,1928");
    EXPECT_EQ(Stored("CMainFrame::windowRect"), "<none>");
    EXPECT_EQ(m_options.GetRect("CMainFrame::windowRect", {}), window);

    const SettingsRect fallback{1, 2, 3, 4};
    // Three or five numbers give the whole fallback, never a partly filled rectangle. A trailing
    // comma does add a fourth number, 0, so "10,20,30," is accepted.
    const std::pair<const char*, SettingsRect> stored[] = {
        {"10,20,30", fallback},
        {"10,20,30,40,50", fallback},
        {"", fallback},
        {"10,20,30,", SettingsRect{30, 10, 0, 20}},
        {"10,20,30,40", SettingsRect{30, 10, 40, 20}},
    };
    for (const auto& [text, rect] : stored) {
        Store("R rect", text);
        EXPECT_EQ(m_options.GetRect("R", fallback), rect) << text;
    }
    EXPECT_EQ(m_options.GetRect("Missing", fallback), fallback);
}

TEST_F(RegistryOptionsTest, AFailedWriteIsReturnedAndLoggedOnce) {
    testing::CRecordingWindow window;
    GetLogfile().SetWindow(&window);

    m_store.SetRefuseWrites(true);
    EXPECT_FALSE(m_options.WriteInt("CMainFrame::Palette", 2));
    EXPECT_FALSE(m_options.WriteString("CConnectDlg::m_strAddress", "radio"));
    EXPECT_EQ(m_options.GetInt("CMainFrame::Palette", 4), 4);  // nothing half-written
    m_store.SetRefuseWrites(false);
    // A successful write ends the run of failures, so the next failed one is logged again.
    EXPECT_TRUE(m_options.WriteInt("CMainFrame::Palette", 2));
    m_store.SetRefuseWrites(true);
    EXPECT_FALSE(m_options.WriteBool("CMainFrame::Enhanced", true));

    // With no store attached, reads give the fallback and writes fail with a log line of their
    // own.
    CRegistryOptions unattached;
    EXPECT_EQ(unattached.GetInt("CMainFrame::Palette", 4), 4);
    EXPECT_EQ(unattached.GetString("A", "b"), "b");
    EXPECT_FALSE(unattached.WriteInt("CMainFrame::Palette", 1));

    // Detach before the local window is destroyed; its recorded lines stay readable.
    GetLogfile().SetWindow(nullptr);
    using Lines = std::vector<std::pair<std::string, std::string>>;
    // The failed write of CConnectDlg::m_strAddress has no line, because it directly followed a
    // failure already logged.
    EXPECT_EQ(window.LogLines(RegMsgZUZ::nMsgAddText),
              (Lines{{"Options",
                      "Error writing setting CMainFrame::Palette - the store refuses "
                      "writes"},
                     {"Options",
                      "Error writing setting CMainFrame::Enhanced - the store "
                      "refuses writes"},
                     {"Options",
                      "Error writing setting CMainFrame::Palette - no settings store "
                      "is attached"}}));
}

TEST_F(RegistryOptionsTest, TheProgramWideOptionsAndTheirDefaults) {
    CMemorySettingsStore store;
    // Options::Get and Options::Set work through this shared object, so the local store stands in
    // for the program's settings.
    GetRegistryOptions().SetStore(&store);
    EXPECT_EQ(Options::Get(Options::kConnectAddress), "localhost");
    EXPECT_EQ(Options::Get(Options::kConnectPort), "50009");
    EXPECT_EQ(Options::Get(Options::kMainPalette), 4);
    EXPECT_EQ(Options::Get(Options::kMainTheme), 3);
    EXPECT_EQ(Options::Get(Options::kViewDecoderColumns), 3);
    EXPECT_TRUE(Options::Get(Options::kViewShowConsole));
    EXPECT_FALSE(Options::Get(Options::kMainDemodEnable));

    EXPECT_TRUE(Options::Set(Options::kMainPalette, 7));
    EXPECT_EQ(Options::Get(Options::kMainPalette), 7);
    EXPECT_EQ(store.Read("Options", "CMainFrame::Palette"), "7");
    EXPECT_TRUE(Options::Set(Options::kViewShowConsole, false));
    EXPECT_EQ(store.Read("Options", "CKestrelView::m_bShowConsole"), "0");
    EXPECT_TRUE(Options::Set(Options::kConnectAddress, "radio.local"));
    EXPECT_EQ(Options::Get(Options::kConnectAddress), "radio.local");
    // Must come before the local store is destroyed. The checks above are EXPECTs, which do not
    // leave the test on failure, so this line is still reached.
    GetRegistryOptions().SetStore(nullptr);
    testing::CRecordingWindow window;
    GetLogfile().SetWindow(&window);
    EXPECT_FALSE(Options::Set(Options::kMainPalette, 8)) << "no store: the write fails";
    GetLogfile().SetWindow(nullptr);
    EXPECT_EQ(window.LogLines(RegMsgZUZ::nMsgAddText).size(), 1U);
}

}  // namespace
}  // namespace kestrel
