#include "display/SpectrumSlice.h"

#include <algorithm>

namespace kestrel {

SpectrumSlice LocateSlice(const SpectrumFrameView& frame, std::uint32_t centre,
                          std::uint32_t span) {
    SpectrumSlice slice;
    const std::uint32_t rate = frame.rate;
    if (rate == 0 || span == 0 || centre < span / 2) {
        return slice;
    }
    const std::int64_t low = std::int64_t{frame.streamCentre} - rate / 2;
    const std::int64_t high = low + rate;
    const std::int64_t bandLow = std::int64_t{centre} - span / 2;
    const std::int64_t bandHigh = std::int64_t{centre} + span / 2;
    if (bandLow < low || bandHigh > high) {
        return slice;
    }
    const double bins = static_cast<double>(frame.binCount);
    const auto count = static_cast<std::size_t>(static_cast<double>(span) * bins / rate);
    const auto start = static_cast<std::size_t>(static_cast<double>(bandLow - low) * bins / rate);
    if (start > frame.valueCount || count > frame.valueCount - start) {
        return slice;
    }
    slice.inside = true;
    slice.start = start;
    slice.count = count;
    return slice;
}

SpectrumSlice CutSlice(const SpectrumFrameView& frame, std::uint32_t centre, std::uint32_t span) {
    SpectrumSlice slice = LocateSlice(frame, centre, span);
    if (!slice.inside || slice.count == 0) {
        return slice;
    }
    const float* first = frame.values + slice.start;
    const float* last = first + slice.count;
    const auto [lowest, highest] = std::minmax_element(first, last);
    slice.min = *lowest;
    slice.max = *highest;
    double sum = 0.0;
    for (const float* value = first; value != last; ++value) {
        sum += *value;
    }
    slice.mean = static_cast<float>(sum / static_cast<double>(slice.count));
    return slice;
}

}  // namespace kestrel
