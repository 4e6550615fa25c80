#pragma once
// What a pane's context menu shows when it opens: its items, and the entries of the three
// submenus that are rebuilt at each opening (soundcards, modes, bandwidths). Whether an item is
// enabled and checked is what the command table's update rules say of its command, as for every
// other control; a submenu is enabled while one of its items is. Captions of soundcards are
// shown literally.
#include <functional>
#include <string>
#include <vector>

#include "core/CommandRegistry.h"
#include "display/ChannelGridModel.h"

namespace kestrel {

struct MenuEntry {
    int id = 0;
    std::string caption;
    bool enabled = true;
    bool checked = false;
    bool checkable = false;  // shows a check mark when checked
};

struct MenuGroup {
    std::string caption;  // "1 kHz...", "11 kHz...", ...
    std::vector<MenuEntry> entries;
};

// What the mini bar's filter slider shows: the channel's stored edges, in a range that holds
// them (0 .. FilterWidth, widened to take in edges outside it), so that showing them moves
// neither edge.
struct FilterSliderRange {
    int left = 0;
    int right = 0;
    int min = 0;
    int max = 0;
    bool operator==(const FilterSliderRange&) const = default;
};

struct ContextMenuModel {
    MenuEntry edit;
    MenuEntry addConsole;
    MenuEntry audioEnable;
    MenuEntry enable;
    MenuEntry recordMp3;
    MenuEntry recordIq;
    bool soundcardEnabled = true;
    std::vector<MenuEntry> soundcards;
    bool modeEnabled = true;
    std::vector<MenuEntry> modes;
    bool bandwidthEnabled = true;
    std::vector<MenuGroup> bandwidths;
    std::vector<MenuEntry> steps;  // the mini bar's step buttons, in their order
    FilterSliderRange filter;
};

FilterSliderRange FilterSliderFor(const CDefnChannel& channel);

// How the command table shows a command (its update rules, asked with the grid's view in front).
using MenuStates = std::function<CommandState(unsigned id)>;

// The menu for the grid's selected pane, its soundcard entries from the grid's soundcard list
// and each item's state from states.
ContextMenuModel BuildContextMenu(const CChannelGridModel& grid, const MenuStates& states);

}  // namespace kestrel
