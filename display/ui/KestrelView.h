#pragma once
// The channel grid's window: up to 15 decoder panes in rows and columns, each showing a channel
// of the selected set, fed its slice of every spectrum frame; the pane's context menu with its
// mini bar; and the commands, which the grid model carries out. The main frame lends it the
// spectrum frames and the console's reports as a frame view.
#include <QWidget>
#include <array>
#include <string>

#include "display/ChannelGridModel.h"
#include "display/FrameView.h"
#include "display/GridPanes.h"
#include "platform/QtCallQueue.h"

namespace kestrel {

class CCommandRegistry;
class CDecoderPane;
class CGridContextMenu;
class CLayoutPickerPopup;

class CKestrelView : public QWidget, public IGridPanes, public IFrameView {
    Q_OBJECT

  public:
    // writer: the definitions file's writer, which saves the program's list of sets.
    CKestrelView(IChannelEngine& engine, IConsolePort& console, IGridSettings& settings,
                 CChannelDefns& defns, CDefnsWriter& writer, QWidget* parent = nullptr);
    ~CKestrelView() override;
    CKestrelView(const CKestrelView&) = delete;
    CKestrelView& operator=(const CKestrelView&) = delete;

    // Lays the panes out and applies the set whose title is stored.
    void InitialUpdate();

    CChannelGridModel& Model() { return m_model; }
    CDecoderPane& Pane(int index) { return *m_panes.at(static_cast<std::size_t>(index)); }
    CGridContextMenu& ContextMenu() { return *m_pMenu; }

    // The context menu of a pane, at a global position: selects the pane, hands the slider the
    // pane's filter, rebuilds the items with a fresh soundcard list, each item enabled and
    // checked as the command table shows its command, and shows the menu. Nothing opens before
    // RegisterCommands.
    void OpenContextMenu(int pane, QPoint globalPos);
    // Runs a grid command unless it is disabled; returns whether the id is the grid's.
    bool ExecuteCommand(int id);
    // Enters the grid's commands and their update handlers in the program's table, counted while
    // this view is the active one; the context menu takes its items' states from that table.
    void RegisterCommands(CCommandRegistry& commands);
    // The layout picker as a popup at a global position; a chosen cell lays the grid out. The
    // popup is the same at every opening.
    void ShowLayoutPicker(QPoint globalPos);
    // The layout picker chose cell n.
    void OnLayoutCell(int cell) { m_model.SetLayoutCell(cell); }
    // The update pass: the panes' speakers follow whether their soundcards are open.
    void UpdateSoundcardStates() { m_model.RefreshSoundcardStates(); }
    void SetWaterfallPalette(int palette);
    void SetHighQuality(bool on);
    // Every pane, shown or hidden: while unseen the spectra pass frames over and the waterfalls
    // only keep their lines.
    void SetUnseen(bool unseen);

    // IFrameView
    void OnSpectrumFrame(const SpectrumFrame& frame) override;
    void OnConsoleSignal(const ConsoleSignalRecord& signal) override;
    void OnStreamReport(std::uint32_t centreFrequency, std::uint32_t sampleRate) override;

  Q_SIGNALS:
    // The selected set's title, for the tab.
    void titleChanged(const QString& title);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // IGridPanes
    void PaneUpdated(int pane) override;
    void PaneTuned(int pane) override;
    void PaneHeaderChanged(int pane) override;
    void PaneSpectrumCleared(int pane, bool history) override;
    void PaneFed(int pane, const float* bins, const SpectrumSlice& slice, bool waterfall) override;
    void GridLaidOut(const GridCells& cells) override;
    void SetTitleShown(const std::string& title) override;
    void ShowSaveFailure(const std::string& text) override;

    void OnFilterSlider();
    // The definition editor on a copy of the set; on OK the grid takes the edited set.
    void EditSet(CChannelDefn set);
    void ToggleAudio(int pane);

    CDefnsWriter& m_writer;
    CQtCallQueue m_uiCalls{this};  // the writer's outcomes come back through it
    CChannelGridModel m_model;
    std::array<CDecoderPane*, kMaxPanes> m_panes{};
    CGridContextMenu* m_pMenu;
    CLayoutPickerPopup* m_pLayoutPopup = nullptr;   // made at its first opening
    const CCommandRegistry* m_pCommands = nullptr;  // the table the commands are entered in
};

}  // namespace kestrel
