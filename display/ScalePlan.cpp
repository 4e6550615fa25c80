/*
 * Turns a frequency window and a pane width into the ticks, labels and font size of a frequency
 * scale. PlanScale is the centre: it derives the label step and the tick step separately from the
 * same span, then walks the multiples of the tick step across the window. ScaleLabelText later
 * needs the plan's label step to pick its format. The functions hold no state.
 */
#include "display/ScalePlan.h"

#include <algorithm>
#include <array>

#include "core/Format.h"
#include "core/StringHelper.h"

namespace kestrel {

// A height of 25 with a probe height of 125 gives 20 / 125 * 100 = 16. Heights under 6 end at 0
// because the numerator is no longer positive.
int ScaleFontPixels(int height, int probeHeight) {
    if (probeHeight <= 0) {
        return 0;
    }
    const double size = static_cast<double>(height - 5) / probeHeight * 100.0;
    return size < 1.0 ? 0 : static_cast<int>(size);
}

int MaxScaleLabels(int width, int labelWidth) {
    return width / (2 * std::max(labelWidth, 1));
}

// A span of 48,000 Hz with room for 10 labels rejects 2000 (24 labels) and takes 5000 (9). With
// maxLabels 0 the search ends at the first step larger than the span.
std::int64_t ScaleLabelStep(std::int64_t spanHz, int maxLabels) {
    constexpr std::array<std::int64_t, 15> kSteps = {
        10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000, 500000};
    for (const std::int64_t step : kSteps) {
        if (spanHz / step <= maxLabels) {
            return step;
        }
    }
    // Wider than 500 kHz steps allow: go on in 1, 2, 5 steps of MHz rather than labelling every
    // tick over its neighbours.
    std::int64_t decade = 1000000;
    for (;;) {
        for (const std::int64_t factor : {1, 2, 5}) {
            const std::int64_t step = factor * decade;
            if (spanHz / step <= maxLabels) {
                return step;
            }
        }
        decade *= 10;
    }
}

// For 48,000 Hz over 800 pixels four pixels span 240 Hz, so 1, 5, 10, 50 and 100 fail and 500 is
// taken. The width must be above 0.
std::int64_t ScaleTickStep(std::int64_t spanHz, int width) {
    const float perFourPixels = static_cast<float>(spanHz) * 4.0F / static_cast<float>(width);
    std::int64_t decade = 1;
    for (;;) {
        for (const std::int64_t step : {decade, 5 * decade}) {
            if (static_cast<float>(step) > perFourPixels) {
                return step;
            }
        }
        decade *= 10;
    }
}

ScalePlan PlanScale(const FrequencyWindow& window, int width, int labelWidth) {
    ScalePlan plan;
    if (!window.HasSpan() || width < 1) {
        return plan;
    }
    plan.labelStep = ScaleLabelStep(window.spanHz, MaxScaleLabels(width, labelWidth));
    plan.tickStep = ScaleTickStep(window.spanHz, width);
    const std::int64_t t = plan.tickStep;
    const std::int64_t high = window.HighHz();
    // First multiple of t at or above the low edge (which may be negative).
    std::int64_t f = window.lowHz / t * t;
    // Integer division rounds towards zero. With t = 500 a low edge of 1200 gives 1000 and has to
    // move up to 1500, while -1200 gives -1000, which is already inside.
    if (f < window.lowHz) {
        f += t;
    }
    for (; f <= high; f += t) {
        ScaleTick tick;
        tick.hz = f;
        tick.x =
            static_cast<int>(static_cast<double>(width) * static_cast<double>(f - window.lowHz) /
                             static_cast<double>(window.spanHz));
        tick.length = f % (4 * t) == 0 ? 4 : (f % (2 * t) == 0 ? 3 : 2);
        // Ticks exactly on either edge stay without a label, even on a multiple of the label step.
        tick.labelled = f > window.lowHz && f < high && f % plan.labelStep == 0;
        plan.ticks.push_back(tick);
    }
    return plan;
}

std::string ScaleLabelText(std::int64_t hz, std::int64_t labelStep, bool kHzLabels) {
    // A window may reach below 0 Hz in a decoder pane: the sign goes in front of the groups.
    const std::string sign = hz < 0 ? "-" : "";
    // Negating in unsigned arithmetic keeps the most negative 64-bit value from overflowing.
    const std::uint64_t magnitude =
        hz < 0 ? 0 - static_cast<std::uint64_t>(hz) : static_cast<std::uint64_t>(hz);
    CStringHelper helper;
    if (kHzLabels) {
        std::string text = sign + helper.FormatThousands(magnitude / 1000, ".");
        // Only the hundreds digit is appended, truncated: a remainder of 50 Hz still adds ".0".
        if (magnitude % 1000 != 0) {
            text += StrFormat(".%u", static_cast<unsigned>(magnitude % 1000 / 100));
        }
        return text;
    }
    if (labelStep >= 1000) {
        return StrFormat("%s%lluk", sign.c_str(),
                         static_cast<unsigned long long>(magnitude / 1000));
    }
    return sign + helper.FormatThousands(magnitude, ",");
}

}  // namespace kestrel
