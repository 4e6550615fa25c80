#pragma once
// One grid cell's inside: the header on top, the spectrum and the waterfall sharing what is left
// by the pane's ratio, and the frequency scale at the bottom, all within a 1-px border. And how
// a mouse position over the cell maps to a frequency of the band it shows.
#include <cstdint>
#include <optional>

#include "display/PanelLayout.h"

namespace kestrel {

inline constexpr int kPaneHeaderHeight = 24;
inline constexpr int kPaneScaleHeight = 24;

// The spectrum's share of the height by ratio 0 .. 5 ("Scope Only", "3:1", "2:1", "1:1", "1:2",
// "1:3"); any other ratio gives 3/4. Ratio 0 hides the waterfall.
struct SpectrumShare {
    int num = 3;
    int den = 4;
};
SpectrumShare SpectrumShareFor(int ratio);
inline bool ShowsWaterfall(int ratio) {
    return ratio != 0;
}

// The waterfall's rectangle has height 0 and the waterfall is hidden when the ratio shows none.
struct DecoderPaneRects : PaneStackRects {
    bool showWaterfall = false;
    // The height shared by spectrum and waterfall (the spectrum's font reference height).
    int sharedHeight = 0;
};

// The four panes in a client area of width x height. Below 50 px the shared height stops at 0.
DecoderPaneRects ComputeDecoderPaneRects(int width, int height, int ratio);

// The frequency under x in a pane width px wide that shows the band centred on centre, span Hz
// wide; none when it would fall below 1 Hz or above the 32-bit range.
std::optional<std::uint32_t> DecoderClickFrequency(int x, int width, std::uint32_t centre,
                                                   std::uint32_t span);

}  // namespace kestrel
