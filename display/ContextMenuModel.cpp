#include "display/ContextMenuModel.h"

#include "core/Format.h"
#include "display/ViewCommands.h"

namespace kestrel {

ContextMenuModel BuildContextMenu(const CChannelGridModel& grid, int pane) {
    const CDefnChannel& channel = grid.Pane(pane).channel;
    const bool console = grid.IsConsolePane(pane);
    ContextMenuModel menu;
    menu.edit = {ViewCommand::kEdit, "Edit Channel", true, false};
    menu.addConsole = {ViewCommand::kAddConsole, "Add Console", console, false};
    menu.audioEnable = {ViewCommand::kAudioEnable, "Audio Enable", true, channel.m_bAudio, true};
    menu.enable = {ViewCommand::kEnable, "Enable", !console, channel.m_bEnable, true};
    menu.recordMp3 = {ViewCommand::kRecordMp3, "Audio: MP3", false, false};
    menu.recordIq = {ViewCommand::kRecordIq, "Data: IQ", false, false};

    const std::vector<SoundcardEntry>& soundcards = grid.Soundcards();
    for (std::size_t s = 0; s < soundcards.size(); ++s) {
        const int id = ViewCommand::kSoundcardFirst + static_cast<int>(s);
        if (id > ViewCommand::kSoundcardLast) {
            break;
        }
        menu.soundcards.push_back(
            {id, LiteralMenuText(soundcards[s].name), true, soundcards[s].chosen, true});
    }

    menu.modeEnabled = !console;
    for (const ModeMenuItem& item : kModeMenu) {
        menu.modes.push_back({ViewCommand::kModeFirst + item.mode, item.caption, true,
                              item.mode == channel.m_nMode, true});
    }

    menu.bandwidthEnabled = !console;
    for (const int first : kBandwidthGroupStarts) {
        MenuGroup group{StrFormat("%d kHz...", first), {}};
        for (int khz = first; khz <= BandwidthGroupLast(first); ++khz) {
            group.entries.push_back(
                {ViewCommand::kBandwidthFirst + khz, StrFormat("%d kHz", khz), true,
                 static_cast<std::uint32_t>(khz) * 1000U == channel.m_nBandwidthHz, true});
        }
        menu.bandwidths.push_back(std::move(group));
    }
    return menu;
}

}  // namespace kestrel
