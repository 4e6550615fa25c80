#include "shell/FftSizeRule.h"

#include <algorithm>

namespace kestrel {

std::optional<FftSetup> FftSetupForSampleRate(std::uint32_t sampleRate, int waterfallSpeed,
                                              bool enhanced) {
    std::uint32_t linesPerSecond = 10;
    std::uint32_t divisor = enhanced ? 3 : 10;
    if (waterfallSpeed == 0) {
        linesPerSecond = 1;
        divisor = 1;
    } else if (waterfallSpeed == 2) {
        linesPerSecond = 30;
        divisor = enhanced ? 8 : 30;
    }
    const std::uint32_t step = sampleRate / linesPerSecond;
    if (step == 0) {
        return std::nullopt;
    }
    const std::uint64_t needed = sampleRate / divisor;
    std::uint64_t size = 256;
    while (size < needed && size < (std::uint64_t{1} << 30)) {
        size <<= 1;
    }
    // Data Main takes at most 2^22 points: keep the frame step where it fits, so the lines still
    // come L times a second at very high rates.
    size = std::min<std::uint64_t>(size, kLargestFftSize);
    const std::int64_t overlap = std::max<std::int64_t>(0, static_cast<std::int64_t>(size) - step);
    return FftSetup{static_cast<std::int32_t>(size), static_cast<std::int32_t>(overlap),
                    static_cast<double>(divisor)};
}

}  // namespace kestrel
