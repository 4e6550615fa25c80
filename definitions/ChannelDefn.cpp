/*
 * Holds and compares the channels and centre frequency of one definition. Copying replaces
 * everything the target had, and access by index answers null past the end instead of failing.
 */
#include "definitions/ChannelDefn.h"

namespace kestrel {

void CChannelDefn::Clear() {
    m_bEnableCenter = false;
    m_nCenterFrequency = 0;
    m_strTitle.clear();
    m_channels.clear();
}

void CChannelDefn::Copy(const CChannelDefn& source) {
    // Without this return, Clear would empty the source before its members are read.
    if (&source == this) {
        return;
    }
    Clear();
    m_bEnableCenter = source.m_bEnableCenter;
    m_nCenterFrequency = source.m_nCenterFrequency;
    m_strTitle = source.m_strTitle;
    m_channels = source.m_channels;
}

void CChannelDefn::AddChannel(const CDefnChannel& channel) {
    m_channels.push_back(channel);
}

CDefnChannel* CChannelDefn::GetChannel(std::size_t index) {
    return index < m_channels.size() ? &m_channels[index] : nullptr;
}

const CDefnChannel* CChannelDefn::GetChannel(std::size_t index) const {
    return index < m_channels.size() ? &m_channels[index] : nullptr;
}

bool CChannelDefn::operator==(const CChannelDefn& other) const {
    // The vectors compare equal only with equal length and equal channels at each position.
    return m_strTitle == other.m_strTitle && m_bEnableCenter == other.m_bEnableCenter &&
           m_nCenterFrequency == other.m_nCenterFrequency && m_channels == other.m_channels;
}

}  // namespace kestrel
