// The command ids of the grid's menus and what each stands for.
#include <gtest/gtest.h>

#include <set>

#include "core/DemodMode.h"
#include "display/ViewCommands.h"

namespace kestrel {
namespace {

// Checks how menu command ids turn into values: tuning steps, modes, bandwidths, soundcards, sets
// and display ratios. The lookups return an optional, because 0 is a real answer for several of
// them and must stay distinct from an id that means nothing. The cases sit at the ends of each id
// range, where an off-by-one would show.
TEST(ViewCommandsTest, StepButtonsCoverTheirIds) {
    const std::pair<int, std::optional<std::int32_t>> cases[] = {
        {5364, 1}, {5369, 100000}, {5355, -1},           {5350, -100000},      {5352, -1000},
        {5356, 0}, {5363, 0},      {5349, std::nullopt}, {5370, std::nullopt},
    };
    for (const auto& [id, step] : cases) {
        EXPECT_EQ(StepForCommand(id), step) << id;
    }
    // insert reports false for an id already in the set, so two buttons sharing a command fail
    // here.
    std::set<int> ids;
    for (const StepButton& button : kStepButtons) {
        EXPECT_TRUE(ids.insert(button.id).second) << button.id;
    }
}

TEST(ViewCommandsTest, OnlyListedModesAndBandwidthsAreCommands) {
    EXPECT_EQ(ModeForCommand(5060), 0);
    EXPECT_EQ(ModeForCommand(5070), 10);
    EXPECT_EQ(ModeForCommand(5073), 13);
    // The mode is the id less 5060, as 5073 gives 13, but the range has gaps: 5063 and 5069 lie
    // inside it and still name no mode.
    for (const int unlisted : {5063, 5069, 5074, 5077, 5099, 5059}) {
        EXPECT_EQ(ModeForCommand(unlisted), std::nullopt) << unlisted;
    }
    for (const ModeMenuItem& item : kModeMenu) {
        EXPECT_NE(ModeName(item.mode), "MODE") << item.caption;
    }
    EXPECT_EQ(BandwidthKhzForCommand(5201), 1);
    EXPECT_EQ(BandwidthKhzForCommand(5264), 64);
    EXPECT_EQ(BandwidthKhzForCommand(5200), std::nullopt);
    EXPECT_EQ(BandwidthKhzForCommand(5265), std::nullopt);
    EXPECT_EQ(BandwidthGroupLast(11), 20);
    EXPECT_EQ(BandwidthGroupLast(61), 64);
}

TEST(ViewCommandsTest, ListEntriesOnlyWithinTheirLists) {
    EXPECT_EQ(SoundcardForCommand(5320, 3), 0U);
    EXPECT_EQ(SoundcardForCommand(5322, 3), 2U);
    EXPECT_EQ(SoundcardForCommand(5323, 3), std::nullopt);
    // However long the list, it may not run into the next ids: 5350 is already the -100000 step.
    EXPECT_EQ(SoundcardForCommand(5350, 100), std::nullopt);
    EXPECT_EQ(SetForCommand(5100, 1), 0U);
    EXPECT_EQ(SetForCommand(5101, 1), std::nullopt);
    EXPECT_EQ(SetForCommand(5200, 1000), std::nullopt);
    EXPECT_EQ(RatioForCommand(32808), 0);
    EXPECT_EQ(RatioForCommand(32803), 3);
    EXPECT_EQ(RatioForCommand(32809), std::nullopt);
}

TEST(ViewCommandsTest, MenuTextShowsAmpersandsLiterally) {
    // Qt menus read a single ampersand as a shortcut mark, so each one is doubled.
    EXPECT_EQ(LiteralMenuText("Speakers & Headphones"), "Speakers && Headphones");
    EXPECT_EQ(LiteralMenuText("&&"), "&&&&");
    EXPECT_EQ(LiteralMenuText("plain"), "plain");
}

}  // namespace
}  // namespace kestrel
