#pragma once
// One channel of a channel definition: what to demodulate, where, and on which soundcard.
#include <cstdint>
#include <string>

#include "core/DemodMode.h"

namespace kestrel {

class CDefnChannel {
  public:
    static constexpr std::uint32_t kDefaultBandwidthHz = 20000;
    static constexpr std::int32_t kDefaultMode = kDefaultDemodMode;
    static constexpr std::int32_t kDefaultFilterLow = 0;
    static constexpr std::int32_t kDefaultFilterHigh = 4000;
    static constexpr std::int32_t kDefaultFilterWidth = 4000;

    CDefnChannel() { SetDefaults(); }

    // The state of a slot that was never used or was reset: every field to its default.
    void SetDefaults();
    // Every field of the source; copying a channel from itself changes nothing.
    void Copy(const CDefnChannel& source) { *this = source; }

    bool operator==(const CDefnChannel& other) const = default;

    bool m_bAudio = false;               // the audio is played on the soundcard
    std::string m_strSoundcardName;      // the soundcard's display name
    std::int32_t m_nSoundcardIndex = 0;  // device number belonging to the name
    bool m_bEnable = false;              // the channel is in use
    std::string m_strTitle;
    std::uint32_t m_nFrequency = 0;  // Hz; 0 marks an empty slot
    std::uint32_t m_nBandwidthHz = kDefaultBandwidthHz;
    // A demodulation mode number. Any value is kept as it was read or set; the consumers name
    // and treat numbers outside their table themselves.
    std::int32_t m_nMode = kDefaultMode;
    std::int32_t m_nFilterLow = kDefaultFilterLow;  // Hz, audio filter edges and width
    std::int32_t m_nFilterHigh = kDefaultFilterHigh;
    std::int32_t m_nFilterWidth = kDefaultFilterWidth;
};

}  // namespace kestrel
