// What a pane's context menu shows.
#include <gtest/gtest.h>

#include "display/ContextMenuModel.h"
#include "tests/display/GridFakes.h"
#include "tests/display/GridSets.h"
#include "tests/support/PumpedCallQueue.h"

namespace kestrel {
namespace {

class ContextMenuModelTest : public ::testing::Test {
  protected:
    ContextMenuModelTest() {
        m_defns.Add(testing::MakeSet("set", {{.frequency = 7050000,
                                              .audio = true,
                                              .soundcard = "B & B",
                                              .mode = 6,
                                              .bandwidth = 12000},
                                             {.frequency = 7060000, .bandwidth = 12500}}));
        m_model.LoadSettings();
        m_model.SetClientSize(604, 300);
        m_model.SelectChannelSet(5100);
        m_engine.soundcards = {{"A", 1}, {"B & B", 2}};
        m_model.TakeSoundcards(1);
    }

    static std::vector<int> Checked(const std::vector<MenuEntry>& entries) {
        std::vector<int> ids;
        for (const MenuEntry& entry : entries) {
            if (entry.checked) {
                ids.push_back(entry.id);
            }
        }
        return ids;
    }
    static std::vector<int> CheckedBandwidths(const ContextMenuModel& menu) {
        std::vector<int> ids;
        for (const MenuGroup& group : menu.bandwidths) {
            for (const int id : Checked(group.entries)) {
                ids.push_back(id);
            }
        }
        return ids;
    }

    CChannelDefns m_defns;
    testing::CRecordingEngine m_engine;
    testing::CFakeConsole m_console;
    testing::CMemoryGridSettings m_settings;
    testing::CPumpedCallQueue m_ui;
    CDefnsWriter m_writer{""};
    CChannelGridModel m_model{m_engine, m_console, m_settings, m_defns, m_writer, m_ui};
};

TEST_F(ContextMenuModelTest, ConsolePaneAgainstAChannelPane) {
    const ContextMenuModel console = BuildContextMenu(m_model, 0);
    EXPECT_TRUE(console.addConsole.enabled);
    EXPECT_FALSE(console.enable.enabled);
    EXPECT_TRUE(console.enable.checked);
    EXPECT_FALSE(console.modeEnabled);
    EXPECT_FALSE(console.bandwidthEnabled);
    EXPECT_FALSE(console.audioEnable.checked);

    const ContextMenuModel channel = BuildContextMenu(m_model, 1);
    EXPECT_FALSE(channel.addConsole.enabled);
    EXPECT_TRUE(channel.enable.enabled);
    EXPECT_TRUE(channel.modeEnabled);
    EXPECT_TRUE(channel.bandwidthEnabled);
    EXPECT_TRUE(channel.audioEnable.checked);
    for (const ContextMenuModel* menu : {&console, &channel}) {
        EXPECT_FALSE(menu->recordMp3.enabled);
        EXPECT_FALSE(menu->recordIq.enabled);
    }
}

TEST_F(ContextMenuModelTest, SubmenusCheckTheChannelsOwnEntries) {
    const ContextMenuModel menu = BuildContextMenu(m_model, 1);
    ASSERT_EQ(menu.soundcards.size(), 2U);
    EXPECT_EQ(menu.soundcards[1].caption, "B && B");
    EXPECT_EQ(Checked(menu.soundcards), (std::vector<int>{5321}));
    ASSERT_EQ(menu.modes.size(), 12U);
    EXPECT_EQ(menu.modes[8].caption, "Sync: AM");
    EXPECT_EQ(Checked(menu.modes), (std::vector<int>{5066}));
    ASSERT_EQ(menu.bandwidths.size(), 7U);
    EXPECT_EQ(menu.bandwidths[1].caption, "11 kHz...");
    EXPECT_EQ(menu.bandwidths[1].entries[1].caption, "12 kHz");
    EXPECT_EQ(menu.bandwidths[6].entries.size(), 4U);  // 61 .. 64
    EXPECT_EQ(CheckedBandwidths(menu), (std::vector<int>{5212}));

    // The soundcards are taken from the engine at each opening, the pane's own one ticked.
    m_model.TakeSoundcards(2);
    const ContextMenuModel offGrid = BuildContextMenu(m_model, 2);  // 12.5 kHz, no soundcard
    EXPECT_TRUE(CheckedBandwidths(offGrid).empty());
    EXPECT_TRUE(Checked(offGrid.soundcards).empty());
}

}  // namespace
}  // namespace kestrel
