#pragma once
// The definition editor without its widgets: a working copy of one channel definition, padded to
// at least 100 channels and shown as a grid of 100 rows, with a panel that edits the selected
// row's channel, the toolbar's enable rules and commands. The dialog mirrors what this model
// holds; the caller takes the working copy when the editor ends with OK.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "definitions/ChannelDefn.h"

namespace kestrel {

// One item of the panel's bandwidth or mode list: its text and the number it stands for.
struct CListItem {
    std::string strText;
    std::int64_t nValue = 0;
    bool operator==(const CListItem&) const = default;
};

// What a grid row shows.
struct CChannelRowTexts {
    bool bEnabled = false;  // green tick, else red cross
    std::string strIndex;   // row number from 1
    std::string strTitle;
    std::string strFrequency;
    std::string strBandwidth;
    std::string strMode;
    bool operator==(const CChannelRowTexts&) const = default;
};

// The edit panel: the selected channel's values and the two lists with their selections.
struct CChannelPanel {
    bool bEnable = false;
    std::string strTitle;
    std::uint32_t nFrequency = 0;
    std::vector<CListItem> bandwidths;
    int nBandwidthIndex = 0;
    std::vector<CListItem> modes;
    int nModeIndex = 0;
};

// What the user has set in the panel, as the dialog reads it back.
struct CPanelInput {
    bool bEnable = false;
    std::string strTitle;
    std::uint32_t nFrequency = 0;
    int nBandwidthIndex = 0;
    int nModeIndex = 0;
};

class CChannelDefnDlgModel {
  public:
    static constexpr int kRowCount = 100;

    explicit CChannelDefnDlgModel(const CChannelDefn& defn);

    // The fixed list items: the twelve modes offered and 1 to 64 kHz.
    static const std::vector<CListItem>& ModeItems();
    static const std::vector<CListItem>& BandwidthItems();
    // The grid's frequency text: "%u.%06u MHz" from 1 MHz up, else "%u.%03u kHz".
    static std::string FrequencyText(std::uint32_t hz);

    const CChannelDefn& WorkingCopy() const { return m_defn; }

    // The definition's own fields.
    const std::string& Title() const { return m_defn.m_strTitle; }
    // Stores the title without its trailing white space.
    void SetTitle(const std::string& title);
    bool CenterEnabled() const { return m_defn.m_bEnableCenter; }
    // Ticking stores the value the centre field shows, so what the view will send is what the
    // user saw; clearing keeps it.
    void SetCenterEnabled(bool enable, std::uint32_t shownHz);
    void SetCenterFrequency(std::uint32_t hz) { m_defn.m_nCenterFrequency = hz; }
    // What the centre field shows when the editor opens: 0 while the centre is off.
    std::uint32_t InitialCenterShown() const;

    const CChannelRowTexts& Row(int row) const { return m_rows[static_cast<std::size_t>(row)]; }

    // -1 when no row is selected. Selecting a row loads its channel into the panel.
    int SelectedRow() const { return m_nSelected; }
    void SelectRow(int row);
    const CChannelPanel& Panel() const { return m_panel; }
    // Stores the panel's values in the selected row's channel and shows them in its row.
    void ApplyPanel(const CPanelInput& input);

    // Toolbar rules.
    bool CanSave() const { return !m_defn.m_strTitle.empty(); }
    bool CanCopy() const;
    // Why Copy is off although the selected channel is enabled; empty otherwise.
    std::string CopyBlockedReason() const;
    bool CanDelete() const { return m_nSelected >= 0; }
    bool CanMoveUp() const { return m_nSelected > 0; }
    bool CanMoveDown() const { return m_nSelected >= 0 && m_nSelected < kRowCount - 1; }

    // Commands; each refills the rows and reloads the panel from the channel now in the
    // selected row. A command whose rule is off does nothing.
    void Copy();
    void Delete();
    void MoveUp();
    void MoveDown();
    void SortAscending();
    void SortDescending();

  private:
    CDefnChannel& Channel(int row) { return *m_defn.GetChannel(static_cast<std::size_t>(row)); }
    const CDefnChannel& Channel(int row) const {
        return *m_defn.GetChannel(static_cast<std::size_t>(row));
    }
    void FillRow(int row);
    void FillRows();
    void LoadPanel();
    void Sort(bool ascending);
    void Exchange(int a, int b);

    CChannelDefn m_defn;
    std::vector<CChannelRowTexts> m_rows;
    int m_nSelected = -1;
    CChannelPanel m_panel;
};

}  // namespace kestrel
