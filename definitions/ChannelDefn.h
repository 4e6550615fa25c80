#pragma once
// One channel definition: a titled set of channels and an optional centre frequency for the
// console. Copies are deep: no channel is ever shared between two definitions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "definitions/DefnChannel.h"

namespace kestrel {

class CChannelDefn {
  public:
    CChannelDefn() = default;
    CChannelDefn(const CChannelDefn& other) { Copy(other); }
    CChannelDefn& operator=(const CChannelDefn& other) {
        Copy(other);
        return *this;
    }
    CChannelDefn(CChannelDefn&&) noexcept = default;
    CChannelDefn& operator=(CChannelDefn&&) noexcept = default;
    ~CChannelDefn() = default;

    // Title emptied, centre off and 0, every channel deleted.
    void Clear();
    // Becomes a deep copy of the source; copying a definition onto itself changes nothing.
    void Copy(const CChannelDefn& source);
    // Appends a copy of the channel.
    void AddChannel(const CDefnChannel& channel);

    std::size_t GetChannelCount() const { return m_channels.size(); }
    // The channel at the index, or null when there is none; valid until the next AddChannel.
    CDefnChannel* GetChannel(std::size_t index);
    const CDefnChannel* GetChannel(std::size_t index) const;

    // Same title, centre and channels, in the same order.
    bool operator==(const CChannelDefn& other) const;

    std::string m_strTitle;                // identifies the definition (compared exactly)
    bool m_bEnableCenter = false;          // tune the console to the centre frequency when applied
    std::uint32_t m_nCenterFrequency = 0;  // Hz

  private:
    // Held by value: copying a set (the whole list is copied for every save) costs one
    // allocation per set, not one per channel.
    std::vector<CDefnChannel> m_channels;
};

}  // namespace kestrel
