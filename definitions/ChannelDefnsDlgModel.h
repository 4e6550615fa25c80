#pragma once
// The list of definitions dialog without its widgets: a working copy of the program's list, one
// row per definition, the toolbar's enable rules and commands, and the reading and writing of
// definition files. Only "Save and Exit" puts the working copy back into the program's list,
// and only once it is safely in the per-user file.
#include <cstddef>
#include <string>

#include "definitions/ChannelDefns.h"
#include "definitions/DefnsWriter.h"

namespace kestrel {

class CChannelDefnsDlgModel {
  public:
    // The file choosers' title and filter, and the caption of the dialog's boxes.
    static constexpr const char* kOpenTitle = "Load channel definitions...";
    static constexpr const char* kSaveTitle = "Save channel definitions...";
    static constexpr const char* kFilter = "XML files (*.XML)";
    static constexpr const char* kCaption = "Channel Definitions";
    static constexpr const char* kNewTitle = "<Definition Title>";

    explicit CChannelDefnsDlgModel(const CChannelDefns& programList) : m_list(programList) {}

    const CChannelDefns& WorkingList() const { return m_list; }
    std::size_t RowCount() const { return m_list.GetCount(); }
    const std::string& RowTitle(std::size_t row) const { return m_list.GetAt(row)->m_strTitle; }

    // -1 when no row is selected; every refill of the list clears the selection.
    int SelectedRow() const { return m_nSelected; }
    void SelectRow(int row);
    // The selected definition, or null.
    const CChannelDefn* Selected() const;

    // Toolbar rules.
    bool CanCopy() const { return m_nSelected >= 0; }
    bool CanEdit() const { return m_nSelected >= 0; }
    bool CanDelete() const { return m_nSelected >= 0; }
    bool CanMoveUp() const { return m_nSelected > 0; }
    bool CanMoveDown() const {
        return m_nSelected >= 0 && static_cast<std::size_t>(m_nSelected) + 1 < RowCount();
    }
    bool CanSaveAs() const { return RowCount() > 0; }

    // A new, empty definition for the editor, and what the editor gave back on OK (appended;
    // nothing selected).
    static CChannelDefn NewDefinition();
    void Add(const CChannelDefn& edited);
    // Appends a copy of the selected definition titled "... (copy)" and selects it, for the
    // editor to open on. False when nothing is selected.
    bool Copy();
    void Delete();
    // The editor's result for the selected definition, which stays selected.
    void ReplaceSelected(const CChannelDefn& edited);
    void MoveUp();
    void MoveDown();

    // The per-user definitions file: where the file choosers start.
    static std::string OwnFilePath();
    // A name chosen for saving without an extension gets ".xml".
    static std::string WithXmlExtension(const std::string& path);

    // Appends the definitions of the file, in its order. A file that cannot be read appends
    // nothing; the result then says why.
    CDefnsFileResult Open(const std::string& path);
    // Writes the whole working list to the file; on failure the old file is intact.
    CDefnsFileResult SaveAs(const std::string& path, IFileOps& ops = GetSystemFileOps()) const;
    // Writes the working list to the per-user file and, only when that worked, makes it the
    // program's list. The lists handed to the writer before are written first, so none of them
    // can overwrite this one.
    CDefnsFileResult SaveAndExit(CChannelDefns& programList, CDefnsWriter& pendingSaves,
                                 IFileOps& ops = GetSystemFileOps()) const;

  private:
    CChannelDefns m_list;
    int m_nSelected = -1;
};

}  // namespace kestrel
