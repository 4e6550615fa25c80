/*
 * Builds the ribbon's description as plain values: small helpers fill in single controls, the Make
 * functions arrange them, and MakeRibbonModel joins the parts. The items of the drop-downs come
 * from separate functions, most simply numbered from the first id of a range, so an id leads back
 * to a position; ratio items instead bring ids from their own table. Lists fed by sets or files
 * are cut off at the end of their range. For help, FindHelpDocuments chooses the files and
 * HelpDocumentListItems numbers that same vector.
 */
#include "shell/RibbonModel.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "core/StringHelper.h"
#include "definitions/ChannelDefns.h"
#include "display/Palettes.h"
#include "display/ViewCommands.h"
#include "shell/CommandIds.h"
#include "shell/MonitorLayout.h"
#include "shell/ThemeTable.h"

namespace kestrel {
namespace {

using Kind = RibbonControlKind;

// Both ends of a range are usable, hence the 1: 5319 - 5300 + 1 = 20 documents.
constexpr std::size_t kMaxHelpDocuments = RibbonId::kHelpLast - RibbonId::kHelpFirst + 1;
constexpr std::size_t kMaxSets = ViewCommand::kSetLast - ViewCommand::kSetFirst + 1;

RibbonControl Button(unsigned id, int image, bool beginsGroup = false) {
    RibbonControl control;
    control.id = id;
    control.image = image;
    control.beginsGroup = beginsGroup;
    return control;
}

// Takes and returns the control by value, so that such helpers nest, as in
// Small(Checked(Button(...))).
RibbonControl Checked(RibbonControl control) {
    control.checks = true;
    return control;
}

RibbonControl List(unsigned id, std::string caption, int image) {
    RibbonControl control;
    control.id = id;
    control.kind = Kind::kDropDown;
    control.caption = std::move(caption);
    control.image = image;
    // Off for lists in general; MakeTabs turns it back on for the set list.
    control.updated = false;
    return control;
}

// The Home tab and the quick-access bar share this command and differ only in picture, size and
// separator: image 30 at 32 pixels, image 29 at 16.
RibbonControl Layout(int image, int size, bool beginsGroup) {
    RibbonControl control = Button(RibbonId::kLayout, image, beginsGroup);
    control.kind = Kind::kGallery;
    control.caption = "Layout";
    control.imageSize = size;
    return control;
}

RibbonControl Small(RibbonControl control, bool showsCaption) {
    control.imageSize = 16;
    control.showsCaption = showsCaption;
    return control;
}

// Controls that need more than the helpers offer are prepared first, then copied into the nested
// table, whose order is the order of tabs, groups and controls.
std::vector<RibbonTab> MakeTabs() {
    using namespace CommandId;
    RibbonControl setList = List(RibbonId::kSetList, "Select", 53);
    setList.updated = true;  // the grid enables it
    RibbonControl edit = Button(ViewCommand::kEdit, 32, true);
    edit.caption = "Edit Current";
    RibbonControl editAll = Button(ViewCommand::kChannelDefinitions, 68);
    editAll.caption = "Edit All Definitions";
    RibbonControl demod = Checked(Button(kDemodEnable, 76, true));
    demod.checkedImage = 75;

    return {
        {"Home",
         {
             {"Vantreco Console", {Button(kConnect, 27), Button(kCloseConnection, 31)}},
             {"Channels",
              {setList, Layout(30, 32, true), Checked(Button(ViewCommand::kShowConsole, 63)),
               Button(ViewCommand::kAddConsole, 19), edit, editAll, demod}},
             {"Waterfall",
              {Checked(List(RibbonId::kPaletteList, "Palette", 26)),
               Checked(List(RibbonId::kRatioList, "Ratio", 47)),
               Checked(Button(kShowMain, 22, true)),
               Checked(List(RibbonId::kSpeedList, "Speed", 58)), Checked(Button(kEnhanced, 33))}},
         }},
        {"Tools",
         {
             {"General", {Button(kScreenCapture, 24)}},
             {"Browse",
              {Button(kBrowseRegistry, 48), Button(kBrowseUserFiles, 23),
               Button(kBrowseScreenCaptures, 45)}},
             {"Display",
              {Checked(List(RibbonId::kThemeList, "Theme", 61)),
               Checked(Button(kHighQuality, 71))}},
         }},
        {"Help",
         {
             {"Help",
              {Button(kHomePage, 34), Button(kSupportPage, 44),
               List(RibbonId::kHelpList, "PDF", 72)}},
         }},
    };
}

std::vector<RibbonControl> MakeTabRow(int monitorCount) {
    // One strip holds both images: minimise first, expand second.
    RibbonControl expand =
        Small(Button(RibbonId::kRibbonExpand, RibbonModel::kMinimizeStripImage), false);
    // Both buttons name the same strip, so this index alone tells their pictures apart; minimise
    // keeps the default 0.
    expand.imageIndex = 1;
    RibbonControl minimize =
        Small(Button(RibbonId::kRibbonMinimize, RibbonModel::kMinimizeStripImage), false);
    std::vector<RibbonControl> row{expand, minimize};
    // A single monitor leaves nothing to choose, so it gets no button.
    if (monitorCount > 1) {
        constexpr int kMaxButtons = MonitorCommand::kLast - MonitorCommand::kFirst + 1;
        // At most 5039 - 5020 + 1 = 20 buttons. One more would take id 5040, which is the first
        // palette's.
        const int shown = std::min(monitorCount, kMaxButtons);
        for (int i = 0; i < shown; ++i) {
            RibbonControl monitor =
                Small(Checked(Button(MonitorCommand::kFirst + static_cast<unsigned>(i), 40)), true);
            // Captions count from 1 and ids from 0: the third button reads "-3-" and sends 5022.
            monitor.caption = "-" + std::to_string(i + 1) + "-";
            row.push_back(monitor);
        }
    }
    // It has neither image nor caption of its own, so the command's tooltip text is what it shows.
    RibbonControl fullScreen = Small(Checked(Button(CommandId::kFullScreen, 0, true)), true);
    row.push_back(fullScreen);
    return row;
}

std::vector<RibbonControl> MakeQuickAccess() {
    using namespace CommandId;
    return {Small(Button(kConnect, 27), false), Small(Button(kCloseConnection, 31), false),
            Small(Layout(29, 16, false), false), Small(Button(kScreenCapture, 24), false)};
}

std::vector<RibbonListItem> Numbered(unsigned first, std::initializer_list<const char*> captions) {
    std::vector<RibbonListItem> items;
    for (const char* caption : captions) {
        // The size is read before the item is added, so it is the item's index: "Slow" gets 5050,
        // "Medium" 5051 and "Fast" 5052.
        items.push_back({first + static_cast<unsigned>(items.size()), caption, false});
    }
    return items;
}

bool EndsWithPdf(std::string_view name) {
    constexpr std::string_view kExtension = ".pdf";
    // The length is tested first because a shorter name would make the start position wrap and
    // substr throw.
    return name.size() >= kExtension.size() &&
           EqualsNoCase(name.substr(name.size() - kExtension.size()), kExtension);
}

}  // namespace

// The number of monitor buttons is settled here, so a change in the monitors needs a newly made
// model.
RibbonModel MakeRibbonModel(int monitorCount) {
    using namespace CommandId;
    RibbonModel model;
    model.applicationMenuCaption = "&File";
    // In a caption the ampersand marks the access key and the tab sets off the shortcut; true puts
    // a separator before the entry.
    model.applicationMenu = {
        {kFileNew, "&New\tCtrl+N", false},
        {kFileOpen, "&Open...\tCtrl+O", false},
        {kFilePrintSetup, "P&rint Setup...", true},
        {kFileRecentFile, "Recent File", true},
        {kRestart, "&Restart", false},
        {kAppExit, "E&xit", true},
    };
    model.tabs = MakeTabs();
    model.tabRow = MakeTabRow(monitorCount);
    model.quickAccess = MakeQuickAccess();
    return model;
}

std::vector<RibbonListItem> FixedListItems(unsigned listId) {
    switch (listId) {
        case RibbonId::kPaletteList:
            return PaletteListItems();
        case RibbonId::kSpeedList:
            return SpeedListItems();
        case RibbonId::kThemeList:
            return ThemeListItems();
        case RibbonId::kRatioList:
            return RatioListItems();
        // The help and set lists also end up here, since their items depend on data the caller
        // must pass to their own functions.
        default:
            return {};
    }
}

std::vector<RibbonListItem> PaletteListItems() {
    std::vector<RibbonListItem> items;
    items.reserve(kPaletteCount);
    // Nothing caps this list: kPaletteCount must not exceed 10, or the ids run past kPaletteLast.
    for (int i = 0; i < kPaletteCount; ++i) {
        items.push_back(
            {RibbonId::kPaletteFirst + static_cast<unsigned>(i), PaletteName(i), false});
    }
    return items;
}

std::vector<RibbonListItem> SpeedListItems() {
    return Numbered(RibbonId::kSpeedFirst, {"Slow", "Medium", "Fast"});
}

std::vector<RibbonListItem> RatioListItems() {
    // By ratio, as the ratio menu reads: scope only, then the wide to the tall grids.
    auto byRatio = kRatioItems;
    // Sorts a copy; each item carries its id along, so the order shown has no effect on which
    // command runs.
    std::ranges::sort(byRatio, {}, &RatioItem::ratio);
    std::vector<RibbonListItem> items;
    items.reserve(byRatio.size());
    for (const RatioItem& ratio : byRatio) {
        // The size is still 1 when the second item is made, which puts the separator between the
        // scope-only entry and the grids.
        items.push_back({static_cast<unsigned>(ratio.id), ratio.caption, items.size() == 1});
    }
    return items;
}

std::vector<RibbonListItem> ThemeListItems() {
    std::vector<RibbonListItem> items;
    for (const ThemeRow& row : CThemeTable::Rows()) {
        // The id follows the row's position, so reordering the theme table changes which theme an
        // id means.
        items.push_back({CThemeTable::kFirstCommand + static_cast<unsigned>(items.size()),
                         std::string(row.caption), false});
    }
    // The 2010 looks and the platform's own look each begin a group.
    constexpr std::size_t kFirst2010 = 4;
    // Indexed without a check: the table must have at least five rows and must reach kSystem.
    items[kFirst2010].beginsGroup = true;
    items[CThemeTable::kSystem].beginsGroup = true;
    return items;
}

std::vector<RibbonListItem> ChannelSetListItems(const CChannelDefns& defns) {
    std::vector<RibbonListItem> items;
    // Sets beyond the id range get no item, so their ids cannot run into other commands.
    const std::size_t count = std::min(defns.GetCount(), kMaxSets);
    for (std::size_t i = 0; i < count; ++i) {
        // The id holds the set's position at this moment; once sets are added, removed or moved,
        // the list has to be made again.
        items.push_back({static_cast<unsigned>(ViewCommand::kSetFirst + i),
                         LiteralMenuText(defns.GetAt(i)->m_strTitle), false});
    }
    return items;
}

std::vector<std::filesystem::path> FindHelpDocuments(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::vector<fs::path> found;
    std::error_code error;
    // The error-code forms keep a missing folder from throwing: the result is then empty. If the
    // walk fails midway, the files found so far are kept.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // The name is tested first, which spares other files the type query. A failed query skips
        // just this entry, as the following increment resets the error.
        if (EndsWithPdf(it->path().filename().string()) && it->is_regular_file(error)) {
            found.push_back(it->path());
        }
    }
    // Directory order is unspecified, so sorting is what makes the ids repeatable. The comparison
    // is by character code: "Zoom.pdf" comes before "audio.pdf".
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });
    // An unreadable document is left out before counting, so the ids stay consecutive.
    std::vector<fs::path> documents;
    for (const fs::path& path : found) {
        // Counts accepted documents, not candidates: if 3 of the first 20 cannot be opened, later
        // names take their places. Once the limit is reached no more files are opened.
        if (documents.size() == kMaxHelpDocuments) {
            break;
        }
        if (std::ifstream(path, std::ios::binary).is_open()) {
            documents.push_back(path);
        }
    }
    return documents;
}

std::vector<RibbonListItem> HelpDocumentListItems(const std::vector<std::filesystem::path>& docs) {
    std::vector<RibbonListItem> items;
    for (const auto& path : docs) {
        // Capped again because any vector may be passed in. Item k stands for docs[k] and has id
        // 5300 + k.
        if (items.size() == kMaxHelpDocuments) {
            break;
        }
        items.push_back({RibbonId::kHelpFirst + static_cast<unsigned>(items.size()),
                         LiteralMenuText(path.filename().string()), false});
    }
    return items;
}

}  // namespace kestrel
