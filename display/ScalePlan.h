#pragma once
// What the frequency scale draws: the label step (labels never crowd), the tick step (one tick
// per four pixels or more), every tick with its length and optional label, the label texts and
// the fitted font size.
#include <cstdint>
#include <string>
#include <vector>

#include "display/PaneFrequencies.h"

namespace kestrel {

// The text every label font is fitted to, and the texts a label's width is measured from.
inline constexpr const char* kScaleProbeText = "3.75kHz";
inline constexpr const char* kScaleLabelProbes[] = {"3k9", "1000"};

// floor((height - 5) / probeHeight * 100): the pixel size of the label font, fitted with a
// 100-pixel probe font whose probe text measured probeHeight. Below 1 there is no text.
int ScaleFontPixels(int height, int probeHeight);

// width / (2 * labelWidth), labelWidth at least 1.
int MaxScaleLabels(int width, int labelWidth);

// The smallest round step (10 Hz, 20 Hz, 50 Hz … 500 kHz, then on through 1, 2, 5, 10 … MHz)
// that gives at most maxLabels labels over the span.
std::int64_t ScaleLabelStep(std::int64_t spanHz, int maxLabels);

// The smallest of 1, 5, 10, 50, 100 … Hz strictly above the span of four pixels.
std::int64_t ScaleTickStep(std::int64_t spanHz, int width);

struct ScaleTick {
    std::int64_t hz = 0;
    int x = 0;
    int length = 2;  // 4 on multiples of four ticks, 3 on multiples of two
    bool labelled = false;
};

struct ScalePlan {
    std::int64_t labelStep = 0;
    std::int64_t tickStep = 0;
    std::vector<ScaleTick> ticks;
};

// Every tick of the window from the first multiple of the tick step at or above the low edge up
// to and including the high edge. Empty without a span or a width.
ScalePlan PlanScale(const FrequencyWindow& window, int width, int labelWidth);

// "14.074" or "14.074.5" with kHz labels; "2k" at label steps of 1 kHz and more; else "1,500".
std::string ScaleLabelText(std::int64_t hz, std::int64_t labelStep, bool kHzLabels);

}  // namespace kestrel
