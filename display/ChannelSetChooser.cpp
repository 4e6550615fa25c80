/*
 * Turns a choice of set into an index into the list, and edits of that set into saves whose
 * outcome finds its way back. Choosing, by command or by title, ends in ChooseIndex, which also
 * shows and stores the title. Saves first change the list, then hand the writer a copy of it. The
 * outcome passes from Deliver on the writer thread through the queue to Hand, and from there to
 * OnSaveResult.
 */
#include "display/ChannelSetChooser.h"

#include <mutex>
#include <string>

#include "display/ViewCommands.h"

namespace kestrel {

// Carries the writer's outcomes to the user-interface thread and into the chooser; once the
// chooser has gone, to nowhere.
class CChannelSetChooser::CSaveResults : public std::enable_shared_from_this<CSaveResults> {
  public:
    CSaveResults(CChannelSetChooser& chooser, IUiCallQueue& ui) : m_pChooser(&chooser), m_ui(ui) {}

    // On the writer thread.
    void Deliver(const CDefnsFileResult& result) {
        // Held across the test and the post, so Detach waits and the queue is used only while the
        // chooser, which it must outlive, still exists.
        const std::lock_guard<std::mutex> guard(m_lock);
        if (m_pChooser != nullptr) {
            m_ui.Post([self = shared_from_this(), result] { self->Hand(result); });
        }
    }
    // On the user-interface thread, as the chooser goes.
    void Detach() {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_pChooser = nullptr;
    }

  private:
    void Hand(const CDefnsFileResult& result) {
        CChannelSetChooser* chooser = nullptr;
        {
            // Released before the call below, so Deliver need not wait while a failure is shown.
            // The pointer stays good because the chooser also goes on this thread.
            const std::lock_guard<std::mutex> guard(m_lock);
            chooser = m_pChooser;
        }
        if (chooser != nullptr) {
            chooser->OnSaveResult(result);
        }
    }

    std::mutex m_lock;
    CChannelSetChooser* m_pChooser;
    IUiCallQueue& m_ui;
};

CChannelSetChooser::CChannelSetChooser(CChannelDefns& defns, CDefnsWriter& writer,
                                       IGridSettings& settings, IUiCallQueue& ui)
    : m_defns(defns),
      m_writer(writer),
      m_settings(settings),
      m_pSaveResults(std::make_shared<CSaveResults>(*this, ui)) {}

CChannelSetChooser::~CChannelSetChooser() {
    m_pSaveResults->Detach();
}

const CChannelDefn* CChannelSetChooser::Choose(int id) {
    std::optional<std::size_t> index;
    if (id == 0) {
        const std::string title = m_settings.SelectionTitle();
        for (std::size_t i = 0; i < m_defns.GetCount(); ++i) {
            if (m_defns.GetAt(i)->m_strTitle == title) {
                index = i;
                break;
            }
        }
    } else {
        index = SetForCommand(id, m_defns.GetCount());
    }
    if (!index) {
        return nullptr;
    }
    ChooseIndex(*index);
    return m_defns.GetAt(*index);
}

// An edit may have moved the sets, so the old index is not trusted. Choose leaves it in place when
// it finds nothing, hence the reset.
const CChannelDefn* CChannelSetChooser::OnDefinitionsChanged() {
    const CChannelDefn* set = Choose(0);
    if (set == nullptr) {
        m_chosen.reset();
    }
    return set;
}

void CChannelSetChooser::ChooseIndex(std::size_t index) {
    m_chosen = index;
    ShowChosenTitle(m_defns.GetAt(index)->m_strTitle);
}

void CChannelSetChooser::ShowChosenTitle(const std::string& title) {
    m_pPanes->SetTitleShown(title);
    m_settings.SetSelectionTitle(title);
}

void CChannelSetChooser::Save(const CChannelDefn& working) {
    if (!IsChosenListed()) {
        return;
    }
    m_defns.GetAt(*m_chosen)->Copy(working);
    SaveList();
}

void CChannelSetChooser::SaveEdited(const CChannelDefn& edited) {
    if (IsChosenListed()) {
        // Compared before Save, which copies the new title over the old one.
        if (m_defns.GetAt(*m_chosen)->m_strTitle != edited.m_strTitle) {
            ShowChosenTitle(edited.m_strTitle);
        }
        Save(edited);
    } else {
        // Inserted first, because ChooseIndex reads the title from the list.
        m_defns.Insert(0, edited);
        ChooseIndex(0);
        SaveList();
    }
}

// The callback holds the shared results object and not the chooser, so a late outcome still has a
// live object to land in.
void CChannelSetChooser::SaveList() {
    // The copy is the writer's own; the file is formatted and written on its thread.
    m_writer.Write(
        CChannelDefns(m_defns),
        [results = m_pSaveResults](const CDefnsFileResult& result) { results->Deliver(result); });
}

// With outcomes fail, fail, success, fail, the first and the fourth are shown.
void CChannelSetChooser::OnSaveResult(const CDefnsFileResult& result) {
    if (result.Ok()) {
        m_bSaveFailureShown = false;
        return;
    }
    if (m_bSaveFailureShown) {
        return;
    }
    m_bSaveFailureShown = true;
    m_pPanes->ShowSaveFailure(
        "The channel definitions could not be saved.\n\n" + result.strError +
        "\n\nYour changes are kept while Kestrel runs, and the next save that succeeds writes "
        "them. Until then this is not said again.");
}

}  // namespace kestrel
