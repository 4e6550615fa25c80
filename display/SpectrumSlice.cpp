/*
 * Maps a frequency band to a range of bins in a frame that covers the whole stream. A default
 * slice, with inside false, is the answer to every rejected input, so callers must test inside
 * before using start and count.
 */
#include "display/SpectrumSlice.h"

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
    // With 1000 bins over 200,000 Hz, a span of 20,000 starting 40,000 above the low end gives
    // count 100 and start 200.
    const auto count = static_cast<std::size_t>(static_cast<double>(span) * bins / rate);
    const auto start = static_cast<std::size_t>(static_cast<double>(bandLow - low) * bins / rate);
    // Checking start first keeps the subtraction from wrapping.
    if (start > frame.valueCount || count > frame.valueCount - start) {
        return slice;
    }
    slice.inside = true;
    slice.start = start;
    slice.count = count;
    return slice;
}

}  // namespace kestrel
