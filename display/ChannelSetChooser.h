#pragma once
// Which channel set of the program's list the grid shows, and the saves of that list. A set is
// chosen by command (5100 + its index) or by the title stored when the program last ran; the
// choice is remembered by the set's index, so twin titles are told apart, and its title is
// stored and shown. Saves hand a copy of the whole list to the definitions file's writer thread,
// whose outcome comes back on the user-interface thread: the first failure of a run is shown, the
// next are not until a save succeeds, and the list keeps the edits either way.
// Everything runs on the user-interface thread.
#include <cstddef>
#include <memory>
#include <optional>

#include "core/UiCallQueue.h"
#include "definitions/ChannelDefn.h"
#include "definitions/ChannelDefns.h"
#include "definitions/DefnsWriter.h"
#include "display/GridPanes.h"
#include "display/GridSettings.h"

namespace kestrel {

class CChannelSetChooser {
  public:
    // writer: where every save hands the whole list; ui: where its outcome is handed back. The
    // list, the writer, the settings and the queue outlive the chooser.
    CChannelSetChooser(CChannelDefns& defns, CDefnsWriter& writer, IGridSettings& settings,
                       IUiCallQueue& ui);
    ~CChannelSetChooser();
    CChannelSetChooser(const CChannelSetChooser&) = delete;
    CChannelSetChooser& operator=(const CChannelSetChooser&) = delete;

    // Where the chosen title and the failures are shown.
    void SetPanes(IGridPanes& panes) { m_pPanes = &panes; }

    // id 5100 + index chooses that set of the list, 0 the first whose title is the stored one.
    // Returns the set chosen, or nullptr when the id names none (the choice stays as it was).
    const CChannelDefn* Choose(int id);
    // The list was edited: the stored title is chosen again, or, when no set has it any more,
    // none is (nullptr).
    const CChannelDefn* OnDefinitionsChanged();
    std::optional<std::size_t> Chosen() const { return m_chosen; }

    // The working set goes into the chosen set of the list, which is saved. With none chosen
    // the working set stays the grid's own and nothing is saved.
    void Save(const CChannelDefn& working);
    // An edited set (Edit, Add Console) replaces the chosen one, whose title may have changed;
    // with none chosen it goes to the front of the list and is chosen. Saved either way.
    void SaveEdited(const CChannelDefn& edited);
    // The outcome of a save of the definitions file (logged by the save).
    void OnSaveResult(const CDefnsFileResult& result);

  private:
    class CSaveResults;

    bool IsChosenListed() const { return m_chosen && *m_chosen < m_defns.GetCount(); }
    void ChooseIndex(std::size_t index);
    void ShowChosenTitle(const std::string& title);
    void SaveList();

    CChannelDefns& m_defns;
    CDefnsWriter& m_writer;
    IGridSettings& m_settings;
    std::shared_ptr<CSaveResults> m_pSaveResults;  // shared with the saves not yet reported
    IGridPanes* m_pPanes = &NoGridPanes();
    std::optional<std::size_t> m_chosen;
    bool m_bSaveFailureShown = false;  // since the last save that succeeded
};

}  // namespace kestrel
