#pragma once
// A pane's share of a spectrum frame of the whole stream: the bins that fall inside the band the
// pane shows. All positions are worked out in 64 bits, so
// no band near either end of the 32-bit range wraps into the stream.
#include <cstddef>
#include <cstdint>

namespace kestrel {

struct SpectrumSlice {
    bool inside = false;    // the band lies within the stream and within the frame's bins
    std::size_t start = 0;  // first bin
    std::size_t count = 0;  // bins in the slice (0 for a band narrower than one bin)
};

// The frame as the slices see it: binCount bins (the transform size the frame states) cover
// streamCentre - rate / 2 .. + rate / 2 with bin 0 at the low end; valueCount values are there.
struct SpectrumFrameView {
    std::uint32_t streamCentre = 0;
    std::uint32_t rate = 0;
    std::size_t binCount = 0;
    const float* values = nullptr;
    std::size_t valueCount = 0;
};

// Where the band centre +- span / 2 lies among the frame's bins. Inside only when the rate and
// the span are above 0, the band starts at or above 0 Hz, lies within the stream, and its bins
// are among the values there.
SpectrumSlice LocateSlice(const SpectrumFrameView& frame, std::uint32_t centre, std::uint32_t span);

}  // namespace kestrel
