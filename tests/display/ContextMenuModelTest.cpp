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
        m_model.SetClientSize(804, 300);
        m_model.SetLayoutCell(3);  // one row of four: the console, both channels, an empty pane
        m_model.SelectChannelSet(5100);
        m_engine.soundcards = {{"A", 1}, {"B & B", 2}};
    }

    // The menu of a pane as it opens: the pane selected, its soundcards taken, each item as
    // the grid's update rules show its command.
    ContextMenuModel Open(int pane) {
        m_model.SelectPane(pane);
        m_model.TakeSoundcards(pane);
        return BuildContextMenu(m_model, [this](unsigned id) {
            const ViewCommandState grid = m_model.StateOf(static_cast<int>(id));
            CommandState state;
            state.enabled = grid.enabled;
            state.checked = grid.checked;
            return state;
        });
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

// How a pane's items stand, against the link: an item is enabled exactly when its command
// would act on that pane.
struct PaneMenuCase {
    const char* what;
    int pane;
    bool linkOpen;
    bool addConsole;  // enabled
    bool enable;      // enabled
    bool enableChecked;
    bool audioChecked;
    bool bandAndMode;  // the Mode and Bandwidth submenus enabled
};

TEST_F(ContextMenuModelTest, EachItemIsEnabledExactlyWhenItsCommandActs) {
    const PaneMenuCase cases[] = {
        // Add Console copies the console's channel while the link is open, from any pane.
        {"console pane, link closed", 0, false, false, false, true, false, false},
        {"console pane, link open", 0, true, true, false, true, false, false},
        {"channel pane, link closed", 1, false, false, true, true, true, true},
        {"channel pane, link open", 1, true, true, true, true, true, true},
        // Re-applying the set would undo Enable on a pane that shows no channel of the set.
        {"empty pane", 3, true, true, false, false, false, true},
    };
    for (const PaneMenuCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_console.linkOpen = c.linkOpen;
        const ContextMenuModel menu = Open(c.pane);
        EXPECT_EQ(menu.addConsole.enabled, c.addConsole);
        EXPECT_EQ(menu.enable.enabled, c.enable);
        EXPECT_EQ(menu.enable.checked, c.enableChecked);
        EXPECT_TRUE(menu.audioEnable.enabled);
        EXPECT_EQ(menu.audioEnable.checked, c.audioChecked);
        EXPECT_EQ(menu.modeEnabled, c.bandAndMode);
        EXPECT_EQ(menu.bandwidthEnabled, c.bandAndMode);
        EXPECT_TRUE(menu.edit.enabled);
        EXPECT_FALSE(menu.recordMp3.enabled);
        EXPECT_FALSE(menu.recordIq.enabled);
    }
}

// A step button is offered only while its step lands within 1 Hz .. 2^32 - 1 Hz.
TEST_F(ContextMenuModelTest, StepButtonsThatWouldLeaveTheBandAreDisabled) {
    const auto enabledSteps = [](const ContextMenuModel& menu) {
        std::vector<std::int32_t> steps;
        for (std::size_t i = 0; i < menu.steps.size(); ++i) {
            EXPECT_EQ(menu.steps[i].id, kStepButtons.at(i).id);
            if (menu.steps[i].enabled) {
                steps.push_back(kStepButtons.at(i).stepHz);
            }
        }
        return steps;
    };
    const std::vector<std::int32_t> up{1, 10, 100, 1000, 10000, 100000};
    EXPECT_EQ(enabledSteps(Open(3)), up) << "an empty pane stands at 0 Hz";
    m_model.ExecuteCommand(5350);  // -100 kHz: 6 950 000 Hz
    std::vector<std::int32_t> all = up;
    for (const std::int32_t step : up) {
        all.push_back(-step);
    }
    EXPECT_EQ(enabledSteps(Open(1)), all);
}

TEST_F(ContextMenuModelTest, SubmenusCheckTheChannelsOwnEntries) {
    const ContextMenuModel menu = Open(1);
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
    const ContextMenuModel offGrid = Open(2);  // 12.5 kHz, no soundcard
    EXPECT_TRUE(CheckedBandwidths(offGrid).empty());
    EXPECT_TRUE(Checked(offGrid.soundcards).empty());
}

}  // namespace
}  // namespace kestrel
