#pragma once
// What the channel grid tells its panes' windows. Each call names a pane 0 .. 14 whose state
// (DecoderPaneState) has just changed in the way the call says; the window redraws from it.
#include <cstddef>
#include <string>

#include "display/GridLayout.h"
#include "display/SpectrumSlice.h"

namespace kestrel {

class IGridPanes {
  public:
    IGridPanes() = default;
    IGridPanes(const IGridPanes&) = delete;
    IGridPanes& operator=(const IGridPanes&) = delete;
    virtual ~IGridPanes() = default;

    // The header, the spectrum's title, the scale and the split show the pane's state.
    virtual void PaneUpdated(int pane) = 0;
    // The band moved or changed width: spectrum and waterfall take it and the waterfall starts
    // again from an empty picture.
    virtual void PaneTuned(int pane) = 0;
    // Only the header changed (its colour, or the Audio flag a layout cleared).
    virtual void PaneHeaderChanged(int pane) = 0;
    // The spectrum trace and the waterfall picture are cleared; with history, the waterfall's
    // stored lines too.
    virtual void PaneSpectrumCleared(int pane, bool history) = 0;
    // A slice of the frame's bins for the spectrum, and for the waterfall when it shows. The
    // bins are valid during the call only.
    virtual void PaneFed(int pane, const float* bins, const SpectrumSlice& slice,
                         bool waterfall) = 0;
    // The first cells.count panes go to their cells and show; the others hide.
    virtual void GridLaidOut(const GridCells& cells) = 0;
    // The selected set's title, for the window's caption.
    virtual void SetTitleShown(const std::string& title) = 0;
    // A save of the definitions file failed: the text, for an error box. Called once per run of
    // failures, from the writer's outcome handed back to the event loop, never from inside a
    // command.
    virtual void ShowSaveFailure(const std::string& text) = 0;
};

// The panes of a grid that has no window (yet, or any more): every call does nothing.
class CNoGridPanes final : public IGridPanes {
  public:
    void PaneUpdated(int /*pane*/) override {}
    void PaneTuned(int /*pane*/) override {}
    void PaneHeaderChanged(int /*pane*/) override {}
    void PaneSpectrumCleared(int /*pane*/, bool /*history*/) override {}
    void PaneFed(int /*pane*/, const float* /*bins*/, const SpectrumSlice& /*slice*/,
                 bool /*waterfall*/) override {}
    void GridLaidOut(const GridCells& /*cells*/) override {}
    void SetTitleShown(const std::string& /*title*/) override {}
    void ShowSaveFailure(const std::string& /*text*/) override {}
};

// The one receiver that does nothing, shared: it holds no state.
inline IGridPanes& NoGridPanes() {
    static CNoGridPanes none;
    return none;
}

}  // namespace kestrel
