/*
 * Answers every question about a demodulation mode from one constant table indexed by the mode
 * number. The public functions each return one field of the row that Info picks, so they agree
 * about any number, including one outside the table.
 */
#include "core/DemodMode.h"

#include <array>

namespace kestrel {
namespace {

struct ModeInfo {
    std::string_view name;
    int rate;
    EBandSide side;
    EDemodMethod method;
    int blockSize;
};

using S = EBandSide;
using M = EDemodMethod;

// Row order must follow the mode constants, as the position is the only link between them. A
// surplus row does not compile, but a missing one would leave a last row with an empty name and
// rate 0.
constexpr std::array<ModeInfo, kDemodModeCount> kModes{{
    {"LSB", 8000, S::Lower, M::RealPart, 512},
    {"USB", 8000, S::Upper, M::RealPart, 512},
    {"DSB", 8000, S::Symmetric, M::TwiceRealPart, 512},
    {"W-USB", 32000, S::Symmetric, M::Silence, 512},
    {"CW-L", 8000, S::Lower, M::RealPart, 512},
    {"CW-U", 8000, S::Upper, M::RealPart, 512},
    {"AM", 16000, S::Symmetric, M::Envelope, 512},
    {"FM", 16000, S::Symmetric, M::Discriminator, 512},
    {"WFM", 48000, S::Symmetric, M::Discriminator, 512},
    {"BFM", 96000, S::Symmetric, M::Discriminator, 512},
    {"SAM", 16000, S::Symmetric, M::SynchronousAm, 512},
    {"ECSS", 16000, S::Symmetric, M::RealPart, 512},
    {"ECCS-L", 16000, S::Lower, M::RealPart, 512},
    {"ECCS-U", 16000, S::Upper, M::RealPart, 512},
    {"Data-L", 48000, S::Lower, M::RealPart, 2048},
    {"Data-U", 48000, S::Upper, M::RealPart, 2048},
    {"Wide-L", 32000, S::Lower, M::RealPart, 2048},
    {"Wide-U", 32000, S::Upper, M::RealPart, 2048},
}};

constexpr ModeInfo kUnknownMode{"MODE", 8000, S::Symmetric, M::Silence, 512};

// The mode is signed, so both ends are tested: -1 and 18 both give the fallback row, while 17 is
// the last real one.
const ModeInfo& Info(int mode) {
    if (mode < 0 || mode >= kDemodModeCount) {
        return kUnknownMode;
    }
    return kModes[static_cast<std::size_t>(mode)];
}

}  // namespace

std::string_view ModeName(int mode) {
    return Info(mode).name;
}
int ModeSampleRate(int mode) {
    return Info(mode).rate;
}
EBandSide ModeBandSide(int mode) {
    return Info(mode).side;
}
EDemodMethod ModeMethod(int mode) {
    return Info(mode).method;
}
int ModeBlockSize(int mode) {
    return Info(mode).blockSize;
}

}  // namespace kestrel
