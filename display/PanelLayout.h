#pragma once
// The main spectrum panel without its widgets: where its four panes go, and when the console's
// centre frequency and sample rate give its scale a new window. Also the rectangles of any stack
// of the four panes, which the grid's cells share.
#include <cstdint>
#include <optional>

#include "display/PaneFrequencies.h"

namespace kestrel {

struct PaneRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PaneRect&) const = default;
};

// Where a stack's four panes go, top to bottom, in its owner's coordinates.
struct PaneStackRects {
    PaneRect header;
    PaneRect spectrum;
    PaneRect waterfall;
    PaneRect scale;
};

inline constexpr int kPanelStripHeight = 24;

// Header and scale 24 pixels each at the top and bottom; the spectrum takes two fifths of the
// height between them, the waterfall the rest. Below a 48-pixel client both get 0.
PaneStackRects LayOutPanel(int width, int height);

// The scale shows centre - rate / 2 .. centre + rate / 2 once both are known and the low edge
// is not negative.
class CPanelScaleRule {
  public:
    void SetCentreFrequency(std::uint32_t hz) { m_nFrequency = hz; }
    // A new window for the scale (the spectrum and the waterfall are then cleared), or none
    // when the scale keeps what it shows.
    std::optional<FrequencyWindow> SetSampleRate(std::uint32_t hz);

    std::uint32_t CentreFrequency() const { return m_nFrequency; }
    std::uint32_t SampleRate() const { return m_nSampleRate; }

  private:
    std::uint32_t m_nFrequency = 0;
    std::uint32_t m_nSampleRate = 0;
    std::optional<FrequencyWindow> m_window;
};

}  // namespace kestrel
