#include "definitions/ChannelDefnsDlgModel.h"

#include "core/FolderPaths.h"
#include "core/Format.h"
#include "core/Logfile.h"

namespace kestrel {

void CChannelDefnsDlgModel::SelectRow(int row) {
    m_nSelected = row >= 0 && static_cast<std::size_t>(row) < RowCount() ? row : -1;
}

const CChannelDefn* CChannelDefnsDlgModel::Selected() const {
    return m_nSelected >= 0 ? m_list.GetAt(static_cast<std::size_t>(m_nSelected)) : nullptr;
}

CChannelDefn CChannelDefnsDlgModel::NewDefinition() {
    CChannelDefn defn;
    defn.m_strTitle = kNewTitle;
    return defn;
}

void CChannelDefnsDlgModel::Add(const CChannelDefn& edited) {
    m_list.Add(edited);
    m_nSelected = -1;
}

bool CChannelDefnsDlgModel::Copy() {
    const CChannelDefn* selected = Selected();
    if (selected == nullptr) {
        return false;
    }
    CChannelDefn copy(*selected);
    copy.m_strTitle += " (copy)";
    m_list.Add(copy);
    m_nSelected = static_cast<int>(RowCount()) - 1;
    return true;
}

void CChannelDefnsDlgModel::Delete() {
    if (m_nSelected >= 0) {
        m_list.Remove(static_cast<std::size_t>(m_nSelected));
    }
    m_nSelected = -1;
}

void CChannelDefnsDlgModel::ReplaceSelected(const CChannelDefn& edited) {
    if (m_nSelected >= 0) {
        m_list.GetAt(static_cast<std::size_t>(m_nSelected))->Copy(edited);
    }
}

void CChannelDefnsDlgModel::MoveUp() {
    if (CanMoveUp()) {
        m_list.Swap(static_cast<std::size_t>(m_nSelected),
                    static_cast<std::size_t>(m_nSelected) - 1);
        --m_nSelected;
    }
}

void CChannelDefnsDlgModel::MoveDown() {
    if (CanMoveDown()) {
        m_list.Swap(static_cast<std::size_t>(m_nSelected),
                    static_cast<std::size_t>(m_nSelected) + 1);
        ++m_nSelected;
    }
}

std::string CChannelDefnsDlgModel::OwnFilePath() {
    return CChannelDefns::FilePathIn(GetFolderPaths().GetUserFolder());
}

std::string CChannelDefnsDlgModel::WithXmlExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name.find('.') != std::string::npos) {
        return path;
    }
    return path + ".xml";
}

CDefnsFileResult CChannelDefnsDlgModel::Open(const std::string& path) {
    CChannelDefns read;
    CDefnsFileResult result = read.LoadFile(path);
    if (result.status == DefnsFileStatus::kMissing) {
        result.strError =
            StrFormat("The channel definitions file \"%s\" does not exist", path.c_str());
        GetLogfile().WriteText(kDefnsLogSource, result.strError);
    }
    if (!result.Ok()) {
        return result;
    }
    for (std::size_t i = 0; i < read.GetCount(); ++i) {
        m_list.Add(*read.GetAt(i));
    }
    m_nSelected = -1;
    return result;
}

CDefnsFileResult CChannelDefnsDlgModel::SaveAs(const std::string& path, IFileOps& ops) const {
    return m_list.SaveFile(path, ops);
}

CDefnsFileResult CChannelDefnsDlgModel::SaveAndExit(CChannelDefns& programList,
                                                    CDefnsWriter& pendingSaves,
                                                    IFileOps& ops) const {
    pendingSaves.WaitIdle();
    CDefnsFileResult result = m_list.Save(ops);
    if (result.Ok()) {
        programList.Copy(m_list);
    }
    return result;
}

}  // namespace kestrel
