/*
 * Edits its own copy of a channel definition as a table of kRowCount rows, with a panel for the
 * selected row. SelectRow loads that row's channel into the panel, and ApplyPanel writes the
 * panel's input back to the channel and to its row texts. The operations that copy, delete, move
 * or sort channels change the definition first, then rebuild the row texts and reload the panel,
 * so that all three agree. While m_nSelected is -1 no row is selected, and ApplyPanel changes
 * nothing.
 */
#include "definitions/ChannelDefnDlgModel.h"

#include <algorithm>

#include "core/DemodMode.h"
#include "core/Format.h"
#include "core/StringHelper.h"

namespace kestrel {

namespace {

// The numbers are the values stored in a channel's m_nMode, not positions: 3 and 9 have no item,
// so CW-L stands at index 3 with value 4. Convert between the two through IndexFor or nValue.
std::vector<CListItem> MakeModeItems() {
    return {{"LSB", 0},       {"USB", 1},        {"DSB", 2},        {"CW-L", 4},
            {"CW-U", 5},      {"AM", 6},         {"FM", 7},         {"WFM", 8},
            {"Sync: AM", 10}, {"ECSS: DSB", 11}, {"ECSS: LSB", 12}, {"ECSS: USB", 13}};
}

std::vector<CListItem> MakeBandwidthItems() {
    constexpr int kLargestKHz = 64;
    std::vector<CListItem> items;
    for (int k = 1; k <= kLargestKHz; ++k) {
        // The value is in Hz: the first item is 1000, the last 64000.
        items.push_back({StrFormat("%d kHz", k), k * 1000});
    }
    return items;
}

std::string ThousandsText(std::uint32_t number) {
    return CStringHelper().FormatThousands(number, ",");
}

// The item standing for value; an item of its own is added at the end when the list has none.
int IndexFor(std::vector<CListItem>& items, std::int64_t value, const std::string& ownText) {
    // The search is by value, so 5000 gives index 4 in the bandwidth list. A value such as 2500 is
    // not among the 64 items and is appended at index 64. The list grows then, so callers pass the
    // panel's list, not the shared one.
    const auto found = std::find_if(items.begin(), items.end(), [value](const CListItem& item) {
        return item.nValue == value;
    });
    if (found != items.end()) {
        return static_cast<int>(found - items.begin());
    }
    items.push_back({ownText, value});
    return static_cast<int>(items.size()) - 1;
}

std::string ModeText(std::int32_t mode) {
    const auto& items = CChannelDefnDlgModel::ModeItems();
    const auto found = std::find_if(items.begin(), items.end(),
                                    [mode](const CListItem& item) { return item.nValue == mode; });
    // A mode the list does not offer gives an empty text.
    return found != items.end() ? found->strText : std::string();
}

// The order of the sorts: enabled channels first, then by frequency and bandwidth (both 0 for a
// disabled channel), unsigned. A stable sort with this order gives exactly the order of
// exchanging neighbours that are out of order, without its quadratic time.
bool Before(const CDefnChannel& a, const CDefnChannel& b, bool ascending) {
    // Ascending or not, enabled channels come first. Two disabled ones compare equal below, so the
    // stable sort leaves them in their present order.
    if (a.m_bEnable != b.m_bEnable) {
        return a.m_bEnable;
    }
    const std::uint32_t fa = a.m_bEnable ? a.m_nFrequency : 0;
    const std::uint32_t fb = b.m_bEnable ? b.m_nFrequency : 0;
    const std::uint32_t ba = a.m_bEnable ? a.m_nBandwidthHz : 0;
    const std::uint32_t bb = b.m_bEnable ? b.m_nBandwidthHz : 0;
    if (fa != fb) {
        return ascending ? fa < fb : fa > fb;
    }
    return ascending ? ba < bb : ba > bb;
}

}  // namespace

const std::vector<CListItem>& CChannelDefnDlgModel::ModeItems() {
    // Built at the first call and shared from then on; the panel takes copies, which may gain an
    // item.
    static const std::vector<CListItem> items = MakeModeItems();
    return items;
}

const std::vector<CListItem>& CChannelDefnDlgModel::BandwidthItems() {
    static const std::vector<CListItem> items = MakeBandwidthItems();
    return items;
}

std::string CChannelDefnDlgModel::FrequencyText(std::uint32_t hz) {
    return CStringHelper().FormatFrequency(hz);
}

CChannelDefnDlgModel::CChannelDefnDlgModel(const CChannelDefn& defn)
    : m_defn(defn), m_rows(kRowCount) {
    // Every row needs a channel behind it, since the row methods index the definition without
    // checking its size. A definition with 3 channels gets kRowCount - 3 default ones.
    while (m_defn.GetChannelCount() < static_cast<std::size_t>(kRowCount)) {
        m_defn.AddChannel(CDefnChannel());
    }
    FillRows();
    m_panel.bandwidths = BandwidthItems();
    m_panel.modes = ModeItems();
    m_panel.nModeIndex = IndexFor(m_panel.modes, kDefaultDemodMode, {});
}

void CChannelDefnDlgModel::SetTitle(const std::string& title) {
    // Only trailing blanks go; leading ones stay. A title of nothing but blanks gives npos and
    // becomes empty.
    const std::size_t end = title.find_last_not_of(" \t\r\n\f\v");
    m_defn.m_strTitle = end == std::string::npos ? std::string() : title.substr(0, end + 1);
}

void CChannelDefnDlgModel::SetCenterEnabled(bool enable, std::uint32_t shownHz) {
    // The shown frequency is taken only on the change from off to on. Enabling again keeps the
    // stored one, and disabling leaves it in the definition, although InitialCenterShown then
    // answers 0.
    if (enable && !m_defn.m_bEnableCenter) {
        m_defn.m_nCenterFrequency = shownHz;
    }
    m_defn.m_bEnableCenter = enable;
}

std::uint32_t CChannelDefnDlgModel::InitialCenterShown() const {
    return m_defn.m_bEnableCenter ? m_defn.m_nCenterFrequency : 0;
}

void CChannelDefnDlgModel::FillRow(int row) {
    const CDefnChannel& channel = Channel(row);
    CChannelRowTexts& texts = m_rows[static_cast<std::size_t>(row)];
    texts.bEnabled = channel.m_bEnable;
    texts.strIndex = StrFormat("%d", row + 1);
    texts.strTitle = channel.m_strTitle;
    // Frequency 0 marks a row without a channel to show: its bandwidth and mode stay blank even
    // when the channel holds values for them.
    if (channel.m_nFrequency != 0) {
        texts.strFrequency = FrequencyText(channel.m_nFrequency);
        texts.strBandwidth = ThousandsText(channel.m_nBandwidthHz) + " Hz";
        texts.strMode = ModeText(channel.m_nMode);
    } else {
        texts.strFrequency.clear();
        texts.strBandwidth.clear();
        texts.strMode.clear();
    }
}

void CChannelDefnDlgModel::FillRows() {
    for (int row = 0; row < kRowCount; ++row) {
        FillRow(row);
    }
}

void CChannelDefnDlgModel::SelectRow(int row) {
    // An index outside the table deselects; LoadPanel then returns early and the panel keeps its
    // last contents.
    m_nSelected = row >= 0 && row < kRowCount ? row : -1;
    LoadPanel();
}

void CChannelDefnDlgModel::LoadPanel() {
    if (m_nSelected < 0) {
        return;
    }
    const CDefnChannel& channel = Channel(m_nSelected);
    m_panel.bEnable = channel.m_bEnable;
    m_panel.strTitle = channel.m_strTitle;
    m_panel.nFrequency = channel.m_nFrequency;
    // A value the lists do not offer keeps an item of its own while its channel is loaded.
    m_panel.bandwidths = BandwidthItems();
    // Starting from a fresh copy of the list drops the item a previously loaded channel may have
    // added.
    m_panel.nBandwidthIndex = IndexFor(m_panel.bandwidths, channel.m_nBandwidthHz,
                                       ThousandsText(channel.m_nBandwidthHz) + " Hz");
    m_panel.modes = ModeItems();
    // The text argument is built even when the list has the mode, so the range is checked before
    // ModeName is called; a number outside it is shown as digits.
    const bool named = channel.m_nMode >= 0 && channel.m_nMode < kDemodModeCount;
    m_panel.nModeIndex =
        IndexFor(m_panel.modes, channel.m_nMode,
                 named ? std::string(ModeName(channel.m_nMode)) : StrFormat("%d", channel.m_nMode));
}

void CChannelDefnDlgModel::ApplyPanel(const CPanelInput& input) {
    if (m_nSelected < 0) {
        return;
    }
    const auto clampIndex = [](int index, const std::vector<CListItem>& items) {
        // An index of -1 becomes 0 and one past the end becomes the last item. The lists are never
        // empty, so the upper bound is at least 0.
        return std::clamp(index, 0, static_cast<int>(items.size()) - 1);
    };
    m_panel.bEnable = input.bEnable;
    m_panel.strTitle = input.strTitle;
    m_panel.nFrequency = input.nFrequency;
    m_panel.nBandwidthIndex = clampIndex(input.nBandwidthIndex, m_panel.bandwidths);
    m_panel.nModeIndex = clampIndex(input.nModeIndex, m_panel.modes);
    // The indices refer to the lists of the last LoadPanel, including an added item, so an unusual
    // value survives an apply that leaves its item chosen.
    const CListItem& bandwidth =
        m_panel.bandwidths[static_cast<std::size_t>(m_panel.nBandwidthIndex)];
    const CListItem& mode = m_panel.modes[static_cast<std::size_t>(m_panel.nModeIndex)];

    CDefnChannel& channel = Channel(m_nSelected);
    channel.m_bEnable = input.bEnable;
    channel.m_nMode = static_cast<std::int32_t>(mode.nValue);
    channel.m_nBandwidthHz = static_cast<std::uint32_t>(bandwidth.nValue);
    channel.m_nFrequency = input.nFrequency;
    channel.m_strTitle = input.strTitle;

    // Only the selected row changed, so its texts are set here without a FillRows.
    CChannelRowTexts& texts = m_rows[static_cast<std::size_t>(m_nSelected)];
    texts.bEnabled = input.bEnable;
    texts.strFrequency = FrequencyText(input.nFrequency);
    texts.strTitle = input.strTitle;
    texts.strMode = mode.strText;
    texts.strBandwidth = bandwidth.strText;
}

bool CChannelDefnDlgModel::CanCopy() const {
    return m_nSelected >= 0 && Channel(m_nSelected).m_bEnable && CopyBlockedReason().empty();
}

std::string CChannelDefnDlgModel::CopyBlockedReason() const {
    // An empty reason does not mean that a copy is possible: it is also the answer without a
    // selection or for a disabled channel. CanCopy therefore tests those two itself.
    if (m_nSelected < 0 || !Channel(m_nSelected).m_bEnable ||
        Channel(kRowCount - 1) == CDefnChannel()) {
        return {};
    }
    return StrFormat(
        "Row %d is in use: a copy would push its channel out. Delete or move it first.", kRowCount);
}

void CChannelDefnDlgModel::Copy() {
    if (!CanCopy()) {
        return;
    }
    // Runs from the last row upwards so that each channel is read before it is overwritten; the
    // other direction would repeat the selected channel in every row below. With row 2 selected,
    // row 4 takes row 3, then row 3 takes row 2.
    for (int k = kRowCount - 1; k > m_nSelected; --k) {
        Channel(k).Copy(Channel(k - 1));
    }
    // The selection moves to the new copy, one row below the original.
    ++m_nSelected;
    FillRows();
    LoadPanel();
}

void CChannelDefnDlgModel::Delete() {
    if (!CanDelete()) {
        return;
    }
    // The row is reset in place; the rows below do not move up, and the selection stays.
    Channel(m_nSelected).SetDefaults();
    FillRows();
    LoadPanel();
}

void CChannelDefnDlgModel::Exchange(int a, int b) {
    // Has to be a copy, not a reference, because the next line overwrites that channel.
    const CDefnChannel first = Channel(a);
    Channel(a).Copy(Channel(b));
    Channel(b).Copy(first);
}

void CChannelDefnDlgModel::MoveUp() {
    if (!CanMoveUp()) {
        return;
    }
    // Exchange does not check its indices, so the test above must come first. The selection then
    // follows the moved channel.
    Exchange(m_nSelected, m_nSelected - 1);
    --m_nSelected;
    FillRows();
    LoadPanel();
}

void CChannelDefnDlgModel::MoveDown() {
    if (!CanMoveDown()) {
        return;
    }
    Exchange(m_nSelected, m_nSelected + 1);
    ++m_nSelected;
    FillRows();
    LoadPanel();
}

void CChannelDefnDlgModel::SortAscending() {
    Sort(true);
}

void CChannelDefnDlgModel::SortDescending() {
    Sort(false);
}

void CChannelDefnDlgModel::Sort(bool ascending) {
    // At least kRowCount, and more when the definition came with more channels; those take part in
    // the sort too.
    const std::size_t count = m_defn.GetChannelCount();
    std::vector<CDefnChannel> channels;
    channels.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        channels.push_back(*m_defn.GetChannel(i));
    }
    std::stable_sort(channels.begin(), channels.end(),
                     [ascending](const CDefnChannel& a, const CDefnChannel& b) {
                         return Before(a, b, ascending);
                     });
    // The selection keeps its row number and does not follow its channel, so LoadPanel shows
    // whichever channel the sort put there.
    for (std::size_t i = 0; i < count; ++i) {
        m_defn.GetChannel(i)->Copy(channels[i]);
    }
    FillRows();
    LoadPanel();
}

}  // namespace kestrel
