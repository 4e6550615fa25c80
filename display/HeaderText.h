#pragma once
// The channel header's texts and the places of its four state icons.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

// "14.074.000  ::  14.076.500" with a hover frequency; else the hover or the frequency, then
// "  ::  " and the mode when there is one; empty when there is nothing to show.
std::string HeaderCentreText(std::uint32_t frequencyHz, std::uint32_t hoverHz,
                             std::string_view mode);

// "2MHz", "6kHz", "2.048.500Hz"; empty for 0.
std::string HeaderWidthText(std::uint32_t widthHz);

// floor(height / probeHeight * 80): the text fills about 80 % of the strip. Below 1 there is no
// text. The probe text is the scale's.
int HeaderFontPixels(int height, int probeHeight);

struct IconRect {
    int x = 0;
    int y = 0;
    int size = 0;
    bool operator==(const IconRect&) const = default;
    bool Contains(int px, int py) const {
        return px >= x && px < x + size && py >= y && py < y + size;
    }
};

enum class HeaderIcon { kMenu = 0, kAudio = 1, kDisk = 2, kMic = 3 };
inline constexpr int kHeaderIconCount = 4;

// Squares of height - 4 pixels at y = 1, 6 pixels apart from x = 4: menu arrow, speaker, disk,
// microphone.
std::array<IconRect, kHeaderIconCount> HeaderIconRects(int height);

}  // namespace kestrel
