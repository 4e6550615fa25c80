// The grid's Soundcard menu on the program's own engine port and a sound server of the test's
// own (it is stopped with SIGSTOP, which the shared one must not be): the menu shows the
// server's outputs as its change events last left them, so opening it never waits for the
// server, not even a server that has stopped answering.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/CommandRegistry.h"
#include "definitions/DefnsWriter.h"
#include "display/ViewCommands.h"
#include "display/ui/GridContextMenu.h"
#include "display/ui/KestrelView.h"
#include "engine/TwinNumbers.h"
#include "shell/WorkerChannelEngine.h"
#include "shell/WorkerThreads.h"
#include "tests/display/GridFakes.h"
#include "tests/display/GridSets.h"
#include "tests/engine/SoundTestSupport.h"
#include "tests/support/FrozenSoundServer.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using Clock = std::chrono::steady_clock;

// Changes reach the list within this; a loaded machine is slow, the watch is not waited for.
constexpr int kEventWaitMs = 20000;
// Far below the 2 s and 5 s that a listing waits for a server that does not answer.
constexpr auto kPromptly = std::chrono::milliseconds(1000);

class SoundcardMenuTest : public ::testing::Test {
  protected:
    SoundcardMenuTest() {
        m_defns.Add(testing::MakeSet(
            "Evening",
            {{.frequency = 7050000, .soundcard = "Kestrel_Menu_2", .soundcardIndex = 1}}));
        m_settings.selectionTitle = "Evening";
        m_view = std::make_unique<CKestrelView>(m_engine, m_console, m_settings, m_defns, m_writer);
        m_view->RegisterCommands(m_commands);
        m_view->resize(604, 300);
        m_view->show();
        m_view->InitialUpdate();
        // Twins numbered by a memory of the test's own.
        CTwinNumbers::Outputs().UseFile(m_dir / CTwinNumbers::kFileName);
    }
    ~SoundcardMenuTest() override {
        m_view.reset();
        CTwinNumbers::Outputs().UseFile(CTwinNumbers::DefaultPath());
    }

    // Opens pane 1's menu and gives its Soundcard entries (check marks as "*name"), and how
    // long the opening took.
    std::vector<std::string> OpenMenu(Clock::duration* took = nullptr) {
        const auto start = Clock::now();
        m_view->OpenContextMenu(1, QPoint(10, 10));
        if (took != nullptr) {
            *took = Clock::now() - start;
        }
        QMenu& menu = m_view->ContextMenu().Menu();
        std::vector<std::string> entries;
        for (QAction* item : menu.actions()) {
            if (item->text() == "Soundcard" && item->menu() != nullptr) {
                for (QAction* card : item->menu()->actions()) {
                    entries.push_back((card->isChecked() ? "*" : "") + card->text().toStdString());
                }
            }
        }
        menu.hide();
        return entries;
    }
    // Chooses the entry of pane 1's Soundcard menu listed as entries[index].
    void Choose(std::ptrdiff_t index) {
        m_view->OpenContextMenu(1, QPoint(10, 10));
        m_view->ExecuteCommand(ViewCommand::kSoundcardFirst + static_cast<int>(index));
        m_view->ContextMenu().Menu().hide();
    }
    static bool Has(const std::vector<std::string>& entries, const std::string& entry) {
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    }
    // Waits for the engine to hear of a change (the menu is not opened meanwhile).
    bool EngineLists(const std::string& name, bool listed = true) {
        return QTest::qWaitFor(
            [&] {
                const std::vector<SoundcardEntry> cards = m_engine.Soundcards("", 0);
                return std::any_of(cards.begin(), cards.end(), [&](const SoundcardEntry& card) {
                           return card.name == name;
                       }) == listed;
            },
            kEventWaitMs);
    }

    // The server answers before the engine's watch is made, with two outputs of its own.
    static bool StartServer(testing::CPrivateSoundServer& server) {
        return testing::CPrivateSoundServer::Available() &&
               server.Start("kestrel_menu_1", "Kestrel_Menu_1");
    }

    testing::CTempDir m_dir;
    CChannelDefns m_defns;
    CDefnsWriter m_writer{(m_dir / "KestrelChannelDefns.xml").string()};
    testing::CPrivateSoundServer m_server;
    const bool m_bServer = StartServer(m_server);
    testing::CTestSink m_second{"kestrel_menu_2", "Kestrel_Menu_2"};
    CWorkerThreads m_threads;
    CWorkerChannelEngine m_engine{m_threads};
    testing::CFakeConsole m_console;
    testing::CMemoryGridSettings m_settings;
    CCommandRegistry m_commands;
    std::unique_ptr<CKestrelView> m_view;
};

TEST_F(SoundcardMenuTest, AnOutputAddedOrRemovedIsInTheNextMenuWithoutAListingAtTheClick) {
    if (!m_bServer) {
        GTEST_SKIP() << "no sound server of the test's own (is pulseaudio installed?)";
    }
    ASSERT_TRUE(EngineLists("Kestrel_Menu_2"));
    EXPECT_FALSE(Has(OpenMenu(), "Kestrel_Hotplug"));

    testing::CTestSink sink("kestrel_hotplug", "Kestrel_Hotplug");
    ASSERT_TRUE(sink.IsLoaded());
    ASSERT_TRUE(EngineLists("Kestrel_Hotplug"));
    {
        // A click that asked the server would wait for it now, and find nothing.
        const testing::CFrozenSoundServer frozen(m_server.PidFile());
        ASSERT_TRUE(frozen.IsFrozen());
        Clock::duration took{};
        const std::vector<std::string> entries = OpenMenu(&took);
        EXPECT_TRUE(Has(entries, "Kestrel_Hotplug"));
        EXPECT_TRUE(Has(entries, "*Kestrel_Menu_2"));
        EXPECT_LT(took, kPromptly);
    }

    sink.Unload();
    ASSERT_TRUE(EngineLists("Kestrel_Hotplug", false));
    const std::vector<std::string> entries = OpenMenu();
    EXPECT_FALSE(Has(entries, "Kestrel_Hotplug"));
    EXPECT_TRUE(Has(entries, "Kestrel_Menu_1"));
}

TEST_F(SoundcardMenuTest, WithTheServerStoppedTheMenuOpensPromptlyWithTheLastList) {
    if (!m_bServer) {
        GTEST_SKIP() << "no sound server of the test's own (is pulseaudio installed?)";
    }
    ASSERT_TRUE(EngineLists("Kestrel_Menu_2"));
    const std::vector<std::string> before = OpenMenu();
    ASSERT_EQ(before, (std::vector<std::string>{"Kestrel_Menu_1", "*Kestrel_Menu_2"}));

    const testing::CFrozenSoundServer frozen(m_server.PidFile());
    ASSERT_TRUE(frozen.IsFrozen());
    for (int i = 0; i < 3; ++i) {
        Clock::duration took{};
        EXPECT_EQ(OpenMenu(&took), before) << "opening " << i;
        EXPECT_LT(took, kPromptly) << "opening " << i;
    }
    // Choosing from it needs no server either: the choice is stored, nothing opens (audio off).
    m_view->OpenContextMenu(1, QPoint(10, 10));
    m_view->ExecuteCommand(
        ViewCommand::kSoundcardFirst +
        static_cast<int>(std::find(before.begin(), before.end(), "Kestrel_Menu_1") -
                         before.begin()));
    m_view->ContextMenu().Menu().hide();
    EXPECT_EQ(m_view->Model().Pane(1).channel.m_strSoundcardName, "Kestrel_Menu_1");
}

// A channel's card that is gone is ticked nowhere, not even as the card that has its number now.
TEST_F(SoundcardMenuTest, ACardThatIsGoneIsTickedNowhere) {
    if (!m_bServer) {
        GTEST_SKIP() << "no sound server of the test's own (is pulseaudio installed?)";
    }
    const std::optional<std::uint32_t> other = testing::SinkNumber("kestrel_menu_1");
    ASSERT_TRUE(other);
    m_second.Unload();
    ASSERT_TRUE(EngineLists("Kestrel_Menu_2", false));
    const std::vector<SoundcardEntry> cards = m_engine.Soundcards("Kestrel_Menu_2", *other);
    ASSERT_FALSE(cards.empty());
    EXPECT_TRUE(std::none_of(cards.begin(), cards.end(),
                             [](const SoundcardEntry& card) { return card.chosen; }));
}

// Two cards of one make are two entries; choosing one ticks it alone, by the rule the open uses.
TEST_F(SoundcardMenuTest, TwinSoundcardsAreListedApartAndTickedAlone) {
    if (!m_bServer) {
        GTEST_SKIP() << "no sound server of the test's own (is pulseaudio installed?)";
    }
    const testing::CTestSink second("kestrel_twin_b", "Kestrel_Twin_Card");
    const testing::CTestSink first("kestrel_twin_a", "Kestrel_Twin_Card");
    ASSERT_TRUE(EngineLists("Kestrel_Twin_Card (2)"));
    ASSERT_TRUE(EngineLists("Kestrel_Twin_Card (1)"));
    const std::vector<std::string> entries = OpenMenu();
    const auto twin = std::find(entries.begin(), entries.end(), "Kestrel_Twin_Card (2)");
    ASSERT_NE(twin, entries.end());

    Choose(twin - entries.begin());
    EXPECT_EQ(m_view->Model().Pane(1).channel.m_strSoundcardName, "Kestrel_Twin_Card (2)");
    EXPECT_EQ(m_view->Model().Pane(1).channel.m_nSoundcardIndex,
              static_cast<std::int32_t>(second.Index()));

    std::vector<std::string> ticked;
    for (const std::string& entry : OpenMenu()) {
        if (entry.starts_with("*")) {
            ticked.push_back(entry);
        }
    }
    EXPECT_EQ(ticked, (std::vector<std::string>{"*Kestrel_Twin_Card (2)"}));

    // The open finds the same card by the same rule.
    std::string device;
    std::string detail;
    ASSERT_EQ(ResolveSoundcard("Kestrel_Twin_Card (2)", second.Index(), device, detail), kAudioOk)
        << detail;
    EXPECT_EQ(device, "kestrel_twin_b");
}

// With one of three twins gone, the menu lists the others under the numbers they had, and ticks
// the channel's own card, or none when its card is the one gone.
TEST_F(SoundcardMenuTest, TwinsThatStayKeepTheirNumbersAndTheirTick) {
    if (!m_bServer) {
        GTEST_SKIP() << "no sound server of the test's own (is pulseaudio installed?)";
    }
    testing::CTestSink first("kestrel_trip_a", "Kestrel_Trip");
    const testing::CTestSink second("kestrel_trip_b", "Kestrel_Trip");
    const testing::CTestSink third("kestrel_trip_c", "Kestrel_Trip");
    ASSERT_TRUE(EngineLists("Kestrel_Trip (3)"));
    const std::vector<std::string> all = OpenMenu();
    const auto chosen = std::find(all.begin(), all.end(), "Kestrel_Trip (3)");
    ASSERT_NE(chosen, all.end());
    Choose(chosen - all.begin());
    const unsigned firstNumber = first.Index();

    first.Unload();
    ASSERT_TRUE(EngineLists("Kestrel_Trip (1)", false));
    std::vector<std::string> twins;
    for (const std::string& entry : OpenMenu()) {
        if (entry.find("Kestrel_Trip") != std::string::npos) {
            twins.push_back(entry);
        }
    }
    EXPECT_EQ(twins, (std::vector<std::string>{"Kestrel_Trip (2)", "*Kestrel_Trip (3)"}));
    const std::vector<SoundcardEntry> cards = m_engine.Soundcards("Kestrel_Trip (1)", firstNumber);
    EXPECT_TRUE(std::none_of(cards.begin(), cards.end(),
                             [](const SoundcardEntry& card) { return card.chosen; }));
}

}  // namespace
}  // namespace kestrel
