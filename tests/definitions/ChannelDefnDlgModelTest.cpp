/*
 * Drives the editor model for one channel definition without a window. Tests build a definition,
 * hand it to a model, select a row, issue commands, and then compare the row texts, the panel and
 * the working copy. These three views can differ: the working copy holds the stored channels, the
 * rows hold display texts, and the panel shows the selected row. The model pads short definitions
 * to 100 channels, so rows 0 to 99 can be selected even when a test supplies none. Commands act on
 * the selected row, so SelectRow has to come before them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "definitions/ChannelDefnDlgModel.h"

namespace kestrel {
namespace {

using Model = CChannelDefnDlgModel;

// The soundcard name is fixed here because the panel does not show it; PanelLoadAndApply uses it
// to prove that an edit leaves such fields alone. The default mode 1 is one the rows can name,
// "USB".
CDefnChannel Channel(bool enable, std::uint32_t hz, const std::string& title,
                     std::uint32_t bandwidth = 6000, std::int32_t mode = 1) {
    CDefnChannel channel;
    channel.m_bEnable = enable;
    channel.m_nFrequency = hz;
    channel.m_strTitle = title;
    channel.m_nBandwidthHz = bandwidth;
    channel.m_nMode = mode;
    channel.m_strSoundcardName = "Speakers";
    channel.m_nFilterLow = 300;
    return channel;
}

CChannelDefn Defn(const std::vector<CDefnChannel>& channels) {
    CChannelDefn defn;
    defn.m_strTitle = "Net";
    for (const CDefnChannel& channel : channels) {
        defn.AddChannel(channel);
    }
    return defn;
}

// Reads the stored channels, not the row texts, so it checks the real order. The pointer from
// GetChannel is used unchecked: rows must not exceed the channel count, which is at least 100
// after padding.
std::vector<std::string> Titles(const Model& model, int rows) {
    std::vector<std::string> titles;
    for (int i = 0; i < rows; ++i) {
        titles.push_back(model.WorkingCopy().GetChannel(static_cast<std::size_t>(i))->m_strTitle);
    }
    return titles;
}

using Strings = std::vector<std::string>;

TEST(DefnEditorModel, PadsToOneHundredRowsAndKeepsMore) {
    // The frequencies lie on both sides of 1 MHz because the unit changes there: 999999 shows as
    // "999.999 kHz", 7050000 as "7.050000 MHz".
    const Model three(Defn({Channel(true, 7050000, "a"), Channel(false, 999999, "b"),
                            Channel(true, 14200000, "c", 12500, 3)}));
    EXPECT_EQ(three.WorkingCopy().GetChannelCount(), 100U);
    EXPECT_EQ(three.Row(0), (CChannelRowTexts{true, "1", "a", "7.050000 MHz", "6,000 Hz", "USB"}));
    EXPECT_EQ(three.Row(1), (CChannelRowTexts{false, "2", "b", "999.999 kHz", "6,000 Hz", "USB"}));
    // A mode the list does not offer shows no mode text in its row.
    EXPECT_EQ(three.Row(2), (CChannelRowTexts{true, "3", "c", "14.200000 MHz", "12,500 Hz", ""}));
    // A padding row shows only its number, counted from 1. The channel behind such a row equals a
    // default-constructed one, as the next check confirms.
    EXPECT_EQ(three.Row(99), (CChannelRowTexts{false, "100", "", "", "", ""}));
    EXPECT_EQ(*three.WorkingCopy().GetChannel(3), CDefnChannel());

    std::vector<CDefnChannel> many;
    for (int i = 0; i < 120; ++i) {
        many.push_back(Channel(true, 1000000 + static_cast<std::uint32_t>(i), std::to_string(i)));
    }
    Model big(Defn(many));
    // Channel "119" has the highest frequency, 1000119, and starts at index 119, below the last
    // row. MoveDown is then called on row 99, the last one, and must not change the count.
    big.SelectRow(99);
    big.SortDescending();
    big.MoveDown();
    EXPECT_EQ(big.WorkingCopy().GetChannelCount(), 120U);
    EXPECT_EQ(big.Row(0).strTitle, "119");  // the sort takes every channel
    // Copy never pushes a channel out, so channel 100 is never overwritten.
    big.SelectRow(50);
    // The selected channel is enabled, so the refusal comes from channel 100 being in use, and the
    // model must give a reason for it.
    EXPECT_FALSE(big.CanCopy());
    EXPECT_FALSE(big.CopyBlockedReason().empty());
}

TEST(DefnEditorModel, PanelLoadAndApply) {
    // Channel "a" has a bandwidth and a mode that the lists lack, "b" has a mode without a name,
    // and "c" uses listed values only, so the lists must shrink again when it is selected.
    Model model(Defn({Channel(true, 7050000, "a", 12500, 3), Channel(false, 0, "b", 3500, 42),
                      Channel(true, 3600000, "c", 2000, 0)}));
    EXPECT_EQ(model.SelectedRow(), -1);
    model.SelectRow(0);
    const CChannelPanel& panel = model.Panel();
    EXPECT_TRUE(panel.bEnable);
    EXPECT_EQ(panel.strTitle, "a");
    EXPECT_EQ(panel.nFrequency, 7050000U);
    // Values the lists lack get an item of their own at the end, selected.
    ASSERT_EQ(panel.bandwidths.size(), 65U);
    EXPECT_EQ(panel.bandwidths.back(), (CListItem{"12,500 Hz", 12500}));
    EXPECT_EQ(panel.nBandwidthIndex, 64);
    ASSERT_EQ(panel.modes.size(), 13U);
    EXPECT_EQ(panel.modes.back(), (CListItem{"W-USB", 3}));
    EXPECT_EQ(panel.nModeIndex, 12);

    // Editing only the title keeps both.
    model.ApplyPanel({true, "renamed", 7050000, panel.nBandwidthIndex, panel.nModeIndex});
    const CDefnChannel& edited = *model.WorkingCopy().GetChannel(0);
    // Indexes 64 and 12 point at the extra items, and applying them must turn them back into the
    // stored values 12500 and 3.
    EXPECT_EQ(edited.m_nBandwidthHz, 12500U);
    EXPECT_EQ(edited.m_nMode, 3);
    EXPECT_EQ(edited.m_strSoundcardName, "Speakers");  // fields the panel does not show stay
    // An applied edit puts the panel's item text in the row, hence "W-USB" here, while an unedited
    // channel with mode 3 has a blank mode cell.
    EXPECT_EQ(model.Row(0),
              (CChannelRowTexts{true, "1", "renamed", "7.050000 MHz", "12,500 Hz", "W-USB"}));

    // A mode outside the table is listed as its number; the extra items go with their channel.
    model.SelectRow(1);
    EXPECT_EQ(model.Panel().modes.back(), (CListItem{"42", 42}));
    EXPECT_EQ(model.Panel().bandwidths.back(), (CListItem{"3,500 Hz", 3500}));
    model.SelectRow(2);
    EXPECT_EQ(model.Panel().bandwidths.size(), 64U);
    EXPECT_EQ(model.Panel().nBandwidthIndex, 1);  // 2 kHz
    EXPECT_EQ(model.Panel().modes.size(), 12U);
    EXPECT_EQ(model.Panel().nModeIndex, 0);  // LSB

    // An edit shows the listed texts, and 0.000 kHz for an empty frequency; a refill the rule.
    model.SelectRow(5);
    // List positions are not stored values: index 19 means 20000 Hz and index 8 means mode 10, so
    // the model has to look up the item's value.
    model.ApplyPanel({false, "x", 0, 19, 8});
    EXPECT_EQ(model.Row(5), (CChannelRowTexts{false, "6", "x", "0.000 kHz", "20 kHz", "Sync: AM"}));
    EXPECT_EQ(model.WorkingCopy().GetChannel(5)->m_nMode, 10);
    EXPECT_EQ(model.WorkingCopy().GetChannel(5)->m_nBandwidthHz, 20000U);
    // The sort gives "c", "a", "b", two padding channels and then "x", so "x" is still in row 5.
    // Its text is now rebuilt from the stored zero, which shows as blank.
    model.SortAscending();
    EXPECT_EQ(model.Row(5).strFrequency, "");
}

TEST(DefnEditorModel, TitleAndCentre) {
    CChannelDefn defn = Defn({});
    defn.m_bEnableCenter = false;
    defn.m_nCenterFrequency = 7100000;
    Model model(defn);
    // The stored centre is 7100000, but a disabled centre is shown as 0.
    EXPECT_EQ(model.InitialCenterShown(), 0U);
    // Only trailing blanks and tabs are cut; leading ones stay. A title of blanks alone therefore
    // becomes empty and blocks saving.
    model.SetTitle("  Night net \t ");
    EXPECT_EQ(model.Title(), "  Night net");
    EXPECT_TRUE(model.CanSave());
    model.SetTitle("   ");
    EXPECT_FALSE(model.CanSave());

    // Ticking stores what the field shows; clearing keeps it; typing changes it.
    model.SetCenterEnabled(true, 0);
    EXPECT_EQ(model.WorkingCopy().m_nCenterFrequency, 0U);
    model.SetCenterFrequency(14100000);
    model.SetCenterEnabled(false, 14100000);
    EXPECT_FALSE(model.WorkingCopy().m_bEnableCenter);
    EXPECT_EQ(model.WorkingCopy().m_nCenterFrequency, 14100000U);
    model.SetCenterEnabled(true, 14100000);
    EXPECT_TRUE(model.CenterEnabled());
    EXPECT_EQ(model.InitialCenterShown(), 14100000U);
}

TEST(DefnEditorModel, EnableRules) {
    std::vector<CDefnChannel> lastInUse(100, CDefnChannel());
    lastInUse[0] = Channel(true, 7000000, "a");
    // A disabled channel with a title still counts as in use, so a copy must not push it out.
    lastInUse[99] = Channel(false, 0, "kept");
    struct Case {
        const char* name;
        std::vector<CDefnChannel> channels;
        int selected;
        bool copy, del, up, down;
    };
    // Copy needs an enabled selected channel and an unused channel 100. Delete needs only a
    // selection, and even a padding row will do. The moves stop at rows 0 and 99.
    const Case cases[] = {
        {"nothing selected", {Channel(true, 7000000, "a")}, -1, false, false, false, false},
        {"first, enabled", {Channel(true, 7000000, "a")}, 0, true, true, false, true},
        {"disabled", {Channel(false, 7000000, "a")}, 0, false, true, false, true},
        {"middle", {}, 50, false, true, true, true},
        {"last row", {}, 99, false, true, true, false},
        {"last row in use", lastInUse, 0, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model model(Defn(c.channels));
        model.SelectRow(c.selected);
        EXPECT_EQ(model.CanCopy(), c.copy);
        EXPECT_EQ(model.CanDelete(), c.del);
        EXPECT_EQ(model.CanMoveUp(), c.up);
        EXPECT_EQ(model.CanMoveDown(), c.down);
    }
}

TEST(DefnEditorModel, CommandsRefillAndThePanelFollows) {
    Model model(
        Defn({Channel(true, 7000000, "a"), Channel(true, 3500000, "b"), Channel(false, 0, "c")}));
    model.SelectRow(0);
    // Copy inserts the duplicate directly below its source, shifts the rest down and selects the
    // duplicate.
    model.Copy();
    EXPECT_EQ(Titles(model, 5), (Strings{"a", "a", "b", "c", ""}));
    EXPECT_EQ(model.SelectedRow(), 1);
    EXPECT_EQ(model.Panel().strTitle, "a");
    EXPECT_EQ(model.Row(1).strTitle, "a");

    model.SelectRow(2);
    model.MoveUp();
    EXPECT_EQ(Titles(model, 4), (Strings{"a", "b", "a", "c"}));
    EXPECT_EQ(model.SelectedRow(), 1);
    EXPECT_EQ(model.Panel().strTitle, "b");
    model.MoveDown();
    // "b" goes from row 1 to 2 and then to 3, and the selection travels with it.
    model.MoveDown();
    EXPECT_EQ(Titles(model, 4), (Strings{"a", "a", "c", "b"}));
    EXPECT_EQ(model.SelectedRow(), 3);
    EXPECT_EQ(model.Panel().nFrequency, 3500000U);

    // A panel edit after a refill goes to the channel now in the row, not the old one.
    model.SelectRow(0);
    model.SortDescending();  // the selection stays on row 0, now the channel "a" again
    model.SelectRow(3);
    // The descending sort left a, a, b, c; this one gives b, a, a, c. The selection keeps its row
    // number through a sort, unlike a move.
    model.SortAscending();  // row 3 now holds "c"
    EXPECT_EQ(model.Panel().strTitle, "c");
    model.ApplyPanel({false, "c2", 0, 0, 0});
    EXPECT_EQ(Titles(model, 4), (Strings{"b", "a", "a", "c2"}));

    // The selection stays on row 3, so the panel must now show the blank channel there instead of
    // "c2".
    model.Delete();
    EXPECT_EQ(*model.WorkingCopy().GetChannel(3), CDefnChannel());
    EXPECT_EQ(model.Panel().strTitle, "");
    EXPECT_EQ(model.Row(3), (CChannelRowTexts{false, "4", "", "", "", ""}));
}

TEST(DefnEditorModel, SortOrders) {
    // Enabled first; disabled channels keep their order; frequencies compare unsigned.
    const std::vector<CDefnChannel> channels = {
        Channel(true, 7000000, "7M"),     Channel(false, 1, "off1"),
        Channel(true, 3500000, "3.5M"),   Channel(false, 9, "off2"),
        Channel(true, 3000000000U, "3G"), Channel(true, 3500000, "3.5M narrow", 2000),
    };
    Model ascending(Defn(channels));
    ascending.SortAscending();
    EXPECT_EQ(Titles(ascending, 7),
              (Strings{"3.5M narrow", "3.5M", "7M", "3G", "off1", "off2", ""}));
    Model descending(Defn(channels));
    descending.SortDescending();
    EXPECT_EQ(Titles(descending, 7),
              (Strings{"3G", "7M", "3.5M", "3.5M narrow", "off1", "off2", ""}));

    // Three channels: enabled 7 MHz, disabled, enabled 3.5 MHz.
    Model three(Defn(
        {Channel(true, 7000000, "7"), Channel(false, 0, "off"), Channel(true, 3500000, "3.5")}));
    three.SortAscending();
    EXPECT_EQ(Titles(three, 3), (Strings{"3.5", "7", "off"}));
}

}  // namespace
}  // namespace kestrel
