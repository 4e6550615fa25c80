#pragma once
// The frequency window of a display pane and the positions of its markers. Everything is 64-bit:
// a console centre above 2^31 Hz stays positive, and low + span never wraps. A window whose span
// is not positive (an empty decoder pane, a console that reports a rate of 0) is a normal state:
// it has no positions, so markers, bands and clicks are skipped.
#include <cstdint>
#include <optional>

namespace kestrel {

struct FrequencyWindow {
    std::int64_t lowHz = 0;
    std::int64_t spanHz = 4000;

    std::int64_t HighHz() const { return lowHz + spanHz; }
    bool HasSpan() const { return spanHz > 0; }
    bool operator==(const FrequencyWindow&) const = default;
};

// truncate((hz - low) / span * width + 0.5): a frequency up to half a pixel left of the window
// still maps to 0; frequencies outside it give positions outside 0 .. width - 1 (limited to a
// range that every caller can draw or test without overflow).
std::optional<int> FrequencyToX(std::int64_t hz, const FrequencyWindow& window, int width);

// truncate(bandwidth / span * width + 0.5).
std::optional<int> BandwidthToWidth(std::int64_t bandwidthHz, const FrequencyWindow& window,
                                    int width);

// The frequency under pixel x: truncate(span * x / width [+ low] + 0.5). With kHz labels the
// pane reports the offset from its left edge rather than an absolute frequency.
std::optional<std::int64_t> FrequencyAtX(int x, int width, const FrequencyWindow& window,
                                         bool kHzLabels);

// What a pane's container writes: the window, the channel's own frequency, a second channel's
// frequency (0 for none) and the passband drawn around them.
struct PaneFrequencies {
    FrequencyWindow window;
    std::int64_t decodeHz = 0;
    std::int64_t hoverHz = 0;
    std::int64_t bandwidthHz = 100;
    bool kHzLabels = false;

    std::optional<int> DecodeX(int width) const { return FrequencyToX(decodeHz, window, width); }
    std::optional<int> HoverX(int width) const { return FrequencyToX(hoverHz, window, width); }
    std::optional<int> BandwidthPixels(int width) const {
        return BandwidthToWidth(bandwidthHz, window, width);
    }
    // True when low < hz <= low + span.
    bool InsideWindow(std::int64_t hz) const {
        return window.HasSpan() && hz > window.lowHz && hz <= window.HighHz();
    }
};

}  // namespace kestrel
