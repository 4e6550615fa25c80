/*
 * Builds the pane's context menu as plain data. Each command's enabled and checked state comes
 * from the states callback, while the soundcard names and the filter values come from the grid.
 * The mode and bandwidth submenus are enabled when at least one of their entries is.
 */
#include "display/ContextMenuModel.h"

#include <algorithm>

#include "core/Format.h"
#include "display/ViewCommands.h"

namespace kestrel {

namespace {

MenuEntry Entry(const MenuStates& states, int id, std::string caption, bool checkable) {
    const CommandState state = states(static_cast<unsigned>(id));
    return {id, std::move(caption), state.enabled, state.checked, checkable};
}

// False for an empty list.
bool AnyEnabled(const std::vector<MenuEntry>& entries) {
    return std::any_of(entries.begin(), entries.end(),
                       [](const MenuEntry& entry) { return entry.enabled; });
}

}  // namespace

ContextMenuModel BuildContextMenu(const CChannelGridModel& grid, const MenuStates& states) {
    ContextMenuModel menu;
    menu.edit = Entry(states, ViewCommand::kEdit, "Edit Channel", false);
    menu.addConsole = Entry(states, ViewCommand::kAddConsole, "Add Console", false);
    menu.audioEnable = Entry(states, ViewCommand::kAudioEnable, "Audio Enable", true);
    menu.enable = Entry(states, ViewCommand::kEnable, "Enable", true);
    menu.recordMp3 = Entry(states, ViewCommand::kRecordMp3, "Audio: MP3", false);
    menu.recordIq = Entry(states, ViewCommand::kRecordIq, "Data: IQ", false);

    const std::vector<SoundcardEntry>& soundcards = grid.Soundcards();
    for (std::size_t s = 0; s < soundcards.size(); ++s) {
        // The id is the position in the grid's list, so a menu built before the next
        // TakeSoundcards no longer matches after it. Cards beyond the last id are left out.
        const int id = ViewCommand::kSoundcardFirst + static_cast<int>(s);
        if (id > ViewCommand::kSoundcardLast) {
            break;
        }
        menu.soundcards.push_back(Entry(states, id, LiteralMenuText(soundcards[s].name), true));
    }

    for (const ModeMenuItem& item : kModeMenu) {
        menu.modes.push_back(
            Entry(states, ViewCommand::kModeFirst + item.mode, item.caption, true));
    }
    menu.modeEnabled = AnyEnabled(menu.modes);

    menu.bandwidthEnabled = false;
    for (const int first : kBandwidthGroupStarts) {
        MenuGroup group{StrFormat("%d kHz...", first), {}};
        // Both ends of the group are included, and the id carries the width in kHz.
        for (int khz = first; khz <= BandwidthGroupLast(first); ++khz) {
            group.entries.push_back(
                Entry(states, ViewCommand::kBandwidthFirst + khz, StrFormat("%d kHz", khz), true));
        }
        // Worked out before the group is moved away.
        menu.bandwidthEnabled = menu.bandwidthEnabled || AnyEnabled(group.entries);
        menu.bandwidths.push_back(std::move(group));
    }
    for (const StepButton& step : kStepButtons) {
        menu.steps.push_back(Entry(states, step.id, step.caption, false));
    }
    menu.filter = FilterSliderFor(grid.Pane(grid.SelectedPane()).channel);
    return menu;
}

// The range is widened to hold 0 and both edges. Edges -2800 and -300 with width 4000 give -2800
// to 4000; edges 300 and 3200 with width 3000 give 0 to 3200.
FilterSliderRange FilterSliderFor(const CDefnChannel& channel) {
    const int low = channel.m_nFilterLow;
    const int high = channel.m_nFilterHigh;
    return {low, high, std::min({0, low, high}), std::max({channel.m_nFilterWidth, low, high})};
}

}  // namespace kestrel
