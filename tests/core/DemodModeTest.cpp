#include "core/DemodMode.h"

#include <gtest/gtest.h>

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
        SCOPED_TRACE(row.mode);
        EXPECT_EQ(ModeName(row.mode), row.name);
        EXPECT_EQ(ModeSampleRate(row.mode), row.rate);
        EXPECT_EQ(ModeBandSide(row.mode), row.side);
        EXPECT_EQ(ModeMethod(row.mode), row.method);
        EXPECT_EQ(ModeBlockSize(row.mode), row.block);
    }
}

}  // namespace
}  // namespace kestrel
