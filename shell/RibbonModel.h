#pragma once
// The ribbon as data: the application menu, the tabs with their groups and controls, the small
// buttons at the right end of the tab row and the quick-access bar, each control with its
// command id, kind, caption, image and whether it starts a new group of controls. The lists
// that the drop-downs show are made here too, afresh each time a list opens, so that no list
// ever leaves its id range. The widgets only draw what this describes.
#include <filesystem>
#include <string>
#include <vector>

#include "display/ViewCommands.h"

namespace kestrel {

class CChannelDefns;

namespace RibbonId {
// Drop-downs that are lists, not commands.
inline constexpr unsigned kPaletteList = 42;
inline constexpr unsigned kRatioList = 46;
inline constexpr unsigned kThemeList = 62;
inline constexpr unsigned kSpeedList = 70;
inline constexpr unsigned kHelpList = 71;
inline constexpr unsigned kSetList = ViewCommand::kSetSelector;
inline constexpr unsigned kLayout = ViewCommand::kLayout;

inline constexpr unsigned kRibbonExpand = 32809;
inline constexpr unsigned kRibbonMinimize = 32810;
inline constexpr unsigned kPaletteFirst = 5040;
inline constexpr unsigned kPaletteLast = 5049;
inline constexpr unsigned kSpeedFirst = 5050;
inline constexpr unsigned kSpeedLast = 5059;
inline constexpr unsigned kHelpFirst = 5300;
inline constexpr unsigned kHelpLast = 5319;
}  // namespace RibbonId

enum class RibbonControlKind {
    kButton,    // runs its command
    kDropDown,  // opens a list of items, refilled each time it opens
    kGallery,   // opens the channel-layout picker
};

struct RibbonControl {
    unsigned id = 0;
    RibbonControlKind kind = RibbonControlKind::kButton;
    // Empty: the command's tooltip text is the caption.
    std::string caption;
    int image = 0;  // the image's number; 0 for none
    int imageSize = 32;
    int imageIndex = 0;        // the image's place in a strip of images
    int checkedImage = 0;      // shown while checked; 0 for none
    bool beginsGroup = false;  // a separator before it
    bool showsCaption = true;  // small buttons may show the image alone
    // The button shows a check mark, or (a drop-down) its items do.
    bool checks = false;
    // Drop-downs that are only lists stay enabled and take no part in command updating.
    bool updated = true;
    bool operator==(const RibbonControl&) const = default;
};

struct RibbonGroup {
    std::string caption;
    std::vector<RibbonControl> controls;
};

struct RibbonTab {
    std::string caption;
    std::vector<RibbonGroup> groups;
};

// An entry of the application menu or of a drop-down's list.
struct RibbonListItem {
    unsigned id = 0;
    std::string caption;
    bool beginsGroup = false;
    bool operator==(const RibbonListItem&) const = default;
};

struct RibbonModel {
    static constexpr int kApplicationImage = 6;
    static constexpr int kMinimizeStripImage = 49;  // two 16-px images: minimise, expand

    std::string applicationMenuCaption;
    std::vector<RibbonListItem> applicationMenu;
    std::vector<RibbonTab> tabs;
    std::vector<RibbonControl> tabRow;
    std::vector<RibbonControl> quickAccess;
};

// The whole ribbon; one monitor button per monitor when there are two or more.
RibbonModel MakeRibbonModel(int monitorCount);

// The lists of the drop-downs, as they read when they open.
// The lists whose items never change (palettes, speeds, themes, ratios); empty for the others.
std::vector<RibbonListItem> FixedListItems(unsigned listId);
std::vector<RibbonListItem> PaletteListItems();
std::vector<RibbonListItem> SpeedListItems();
std::vector<RibbonListItem> RatioListItems();
std::vector<RibbonListItem> ThemeListItems();
// One item per set, in list order, captions shown literally; at most 100.
std::vector<RibbonListItem> ChannelSetListItems(const CChannelDefns& defns);
// The help documents: the files of folder whose names end in ".pdf" in any case, in name
// order, each readable; at most 20.
std::vector<std::filesystem::path> FindHelpDocuments(const std::filesystem::path& folder);
std::vector<RibbonListItem> HelpDocumentListItems(const std::vector<std::filesystem::path>& docs);

}  // namespace kestrel
