// The soundcard list against the private sound server, with and without the full-name library.
#include "engine/SoundcardList.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "platform/PulseAudio.h"
#include "tests/engine/SoundTestSupport.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;
using testing::RunCommand;

class SoundcardListTest : public ::testing::Test {
  protected:
    void SetUp() override { GetLogfile().SetWindow(&m_window); }
    void TearDown() override { GetLogfile().SetWindow(nullptr); }

    Lines LogLines() const { return m_window.LogLines(RegMsgZUZ::nMsgAddText); }
    bool Logged(const std::string& source, const std::string& text) const {
        const Lines lines = LogLines();
        return std::find(lines.begin(), lines.end(), std::make_pair(source, text)) != lines.end();
    }
    static std::vector<PulseDevice> Sinks() {
        PulseDeviceList devices;
        std::string detail;
        EXPECT_EQ(ListPulseDevices(devices, detail), kAudioOk) << detail;
        return devices.sinks;
    }

    testing::CRecordingWindow m_window;
    testing::CTempDir m_emptyFolder;
};

TEST_F(SoundcardListTest, NamesAreTheOutputsDescriptionsWithTheirNumbers) {
    KESTREL_REQUIRE_SOUND_SERVER();
    const CSoundcardList list(m_emptyFolder.Path().string());
    const std::vector<PulseDevice> sinks = Sinks();
    ASSERT_EQ(list.GetOutputCount(), static_cast<int>(sinks.size()));
    ASSERT_EQ(list.GetOutputNames().size(), list.GetOutputIds().size());
    for (std::size_t i = 0; i < sinks.size(); ++i) {
        EXPECT_EQ(list.GetOutputNames()[i], sinks[i].description);
        EXPECT_EQ(list.GetOutputIds()[i], sinks[i].index);
    }
    for (int n = 1; n <= 16; ++n) {
        const std::string name = "Kestrel_Test_Sink_" + std::to_string(n);
        EXPECT_NE(std::find(list.GetOutputNames().begin(), list.GetOutputNames().end(), name),
                  list.GetOutputNames().end())
            << name;
    }
    // The sinks' monitors are not inputs; the private server has no other sources.
    EXPECT_EQ(list.GetInputCount(), 0);
    EXPECT_FALSE(list.IsLibraryUsable());
    EXPECT_TRUE(Logged("Soundcards", "Loading VISTA support DLL, handle = 00000000"));
    const Lines lines = LogLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& line) {
        return line.first.empty() && line.second.rfind("OS version ", 0) == 0;
    }));
}

TEST_F(SoundcardListTest, AtMostThirtyOutputsAreListed) {
    KESTREL_REQUIRE_SOUND_SERVER();
    std::vector<std::string> modules;
    const int extra = std::max(0, 35 - static_cast<int>(Sinks().size()));
    for (int n = 0; n < extra; ++n) {
        modules.push_back(RunCommand("pactl load-module module-null-sink sink_name=kestrel_extra_" +
                                     std::to_string(n) + " rate=48000 channels=1 2>/dev/null"));
    }
    const std::vector<PulseDevice> sinks = Sinks();
    const CSoundcardList list(m_emptyFolder.Path().string());
    for (const std::string& module : modules) {
        RunCommand("pactl unload-module " + module + " 2>/dev/null");
    }
    ASSERT_GE(sinks.size(), 35u);
    ASSERT_EQ(list.GetOutputCount(), 30);
    for (std::size_t i = 0; i < 30; ++i) {
        EXPECT_EQ(list.GetOutputIds()[i], sinks[i].index);
    }
}

TEST_F(SoundcardListTest, TheFullNameLibraryLengthensNamesThatBeginExactlyOneFullName) {
    KESTREL_REQUIRE_SOUND_SERVER();
    const CSoundcardList list(KESTREL_FULL_NAMES_DIR);
    EXPECT_TRUE(list.IsLibraryUsable());
    EXPECT_TRUE(list.HasFullNames());
    EXPECT_TRUE(Logged("", "Loaded OK"));
    const auto& names = list.GetOutputNames();
    const auto has = [&](const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // Returned twice, counted once: replaced.
    EXPECT_TRUE(has("Kestrel_Test_Sink_2 (Studio Monitor \xC3\xA9)"));
    EXPECT_FALSE(has("Kestrel_Test_Sink_2"));
    // Begins two full names: kept.
    EXPECT_TRUE(has("Kestrel_Test_Sink_3"));
    EXPECT_TRUE(has("Kestrel_Test_Sink_1"));
    EXPECT_EQ(list.GetOutputCount(), static_cast<int>(names.size()));
}

TEST_F(SoundcardListTest, ALibraryWithoutAllSixExportsIsNotUsed) {
    KESTREL_REQUIRE_SOUND_SERVER();
    const CSoundcardList list(KESTREL_PARTIAL_NAMES_DIR);
    EXPECT_FALSE(list.IsLibraryUsable());
    EXPECT_TRUE(Logged("", "Failed to load VISTA DLL"));
    const auto& names = list.GetOutputNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Kestrel_Test_Sink_2"), names.end());
}

TEST_F(SoundcardListTest, ALibraryOwnedBySomeoneElseIsNotLoaded) {
    if (getuid() != 0) {
        GTEST_SKIP() << "needs root to give the file to another owner";
    }
    const std::filesystem::path copy = m_emptyFolder / CSoundcardList::kLibraryName;
    std::filesystem::copy_file(
        std::filesystem::path(KESTREL_FULL_NAMES_DIR) / CSoundcardList::kLibraryName, copy);
    ASSERT_EQ(chown(copy.c_str(), 4321, 4321), 0);
    const CSoundcardList list(m_emptyFolder.Path().string());
    EXPECT_FALSE(list.IsLibraryUsable());
    EXPECT_TRUE(Logged("Soundcards", "Loading VISTA support DLL, handle = 00000000"));
    EXPECT_TRUE(
        Logged("", copy.string() + " is not owned by root or by the user and is not loaded"));
}

}  // namespace
}  // namespace kestrel
