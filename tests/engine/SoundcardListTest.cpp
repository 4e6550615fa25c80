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
#include "engine/TwinNumbers.h"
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
    void SetUp() override {
        GetLogfile().SetWindow(&m_window);
        // Numbers of the test's own, as on a machine that never saw these cards.
        CTwinNumbers::Outputs().UseFile((m_settingsFolder / CTwinNumbers::kFileName).string());
    }
    void TearDown() override {
        CTwinNumbers::Outputs().UseFile(CTwinNumbers::DefaultPath());
        GetLogfile().SetWindow(nullptr);
    }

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
    testing::CTempDir m_settingsFolder;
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

// The outputs' names by the server's names for them, or empty for one not listed.
std::string ListedAs(const CSoundcardList& list, const std::string& device) {
    const auto& devices = list.GetOutputDevices();
    const auto found = std::find(devices.begin(), devices.end(), device);
    return found == devices.end()
               ? std::string()
               : list.GetOutputNames()[static_cast<std::size_t>(found - devices.begin())];
}

// Two cards of one make: the one the server found second has the name that sorts first.
TEST_F(SoundcardListTest, TwinsAreListedApartAndFoundByTheirListedName) {
    KESTREL_REQUIRE_SOUND_SERVER();
    const testing::CTestSink second("kestrel_twin_b", "Kestrel_Twin_Card");
    testing::CTestSink first("kestrel_twin_a", "Kestrel_Twin_Card");
    ASSERT_TRUE(first.IsLoaded() && second.IsLoaded());
    const CSoundcardList list(m_emptyFolder.Path().string());
    const auto at = [&](const std::string& device) {
        const auto& devices = list.GetOutputDevices();
        return static_cast<int>(std::find(devices.begin(), devices.end(), device) -
                                devices.begin());
    };
    const int a = at("kestrel_twin_a");
    const int b = at("kestrel_twin_b");
    ASSERT_LT(a, list.GetOutputCount());
    ASSERT_LT(b, list.GetOutputCount());
    EXPECT_EQ(list.GetOutputNames()[static_cast<std::size_t>(a)], "Kestrel_Twin_Card (1)");
    EXPECT_EQ(list.GetOutputNames()[static_cast<std::size_t>(b)], "Kestrel_Twin_Card (2)");
    EXPECT_EQ(list.GetOutputNames()[static_cast<std::size_t>(at("kestrel_sink_3"))],
              "Kestrel_Test_Sink_3");

    const unsigned aNumber = first.Index();
    const unsigned bNumber = second.Index();
    const unsigned sink5Number =
        list.GetOutputIds()[static_cast<std::size_t>(at("kestrel_sink_5"))];
    struct Case {
        std::string name;
        unsigned id;
        int found;
    };
    const std::vector<Case> cases = {
        {"Kestrel_Twin_Card (2)", 999999, b},   // the listed name, whatever the number
        {"Kestrel_Twin_Card (1)", bNumber, a},  // the listed name before the number
        {"Kestrel_Twin_Card", bNumber, b},      // kept before twins were told apart
        {"Kestrel_Twin_Card", aNumber, a},      //
        {"Kestrel_Twin_Card", sink5Number, a},  // ... and its number is another's
        {"Kestrel_Test_Sink_3", 999999, at("kestrel_sink_3")},  // a name of its own
        {"A card since removed", sink5Number, -1},              // not the card its number now names
        {"A card since removed", 999999, -1},
        {"", sink5Number, -1},  // no soundcard chosen
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list.FindOutput(c.name, c.id), c.found) << c.name << " " << c.id;
    }

    // One twin gone: the other keeps its number, and a choice of the one that left moves
    // neither to it nor to the card of its number.
    first.Unload();
    const CSoundcardList without(m_emptyFolder.Path().string());
    const int alone =
        static_cast<int>(std::find(without.GetOutputDevices().begin(),
                                   without.GetOutputDevices().end(), "kestrel_twin_b") -
                         without.GetOutputDevices().begin());
    ASSERT_LT(alone, without.GetOutputCount());
    EXPECT_EQ(without.GetOutputNames()[static_cast<std::size_t>(alone)], "Kestrel_Twin_Card (2)");
    const std::vector<Case> oneGone = {
        {"Kestrel_Twin_Card (2)", 999999, alone},  // its listed name
        {"Kestrel_Twin_Card (1)", bNumber, -1},    // its own card gone, its number the other's
        {"Kestrel_Twin_Card (1)", aNumber, -1},    //
        {"Kestrel_Twin_Card", bNumber, alone},     // kept before twins were told apart
        {"Kestrel_Twin_Card", aNumber, -1},        // ... for the card that is gone
    };
    for (const Case& c : oneGone) {
        EXPECT_EQ(without.FindOutput(c.name, c.id), c.found) << c.name << " " << c.id;
    }
}

// A twin that comes while another is missing takes a number of its own, and the missing one has
// its number again when it is back: in any order, the stored names keep their cards.
TEST_F(SoundcardListTest, TwinsKeepTheirNumbersWhileOthersComeAndGo) {
    KESTREL_REQUIRE_SOUND_SERVER();
    testing::CTestSink first("kestrel_twin_a", "Kestrel_Twin_Card");
    const testing::CTestSink second("kestrel_twin_b", "Kestrel_Twin_Card");
    ASSERT_TRUE(first.IsLoaded() && second.IsLoaded());
    EXPECT_EQ(ListedAs(CSoundcardList(m_emptyFolder.Path().string()), "kestrel_twin_a"),
              "Kestrel_Twin_Card (1)");
    first.Unload();
    // Sorts before both: numbered in the server's order it would be the first.
    const testing::CTestSink third("kestrel_twin_0", "Kestrel_Twin_Card");
    ASSERT_TRUE(third.IsLoaded());
    const CSoundcardList without(m_emptyFolder.Path().string());
    EXPECT_EQ(ListedAs(without, "kestrel_twin_0"), "Kestrel_Twin_Card (3)");
    EXPECT_EQ(ListedAs(without, "kestrel_twin_b"), "Kestrel_Twin_Card (2)");
    EXPECT_EQ(without.FindOutput("Kestrel_Twin_Card (1)", 0), -1);

    first.Load();
    const CSoundcardList back(m_emptyFolder.Path().string());
    EXPECT_EQ(ListedAs(back, "kestrel_twin_a"), "Kestrel_Twin_Card (1)");
    EXPECT_EQ(ListedAs(back, "kestrel_twin_b"), "Kestrel_Twin_Card (2)");
    EXPECT_EQ(ListedAs(back, "kestrel_twin_0"), "Kestrel_Twin_Card (3)");
    EXPECT_EQ(ListedAs(back, "kestrel_sink_3"), "Kestrel_Test_Sink_3");
}

// Outputs are known by where they are plugged in; two outputs of one card (one bus path) with
// one name are still told apart.
TEST_F(SoundcardListTest, OutputsOfOneCardWithOneNameAreToldApart) {
    KESTREL_REQUIRE_SOUND_SERVER();
    std::vector<std::string> modules;
    for (const char* sink : {"kestrel_bus_b", "kestrel_bus_a"}) {
        modules.push_back(RunCommand(
            std::string("pactl load-module module-null-sink sink_name=") + sink +
            " rate=48000 channels=1 'sink_properties=\"device.description=Kestrel_Bus_Card "
            "device.bus_path=pci-0000:00:14.0-usb-0:3:1.0\"' 2>/dev/null"));
    }
    const std::vector<PulseDevice> sinks = Sinks();
    const CSoundcardList list(m_emptyFolder.Path().string());
    for (const std::string& module : modules) {
        RunCommand("pactl unload-module " + module + " 2>/dev/null");
    }
    const auto bus = std::find_if(sinks.begin(), sinks.end(), [](const PulseDevice& sink) {
        return sink.name == "kestrel_bus_a";
    });
    ASSERT_NE(bus, sinks.end());
    EXPECT_EQ(bus->busPath, "pci-0000:00:14.0-usb-0:3:1.0");
    EXPECT_EQ(ListedAs(list, "kestrel_bus_a"), "Kestrel_Bus_Card (1)");
    EXPECT_EQ(ListedAs(list, "kestrel_bus_b"), "Kestrel_Bus_Card (2)");
}

// The suffixes come after the full names: twins that the library lengthens are told apart too.
TEST_F(SoundcardListTest, TwinsOfAFullNameAreNumberedAfterIt) {
    KESTREL_REQUIRE_SOUND_SERVER();
    // Not twins of the shared test sinks: other tests' lists would keep numbers for them.
    const testing::CTestSink second("kestrel_unrelated_b", "Unrelated");
    const testing::CTestSink first("kestrel_unrelated_a", "Unrelated");
    ASSERT_TRUE(first.IsLoaded() && second.IsLoaded());
    const CSoundcardList list(KESTREL_FULL_NAMES_DIR);
    EXPECT_EQ(ListedAs(list, "kestrel_unrelated_a"), "Unrelated Device (1)");
    EXPECT_EQ(ListedAs(list, "kestrel_unrelated_b"), "Unrelated Device (2)");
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
