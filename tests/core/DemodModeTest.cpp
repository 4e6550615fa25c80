/*
 * Pins the properties of each demodulation mode, which the program looks up by number. One test
 * compares name, sample rate, band side, method and block size with a full table; the other ties
 * the named constants to the same names. The expected values are written out rather than derived,
 * so a shifted or swapped row in the tested table shows up as a mismatch.
 */
#include "core/DemodMode.h"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

namespace kestrel {
namespace {

TEST(DemodModeTest, TableGivesNamesRatesSidesAndDemodulators) {
    struct Row {
        int mode;
        const char* name;
        int rate;
        EBandSide side;
        EDemodMethod method;
        int block;
    };
    using S = EBandSide;
    using M = EDemodMethod;
    // The last three rows are numbers outside 0 to 17: one past the end, a negative one and a
    // large one. They share the fallback values, so a lookup with a bad number still gives a
    // usable rate and block size, with Silence as the method. Mode 3 is silent too, but it is a
    // real mode with a name and a rate of its own.
    const Row rows[] = {
        {0, "LSB", 8000, S::Lower, M::RealPart, 512},
        {1, "USB", 8000, S::Upper, M::RealPart, 512},
        {2, "DSB", 8000, S::Symmetric, M::TwiceRealPart, 512},
        {3, "W-USB", 32000, S::Symmetric, M::Silence, 512},
        {4, "CW-L", 8000, S::Lower, M::RealPart, 512},
        {5, "CW-U", 8000, S::Upper, M::RealPart, 512},
        {6, "AM", 16000, S::Symmetric, M::Envelope, 512},
        {7, "FM", 16000, S::Symmetric, M::Discriminator, 512},
        {8, "WFM", 48000, S::Symmetric, M::Discriminator, 512},
        {9, "BFM", 96000, S::Symmetric, M::Discriminator, 512},
        {10, "SAM", 16000, S::Symmetric, M::SynchronousAm, 512},
        {11, "ECSS", 16000, S::Symmetric, M::RealPart, 512},
        {12, "ECCS-L", 16000, S::Lower, M::RealPart, 512},
        {13, "ECCS-U", 16000, S::Upper, M::RealPart, 512},
        {14, "Data-L", 48000, S::Lower, M::RealPart, 2048},
        {15, "Data-U", 48000, S::Upper, M::RealPart, 2048},
        {16, "Wide-L", 32000, S::Lower, M::RealPart, 2048},
        {17, "Wide-U", 32000, S::Upper, M::RealPart, 2048},
        {18, "MODE", 8000, S::Symmetric, M::Silence, 512},
        {-1, "MODE", 8000, S::Symmetric, M::Silence, 512},
        {1000, "MODE", 8000, S::Symmetric, M::Silence, 512},
    };
    for (const Row& row : rows) {
        // Adds the mode number to a failure message, since the checks in the loop are the same
        // lines for each row.
        SCOPED_TRACE(row.mode);
        EXPECT_EQ(ModeName(row.mode), row.name);
        EXPECT_EQ(ModeSampleRate(row.mode), row.rate);
        EXPECT_EQ(ModeBandSide(row.mode), row.side);
        EXPECT_EQ(ModeMethod(row.mode), row.method);
        EXPECT_EQ(ModeBlockSize(row.mode), row.block);
    }
}

// The named constants are the numbers of the table above: the names the code uses and the
// numbers in files and on the command line cannot drift apart.
TEST(DemodModeTest, NamedConstantsSelectTheirModes) {
    namespace M = DemodMode;
    const std::pair<int, const char*> names[] = {
        {M::kLsb, "LSB"},      {M::kUsb, "USB"},      {M::kDsb, "DSB"},      {M::kWUsb, "W-USB"},
        {M::kCwL, "CW-L"},     {M::kCwU, "CW-U"},     {M::kAm, "AM"},        {M::kFm, "FM"},
        {M::kWfm, "WFM"},      {M::kBfm, "BFM"},      {M::kSam, "SAM"},      {M::kEcss, "ECSS"},
        {M::kEccsL, "ECCS-L"}, {M::kEccsU, "ECCS-U"}, {M::kDataL, "Data-L"}, {M::kDataU, "Data-U"},
        {M::kWideL, "Wide-L"}, {M::kWideU, "Wide-U"},
    };
    // Ties the list to the mode count: a mode added without a constant listed here fails at this
    // point instead of going untested.
    ASSERT_EQ(std::size(names), static_cast<std::size_t>(kDemodModeCount));
    for (const auto& [mode, name] : names) {
        EXPECT_EQ(ModeName(mode), name) << mode;
    }
    EXPECT_EQ(ModeName(kDefaultDemodMode), "SAM");
}

}  // namespace
}  // namespace kestrel
