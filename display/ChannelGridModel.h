#pragma once
// The channel grid without its windows: the working copy of the selected channel set, the 15
// panes' states, applying a set to the channel engine, the pane and set commands, the spectrum
// slices and the console pane. Everything runs on the user-interface thread.
//
// Which set of the program's list is selected, and the saves of that list, are the set chooser's
// (ChannelSetChooser.h). With no selected set, pane commands change the working set only, and
// Edit or Add Console insert the edited set at the front of the list and select it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/ConsoleDatagram.h"
#include "core/UiCallQueue.h"
#include "definitions/ChannelDefn.h"
#include "definitions/ChannelDefns.h"
#include "definitions/DefnsWriter.h"
#include "display/ChannelEngine.h"
#include "display/ChannelSetChooser.h"
#include "display/DecoderPaneState.h"
#include "display/GridLayout.h"
#include "display/GridPanes.h"
#include "display/GridSettings.h"
#include "display/SpectrumSlice.h"

namespace kestrel {

struct ViewCommandState {
    bool enabled = true;
    bool checked = false;
};

class CChannelGridModel {
  public:
    static constexpr std::size_t kMaxTitleBytes = 511;
    static constexpr const char* kConsoleTitle = "Console";

    // writer: where every save hands the whole list; ui: where its outcome is handed back. The
    // ports, the list, the writer and the queue outlive the model.
    CChannelGridModel(IChannelEngine& engine, IConsolePort& console, IGridSettings& settings,
                      CChannelDefns& defns, CDefnsWriter& writer, IUiCallQueue& ui);
    ~CChannelGridModel() = default;
    CChannelGridModel(const CChannelGridModel&) = delete;
    CChannelGridModel& operator=(const CChannelGridModel&) = delete;

    // The panes' window; nullptr: none, and the panes' calls go nowhere.
    void SetPanes(IGridPanes* panes);
    // Rows, columns, ratio and console pane from the settings (clamped).
    void LoadSettings();

    // --- layout
    void SetClientSize(int width, int height);
    void LayoutPanes();
    // The layout picker's cell n: n / 5 + 1 rows and n % 5 + 1 columns, stored; cells outside
    // 0 .. 14 are ignored.
    void SetLayoutCell(int cell);

    // --- sets
    // id 5100 + index selects that set of the list; 0 the one whose title is stored. Returns
    // whether a set was selected and applied.
    bool SelectChannelSet(int id);
    void ApplyChannelSet();
    // The set list dialog was closed with OK: the stored title is selected again, or, when no
    // set has it any more, the grid keeps its working set with no set selected.
    void OnDefinitionsChanged();
    // The set the Edit and Add Console dialogs start from.
    CChannelDefn SetForEdit() const { return m_CurrentDefn; }
    CChannelDefn SetForAddConsole() const;
    // Edit or Add Console closed with OK on this set.
    void AcceptEditedSet(const CChannelDefn& edited);

    // --- console and stream
    // The console link opened: a set applied while it was closed has its "SetFrequency" sent.
    void OnLinkOpened();
    // The stream's centre or rate may have changed: offsets follow a new centre.
    void OnStreamReport();
    void OnConsoleSignal(const ConsoleSignalRecord& signal);
    // A spectrum frame of the whole stream: each visible pane gets its slice.
    void OnSpectrum(const SpectrumFrameView& frame);

    // --- pane commands (on the selected pane)
    void SelectPane(int pane);
    int SelectedPane() const { return m_nSelectedPane; }
    // Runs a command by id; returns whether the id is one of the grid's.
    bool ExecuteCommand(int id);
    // How a command is shown: the pane commands as they stand for the selected pane (the pane
    // whose menu opens; a step only while it lands within 1 Hz .. 2^32 - 1 Hz), the soundcards
    // as the last TakeSoundcards listed them. A command shown disabled would not act.
    ViewCommandState StateOf(int id) const;
    // A drag of the filter slider reported its thumbs at left and right. The part dragged (0
    // the left thumb, 1 the right one, 2 the bar between them) names the edges that moved: the
    // low one, the high one or both; the other edge and FilterWidth stay as stored. Nothing
    // happens when no edge moved.
    void OnFilterDragged(int part, int left, int right);
    // A click on pane at frequency f: the pane and its copy are tuned and the engine follows.
    void TunePane(int pane, std::uint32_t frequency);
    // The Soundcard submenu's entries for the pane: the engine's last known soundcards, the one
    // the pane's channel chooses ticked. Entry s is command 5320 + s until the next call.
    void TakeSoundcards(int pane);
    const std::vector<SoundcardEntry>& Soundcards() const { return m_soundcards; }

    // --- saving
    // The outcome of a save of the definitions file (logged by the save), on the user-interface
    // thread. The first failure of a run is shown; the next are not, until a save succeeds. The
    // list keeps the edits either way, so the next save that succeeds writes them.
    void OnSaveResult(const CDefnsFileResult& result) { m_chooser.OnSaveResult(result); }
    // The update pass: each pane takes whether its channel's soundcard is open, and a header
    // whose speaker changes is redrawn.
    void RefreshSoundcardStates();

    // --- state
    const DecoderPaneState& Pane(int pane) const {
        return m_panes.at(static_cast<std::size_t>(pane));
    }
    const CChannelDefn& CurrentSet() const { return m_CurrentDefn; }
    int PaneDefn(int pane) const { return m_nPaneDefn.at(static_cast<std::size_t>(pane)); }
    std::optional<std::size_t> SelectedSet() const { return m_chooser.Chosen(); }
    bool ShowConsole() const { return m_bShowConsole; }
    bool IsConsolePane(int pane) const { return pane == 0 && m_bShowConsole; }
    int Ratio() const { return m_nRatio; }
    int Rows() const { return m_nRows; }
    int Columns() const { return m_nColumns; }
    int VisiblePanes() const { return m_cells.count; }
    const GridCells& Cells() const { return m_cells; }

    // The engine's title for a channel title: at most 511 bytes, never cut inside a character.
    static std::string EngineTitle(const std::string& title);
    // The filter edges the engine takes for a mode: the second at most rate / 2 - 1 Hz, the
    // first at most the second - 1.
    static std::pair<int, int> EngineFilterEdges(int mode, int first, int second);
    // frequency - centre, saturated to 32 bits.
    static int OffsetHz(std::uint32_t frequency, std::uint32_t centre);

  private:
    DecoderPaneState& PaneAt(int pane) { return m_panes.at(static_cast<std::size_t>(pane)); }
    void ShowPaneChannel(int pane, const CDefnChannel& channel, std::uint32_t span,
                         std::uint32_t centre, const std::string& title, bool active);
    void UpdatePane(int pane);
    void SetPaneFrequency(int pane, std::uint32_t frequency);
    void SendModeAndFilter(int pane, const CDefnChannel& channel);
    void SetDecodeOffset(int pane, std::uint32_t frequency);
    // Whether the pane's channel copy is what its Demod thread plays.
    bool FeedsEngine(int pane) const;
    void SendOffsets();
    void SendSetFrequency();
    // The set chosen becomes the working set and is applied; false for none.
    bool TakeSet(const CChannelDefn* set);
    // Opens the pane's soundcard when its channel plays on a named one, closes it otherwise.
    void FollowSoundcard(int pane, const CDefnChannel& channel);
    // A command changed the selected pane's channel copy: the pane redraws (unless only what it
    // does not show changed), the copy goes into the working set and the set is saved.
    enum class Redraw { kPane, kNothing };
    void CommitPane(int pane, Redraw redraw);

    void ToggleEnable();
    void ToggleAudio();
    void SelectSoundcard(std::size_t index);
    void SetMode(int mode);
    void SetBandwidth(int khz);
    void Step(std::int32_t stepHz);
    void ToggleShowConsole();
    void SetRatio(int ratio);
    void AutoPopulate();

    IChannelEngine& m_engine;
    IConsolePort& m_console;
    IGridSettings& m_settings;
    const CChannelDefns& m_defns;
    CChannelSetChooser m_chooser;
    IGridPanes* m_pPanes = &NoGridPanes();

    CChannelDefn m_CurrentDefn;
    std::array<DecoderPaneState, kMaxPanes> m_panes{};
    std::array<int, kMaxPanes> m_nPaneDefn{};
    std::vector<SoundcardEntry> m_soundcards;
    bool m_bShowConsole = true;
    int m_nRatio = 3;
    int m_nRows = 1;
    int m_nColumns = 3;
    int m_nSelectedPane = 0;
    int m_nClientWidth = 0;
    int m_nClientHeight = 0;
    GridCells m_cells;
    std::uint32_t m_nOffsetCentre = 0;  // the centre the offsets were last worked out from
    bool m_bSetFrequencyPending = false;
};

}  // namespace kestrel
