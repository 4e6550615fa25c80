#include "definitions/ChannelDefn.h"

namespace kestrel {

void CChannelDefn::Clear() {
    m_bEnableCenter = false;
    m_nCenterFrequency = 0;
    m_strTitle.clear();
    m_channels.clear();
}

void CChannelDefn::Copy(const CChannelDefn& source) {
    if (&source == this) {
        return;
    }
    Clear();
    m_bEnableCenter = source.m_bEnableCenter;
    m_nCenterFrequency = source.m_nCenterFrequency;
    m_strTitle = source.m_strTitle;
    m_channels.reserve(source.m_channels.size());
    for (const auto& channel : source.m_channels) {
        AddChannel(*channel);
    }
}

void CChannelDefn::AddChannel(const CDefnChannel& channel) {
    m_channels.push_back(std::make_unique<CDefnChannel>(channel));
}

CDefnChannel* CChannelDefn::GetChannel(std::size_t index) {
    return index < m_channels.size() ? m_channels[index].get() : nullptr;
}

const CDefnChannel* CChannelDefn::GetChannel(std::size_t index) const {
    return index < m_channels.size() ? m_channels[index].get() : nullptr;
}

bool CChannelDefn::operator==(const CChannelDefn& other) const {
    if (m_strTitle != other.m_strTitle || m_bEnableCenter != other.m_bEnableCenter ||
        m_nCenterFrequency != other.m_nCenterFrequency ||
        m_channels.size() != other.m_channels.size()) {
        return false;
    }
    for (std::size_t i = 0; i < m_channels.size(); ++i) {
        if (!(*m_channels[i] == *other.m_channels[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace kestrel
