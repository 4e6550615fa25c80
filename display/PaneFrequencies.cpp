#include "display/PaneFrequencies.h"

#include <algorithm>

namespace kestrel {
namespace {

// Far beyond any picture, yet far from the limits of int.
constexpr double kPixelLimit = 1 << 28;

int TruncatedPixel(double value) {
    return static_cast<int>(std::clamp(value, -kPixelLimit, kPixelLimit));
}

}  // namespace

std::optional<int> FrequencyToX(std::int64_t hz, const FrequencyWindow& window, int width) {
    if (!window.HasSpan()) {
        return std::nullopt;
    }
    const double offset = static_cast<double>(hz - window.lowHz);
    return TruncatedPixel(offset / static_cast<double>(window.spanHz) * width + 0.5);
}

std::optional<int> BandwidthToWidth(std::int64_t bandwidthHz, const FrequencyWindow& window,
                                    int width) {
    if (!window.HasSpan()) {
        return std::nullopt;
    }
    return TruncatedPixel(
        static_cast<double>(bandwidthHz) / static_cast<double>(window.spanHz) * width + 0.5);
}

std::optional<std::int64_t> FrequencyAtX(int x, int width, const FrequencyWindow& window,
                                         bool kHzLabels) {
    if (!window.HasSpan() || width <= 0) {
        return std::nullopt;
    }
    double hz = static_cast<double>(window.spanHz) * x / width;
    if (!kHzLabels) {
        hz += static_cast<double>(window.lowHz);
    }
    // Truncated after adding a half, toward zero: the rule the panes share.
    return static_cast<std::int64_t>(hz + 0.5);  // NOLINT(bugprone-incorrect-roundings)
}

}  // namespace kestrel
