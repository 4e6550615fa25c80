#include "definitions/ChannelDefns.h"

#include <algorithm>
#include <utility>

#include "core/Logfile.h"

namespace kestrel {

void CChannelDefns::Clear() {
    m_defns.clear();
}

void CChannelDefns::Add(const CChannelDefn& defn) {
    m_defns.push_back(std::make_unique<CChannelDefn>(defn));
}

void CChannelDefns::Update(const CChannelDefn& defn) {
    for (auto& existing : m_defns) {
        if (existing->m_strTitle == defn.m_strTitle) {
            existing->Copy(defn);
            return;
        }
    }
    m_defns.insert(m_defns.begin(), std::make_unique<CChannelDefn>(defn));
}

void CChannelDefns::Insert(std::size_t index, const CChannelDefn& defn) {
    const std::size_t at = std::min(index, m_defns.size());
    m_defns.insert(m_defns.begin() + static_cast<std::ptrdiff_t>(at),
                   std::make_unique<CChannelDefn>(defn));
}

void CChannelDefns::Copy(const CChannelDefns& source) {
    if (&source == this) {
        return;
    }
    Clear();
    m_defns.reserve(source.m_defns.size());
    for (const auto& defn : source.m_defns) {
        Add(*defn);
    }
}

bool CChannelDefns::Swap(std::size_t a, std::size_t b) {
    if (a >= m_defns.size() || b >= m_defns.size()) {
        GetLogfile().Write(kDefnsLogSource,
                           "Swap(%zu, %zu) ignored: the list holds %zu definitions", a, b,
                           m_defns.size());
        return false;
    }
    std::swap(m_defns[a], m_defns[b]);
    return true;
}

bool CChannelDefns::Remove(std::size_t index) {
    if (index >= m_defns.size()) {
        GetLogfile().Write(kDefnsLogSource, "Remove(%zu) ignored: the list holds %zu definitions",
                           index, m_defns.size());
        return false;
    }
    m_defns.erase(m_defns.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

CChannelDefn* CChannelDefns::GetAt(std::size_t index) {
    return index < m_defns.size() ? m_defns[index].get() : nullptr;
}

const CChannelDefn* CChannelDefns::GetAt(std::size_t index) const {
    return index < m_defns.size() ? m_defns[index].get() : nullptr;
}

bool CChannelDefns::operator==(const CChannelDefns& other) const {
    if (m_defns.size() != other.m_defns.size()) {
        return false;
    }
    for (std::size_t i = 0; i < m_defns.size(); ++i) {
        if (!(*m_defns[i] == *other.m_defns[i])) {
            return false;
        }
    }
    return true;
}

CChannelDefns& GetChannelDefns() {
    static CChannelDefns defns;
    return defns;
}

}  // namespace kestrel
