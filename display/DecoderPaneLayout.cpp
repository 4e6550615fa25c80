/*
 * Divides a grid cell among its four panes, the spectrum taking a whole-number fraction of the
 * height between header and scale, and separately turns a mouse x into a rounded frequency.
 */
#include "display/DecoderPaneLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrel {

SpectrumShare SpectrumShareFor(int ratio) {
    switch (ratio) {
        case 0:
            return {1, 1};
        case 2:
            return {2, 3};
        case 3:
            return {1, 2};
        case 4:
            return {1, 3};
        case 5:
            return {1, 4};
        default:
            return {3, 4};
    }
}

DecoderPaneRects ComputeDecoderPaneRects(int width, int height, int ratio) {
    DecoderPaneRects rects;
    rects.showWaterfall = ShowsWaterfall(ratio);
    const int innerWidth = std::max(0, width - 2);
    const int innerHeight = std::max(0, height - 2);
    const int shared = std::max(0, innerHeight - kPaneHeaderHeight - kPaneScaleHeight);
    rects.sharedHeight = shared;
    rects.header = {1, 1, innerWidth, kPaneHeaderHeight};
    // Placed from the bottom border, not below the waterfall, so in a cell under 50 px high it
    // overlaps the header.
    rects.scale = {1, 1 + innerHeight - kPaneScaleHeight, innerWidth, kPaneScaleHeight};
    const int top = 1 + kPaneHeaderHeight;
    if (!rects.showWaterfall) {
        rects.spectrum = {1, top, innerWidth, shared};
        rects.waterfall = {1, top + shared, innerWidth, 0};
        return rects;
    }
    const SpectrumShare share = SpectrumShareFor(ratio);
    // Multiplying before dividing keeps the fraction, and the waterfall takes the rounding
    // remainder. At height 300 and ratio 2, shared is 250, the spectrum gets 250 * 2 / 3 = 166 and
    // the waterfall 84.
    const int spectrum = shared * share.num / share.den;
    rects.spectrum = {1, top, innerWidth, spectrum};
    rects.waterfall = {1, top + spectrum, innerWidth, shared - spectrum};
    return rects;
}

std::optional<std::uint32_t> DecoderClickFrequency(int x, int width, std::uint32_t centre,
                                                   std::uint32_t span) {
    if (width <= 0) {
        return std::nullopt;
    }
    // Computed in double because x * span can exceed 32 bits; the final 0.5 makes the truncation
    // below round to the nearest Hz.
    const double f = static_cast<double>(x) * span / width + centre - span * 0.5 + 0.5;
    if (!(f >= 1.0) || f >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()) + 1.0) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(std::trunc(f));
}

}  // namespace kestrel
