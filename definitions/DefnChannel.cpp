/*
 * Puts every field of a channel back to its default in place, so that construction and a later
 * reset end alike.
 */
#include "definitions/DefnChannel.h"

namespace kestrel {

void CDefnChannel::SetDefaults() {
    m_bAudio = false;
    m_strSoundcardName.clear();
    m_nSoundcardIndex = 0;
    m_bEnable = false;
    m_strTitle.clear();
    m_nFrequency = 0;
    m_nBandwidthHz = kDefaultBandwidthHz;
    m_nMode = kDefaultMode;
    m_nFilterLow = kDefaultFilterLow;
    m_nFilterHigh = kDefaultFilterHigh;
    m_nFilterWidth = kDefaultFilterWidth;
}

}  // namespace kestrel
