// A pane's slice of the whole stream's spectrum.
#include <gtest/gtest.h>

#include "display/SpectrumSlice.h"

namespace kestrel {
namespace {

// Checks LocateSlice, which turns a pane's centre and span into a first bin and a bin count within
// the stream's record. Each case gives the stream's shape and the band wanted, and one loop
// compares all three result fields. The values pointer is null throughout, so the result has to
// come from the frame's numbers alone.
SpectrumFrameView Frame(std::uint32_t centre, std::uint32_t rate, std::size_t bins,
                        std::size_t values) {
    return {centre, rate, bins, nullptr, values};
}

TEST(SpectrumSliceTest, WhereTheBandLies) {
    struct Case {
        const char* what;
        SpectrumFrameView frame;
        std::uint32_t centre, span;
        bool inside;
        std::size_t start, count;
    };
    const SpectrumFrameView stream = Frame(7100000, 192000, 4096, 4096);
    // A bin is 192000 / 4096 = 46.875 Hz wide and the stream starts at 7004000 Hz. The first band
    // starts at 7044000 Hz, so 40000 / 46.875 = 853.3 gives bin 853, and 12000 / 46.875 gives 256
    // bins. Both divisions round down, so a 40 Hz band is inside yet has no bins. In the short
    // record, 3840 + 256 passes the 4000 values present, so that band is outside.
    const Case cases[] = {
        {"12 kHz at 7.05 MHz", stream, 7050000, 12000, true, 853, 256},
        {"the whole stream", stream, 7100000, 192000, true, 0, 4096},
        {"1 Hz below the stream", stream, 7009999, 12000, false, 0, 0},
        {"at the low end", stream, 7010000, 12000, true, 0, 256},
        {"1 Hz above the stream", stream, 7190001, 12000, false, 0, 0},
        {"at the high end", stream, 7190000, 12000, true, 3840, 256},
        {"narrower than a bin", stream, 7050000, 40, true, 980, 0},
        {"an empty pane", stream, 0, 0, false, 0, 0},
        {"an empty pane, stream from 0 Hz", Frame(96000, 192000, 4096, 4096), 0, 0, false, 0, 0},
        {"5 kHz channel, 20 kHz span", Frame(5000, 192000, 4096, 4096), 5000, 20000, false, 0, 0},
        {"rate 0", Frame(7100000, 0, 4096, 4096), 7100000, 12000, false, 0, 0},
        {"stream reaching below 0 Hz", Frame(50000, 192000, 4096, 4096), 20000, 10000, true, 1301,
         213},
        {"stream reaching past 32 bits", Frame(4294900000U, 192000, 4096, 4096), 4294967000U, 20000,
         true, 3264, 426},
        {"short record, band within it", Frame(7100000, 192000, 4096, 4000), 7100000, 12000, true,
         1920, 256},
        {"short record, band past it", Frame(7100000, 192000, 4096, 4000), 7190000, 12000, false, 0,
         0},
        {"no values at all", Frame(7100000, 192000, 4096, 0), 7100000, 12000, false, 0, 0},
    };
    for (const Case& c : cases) {
        const SpectrumSlice slice = LocateSlice(c.frame, c.centre, c.span);
        EXPECT_EQ(slice.inside, c.inside) << c.what;
        EXPECT_EQ(slice.start, c.start) << c.what;
        EXPECT_EQ(slice.count, c.count) << c.what;
    }
}

}  // namespace
}  // namespace kestrel
