/*
 * Builds the ribbon's model and its lists and compares them whole with the expected contents, so
 * that a changed id, caption, image or position shows as a readable difference. Controls go
 * through the two Describe functions, which turn one control into a line of text and a vector into
 * a vector of lines; list items are mostly compared directly. The channel set and help document
 * lists are made from test data, a set of definitions and a temporary folder, to check their
 * limits, their order and how their ids are numbered.
 */
#include "shell/RibbonModel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "definitions/ChannelDefns.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

// One line per control: "id kind caption image/size [checked image] [|] [check] [quiet]".
std::string Describe(const RibbonControl& c) {
    std::ostringstream line;
    // The word is looked up by the enumerator's number, so this array has to keep the order of the
    // enumeration and cover each of its values.
    const char* kinds[] = {"button", "list", "gallery"};
    line << c.id << ' ' << kinds[static_cast<int>(c.kind)] << " '" << c.caption << "' " << c.image
         << '/' << c.imageSize;
    // Index 0 is left unsaid. The first two tab row buttons share image 49 and differ only here:
    // "49/16#1" and "49/16".
    if (c.imageIndex != 0) {
        line << '#' << c.imageIndex;
    }
    if (c.checkedImage != 0) {
        line << " on " << c.checkedImage;
    }
    // Only departures from the usual are written: "quiet" when updated is false and "image-only"
    // when showsCaption is false, so a plain button ends after its image size. The order of these
    // parts is fixed by the expected texts below.
    line << (c.beginsGroup ? " |" : "") << (c.checks ? " check" : "") << (c.updated ? "" : " quiet")
         << (c.showsCaption ? "" : " image-only");
    return line.str();
}

std::vector<std::string> Describe(const std::vector<RibbonControl>& controls) {
    std::vector<std::string> lines;
    lines.reserve(controls.size());
    for (const RibbonControl& control : controls) {
        lines.push_back(Describe(control));
    }
    return lines;
}

TEST(RibbonModel, TabsGroupsAndControls) {
    const RibbonModel model = MakeRibbonModel(1);
    std::vector<std::string> lines;
    for (const RibbonTab& tab : model.tabs) {
        for (const RibbonGroup& group : tab.groups) {
            // The heading goes in before the group's controls, so a control that moves to another
            // group changes the list even if its own line stays the same.
            lines.push_back(tab.caption + " / " + group.caption);
            for (const RibbonControl& control : group.controls) {
                lines.push_back("  " + Describe(control));
            }
        }
    }
    const std::vector<std::string> expected{
        "Home / Vantreco Console",
        "  32798 button '' 27/32",
        "  32799 button '' 31/32",
        "Home / Channels",
        "  25 list 'Select' 53/32",
        "  32788 gallery 'Layout' 30/32 |",
        "  32813 button '' 63/32 check",
        "  32771 button '' 19/32",
        "  32785 button 'Edit Current' 32/32 |",
        "  32773 button 'Edit All Definitions' 68/32",
        "  32824 button '' 76/32 on 75 | check",
        "Home / Waterfall",
        "  42 list 'Palette' 26/32 check quiet",
        "  46 list 'Ratio' 47/32 check quiet",
        "  32820 button '' 22/32 | check",
        "  70 list 'Speed' 58/32 check quiet",
        "  32786 button '' 33/32 check",
        "Tools / General",
        "  32812 button '' 24/32",
        "Tools / Browse",
        "  32817 button '' 48/32",
        "  32819 button '' 23/32",
        "  32818 button '' 45/32",
        "Tools / Display",
        "  62 list 'Theme' 61/32 check quiet",
        "  32821 button '' 71/32 check",
        "Help / Help",
        "  32789 button '' 34/32",
        "  32816 button '' 44/32",
        "  71 list 'PDF' 72/32 quiet",
    };
    EXPECT_EQ(lines, expected);
}

TEST(RibbonModel, ApplicationMenuAndQuickAccess) {
    const RibbonModel model = MakeRibbonModel(1);
    EXPECT_EQ(model.applicationMenuCaption, "&File");
    const std::vector<RibbonListItem> menu{
        {57600, "&New\tCtrl+N", false},   {57601, "&Open...\tCtrl+O", false},
        {57606, "P&rint Setup...", true}, {57616, "Recent File", true},
        {32822, "&Restart", false},       {57665, "E&xit", true},
    };
    EXPECT_EQ(model.applicationMenu, menu);
    // These commands also sit on the tabs, but here they have size 16 and no caption. The gallery
    // even has another image: 29 here, 30 on the Home tab.
    EXPECT_EQ(Describe(model.quickAccess),
              (std::vector<std::string>{
                  "32798 button '' 27/16 image-only", "32799 button '' 31/16 image-only",
                  "32788 gallery 'Layout' 29/16 image-only", "32812 button '' 24/16 image-only"}));
}

TEST(RibbonModel, TabRowHasAMonitorButtonPerMonitorFromTwoOn) {
    const std::vector<std::string> common{"32809 button '' 49/16#1 image-only",
                                          "32810 button '' 49/16 image-only"};
    const std::string fullScreen = "32787 button '' 0/16 | check";
    struct Case {
        int monitors;
        std::vector<std::string> buttons;
    };
    std::vector<std::string> twenty;
    twenty.reserve(20);
    // Ids count from 5020 and captions from 1, so the last button is 5039 with '-20-'. The case of
    // 25 monitors expects this same list, since the buttons stop at twenty.
    for (int i = 0; i < 20; ++i) {
        twenty.push_back(std::to_string(5020 + i) + " button '-" + std::to_string(i + 1) +
                         "-' 40/16 check");
    }
    // With no monitor or a single one there is nothing to choose between, so no monitor button
    // appears.
    const Case cases[] = {
        {0, {}},
        {1, {}},
        {3,
         {"5020 button '-1-' 40/16 check", "5021 button '-2-' 40/16 check",
          "5022 button '-3-' 40/16 check"}},
        {25, twenty},
    };
    for (const Case& c : cases) {
        // The monitor buttons belong between the two common buttons and the full screen button,
        // which stays last whatever their number.
        std::vector<std::string> expected = common;
        expected.insert(expected.end(), c.buttons.begin(), c.buttons.end());
        expected.push_back(fullScreen);
        EXPECT_EQ(Describe(MakeRibbonModel(c.monitors).tabRow), expected) << c.monitors;
    }
}

TEST(RibbonModel, FixedLists) {
    using Items = std::vector<RibbonListItem>;
    EXPECT_EQ(PaletteListItems(), (Items{{5040, "Black and White", false},
                                         {5041, "Blue and White", false},
                                         {5042, "Mother Nature", false},
                                         {5043, "Radar Glow", false},
                                         {5044, "SpectraVue", false}}));
    EXPECT_EQ(SpeedListItems(),
              (Items{{5050, "Slow", false}, {5051, "Medium", false}, {5052, "Fast", false}}));
    EXPECT_EQ(RatioListItems(), (Items{{32808, "Scope Only", false},
                                       {32807, "3:1", true},
                                       {32806, "2:1", false},
                                       {32803, "1:1", false},
                                       {32804, "1:2", false},
                                       {32805, "1:3", false}}));
    // The lookup goes by the id of the list control. 62 is the Theme list; 25, the Select list of
    // the Channels group, has no fixed contents and gives an empty list.
    EXPECT_EQ(FixedListItems(62), ThemeListItems());
    EXPECT_TRUE(FixedListItems(25).empty());
    EXPECT_EQ(ThemeListItems(), (Items{{5000, "Office 2007 Aqua", false},
                                       {5001, "Office 2007 Black", false},
                                       {5002, "Office 2007 Blue", false},
                                       {5003, "Office 2007 Silver", false},
                                       {5004, "Office 2010 Black", true},
                                       {5005, "Office 2010 Blue", false},
                                       {5006, "Office 2010 Silver", false},
                                       {5007, "System", true},
                                       {5008, "W7 Scenic", false}}));
}

TEST(RibbonModel, ChannelSetListStaysWithinItsRange) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{3}, std::size_t{150}}) {
        CChannelDefns defns;
        for (std::size_t i = 0; i < count; ++i) {
            CChannelDefn defn;
            // The ampersand is there to be escaped: in captions such as "&File" a single one marks
            // the access key, so one that belongs to a title has to come out doubled.
            defn.m_strTitle = "Set & " + std::to_string(i);
            defns.Insert(i, defn);
        }
        const std::vector<RibbonListItem> items = ChannelSetListItems(defns);
        // 150 definitions give only the first 100 items, with ids 5100 to 5199; the others are
        // left out instead of running on past that range. No definitions give an empty list.
        ASSERT_EQ(items.size(), std::min<std::size_t>(count, 100)) << count;
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].id, 5100 + i);
            EXPECT_EQ(items[i].caption, "Set && " + std::to_string(i));
        }
    }
}

// Each test gets a new fixture and so an empty folder of its own. Names searches the folder again
// at each call and joins id and caption, as in "5300 a&&b.pdf".
class HelpDocuments : public ::testing::Test {
  protected:
    void Touch(const std::string& name) const { std::ofstream(folder / name) << "%PDF-1.4\n"; }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const RibbonListItem& item : HelpDocumentListItems(FindHelpDocuments(folder.Path()))) {
            names.push_back(std::to_string(item.id) + " " + item.caption);
        }
        return names;
    }
    testing::CTempDir folder;
};

TEST_F(HelpDocuments, AnyCaseInNameOrderOnlyFiles) {
    EXPECT_TRUE(Names().empty());
    Touch("b-guide.PDF");
    Touch("a&b.pdf");
    Touch("c.Pdf");
    // Neither this name nor "pdf" below has .pdf as its extension, and "folder.pdf" has it but is
    // a directory, so none of the three may be listed.
    Touch("notes.pdf.txt");
    Touch("pdf");
    std::filesystem::create_directory(folder / "folder.pdf");
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"5300 a&&b.pdf", "5301 b-guide.PDF", "5302 c.Pdf"}));
    // The list follows the folder each time it is made.
    Touch("0-first.pdf");
    // The new file sorts first and takes over 5300, which was a&b.pdf a moment ago. An id is only
    // a position, so it has to be resolved against the same list it was made from.
    EXPECT_EQ(Names().front(), "5300 0-first.pdf");
}

TEST_F(HelpDocuments, TwentyAtMostAndUnreadableOnesLeaveNoGap) {
    for (int i = 0; i < 25; ++i) {
        Touch(std::string("doc") + static_cast<char>('a' + i) + ".pdf");
    }
    // A link whose target is gone cannot be read; nor can a file without read permission,
    // unless the tests run with privileges that read anything.
    std::filesystem::create_symlink(folder / "missing", folder / "doca0.pdf");
    if (geteuid() != 0) {
        std::filesystem::permissions(folder / "docb.pdf", std::filesystem::perms::none);
    }
    const std::vector<std::string> names = Names();
    // Of the 25 files at least 24 can be read, still more than the limit, so the list must be
    // full, with ids 5300 to 5319.
    ASSERT_EQ(names.size(), 20U);
    EXPECT_EQ(names[0], "5300 doca.pdf");
    // With docb.pdf unreadable, docc.pdf moves up and takes 5301; skipped files use up no id.
    EXPECT_EQ(names[1], geteuid() != 0 ? "5301 docc.pdf" : "5301 docb.pdf");
    EXPECT_EQ(names[19].substr(0, 5), "5319 ");
}

}  // namespace
}  // namespace kestrel
