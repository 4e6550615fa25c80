/*
 * Stacks the main panel's four panes and decides when a reported sample rate gives the scale a new
 * window.
 */
#include "display/PanelLayout.h"

#include <algorithm>

namespace kestrel {

PaneStackRects LayOutPanel(int width, int height) {
    constexpr int kStrip = kPanelStripHeight;
    const int between = std::max(0, height - 2 * kStrip);
    // At height 548, 500 px lie between the strips: 200 for the spectrum, 300 for the waterfall.
    const int spectrum = 2 * between / 5;
    PaneStackRects layout;
    layout.header = {0, 0, width, kStrip};
    layout.spectrum = {0, kStrip, width, spectrum};
    layout.waterfall = {0, kStrip + spectrum, width, between - spectrum};
    layout.scale = {0, height - kStrip, width, kStrip};
    return layout;
}

std::optional<FrequencyWindow> CPanelScaleRule::SetSampleRate(std::uint32_t hz) {
    m_nSampleRate = hz;
    const std::uint32_t half = hz >> 1;
    // Keeps the unsigned subtraction below from wrapping. The rate is stored even so, and m_window
    // keeps the last window returned.
    if (m_nFrequency == 0 || m_nFrequency < half) {
        return std::nullopt;
    }
    const FrequencyWindow window{static_cast<std::int64_t>(m_nFrequency - half),
                                 static_cast<std::int64_t>(hz)};
    if (m_window == window) {
        return std::nullopt;
    }
    m_window = window;
    return window;
}

}  // namespace kestrel
