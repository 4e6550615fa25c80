#pragma once
// The demodulation modes: each mode number selects the rate at which the channel's band-pass,
// demodulator and AGC run, how the two filter edges become a band, and the demodulator.
#include <string_view>

namespace kestrel {

inline constexpr int kDemodModeCount = 18;  // modes 0 .. 17; any other number is "MODE"
inline constexpr int kDefaultDemodMode = 10;

// How the filter edges (first, second) become the band (low, high).
enum class EBandSide {
    Lower,      // (-second, -first): the band mirrored below the carrier
    Upper,      // (first, second)
    Symmetric,  // (-second, second)
};

enum class EDemodMethod {
    RealPart,
    TwiceRealPart,
    Envelope,       // AM
    Discriminator,  // FM
    SynchronousAm,  // carrier loop
    Silence,        // "W-USB" and numbers outside the table
};

// The name shown for a mode ("LSB", "USB", ...); "MODE" for numbers outside the table.
std::string_view ModeName(int mode);
// The mode's rate in Hz (8000 .. 96000); 8000 for numbers outside the table.
int ModeSampleRate(int mode);
EBandSide ModeBandSide(int mode);
EDemodMethod ModeMethod(int mode);
// Samples per demodulation block: 2048 for the data and wide modes 14 to 17, else 512.
int ModeBlockSize(int mode);

}  // namespace kestrel
