/*
 * Builds channels and channel sets from short specs whose defaults describe an enabled channel
 * without audio, so a test spells out only the fields it cares about.
 */
#pragma once
// Channel sets for the grid's tests, written as lists of the fields that matter.
#include <cstdint>
#include <string>
#include <vector>

#include "definitions/ChannelDefn.h"

namespace kestrel::testing {

struct ChannelSpec {
    std::uint32_t frequency = 7050000;
    std::string title = "ch";
    bool enable = true;
    bool audio = false;
    std::string soundcard = {};
    int soundcardIndex = 0;
    int mode = 1;
    std::uint32_t bandwidth = 12000;
};

// Copies the spec's fields one for one, without checks, so out-of-range values reach the code
// under test.
inline CDefnChannel MakeChannel(const ChannelSpec& spec) {
    CDefnChannel channel;
    channel.m_nFrequency = spec.frequency;
    channel.m_strTitle = spec.title;
    channel.m_bEnable = spec.enable;
    channel.m_bAudio = spec.audio;
    channel.m_strSoundcardName = spec.soundcard;
    channel.m_nSoundcardIndex = spec.soundcardIndex;
    channel.m_nMode = spec.mode;
    channel.m_nBandwidthHz = spec.bandwidth;
    return channel;
}

inline CChannelDefn MakeSet(const std::string& title, const std::vector<ChannelSpec>& channels,
                            std::uint32_t centre = 0) {
    CChannelDefn set;
    set.m_strTitle = title;
    // The flag is derived from the frequency: a centre of 0, the default, means the set has none
    // enabled.
    set.m_bEnableCenter = centre != 0;
    set.m_nCenterFrequency = centre;
    for (const ChannelSpec& spec : channels) {
        set.AddChannel(MakeChannel(spec));
    }
    return set;
}

}  // namespace kestrel::testing
