#pragma once
// The demodulation modes: each mode number selects the rate at which the channel's band-pass,
// demodulator and AGC run, how the two filter edges become a band, and the demodulator.
#include <string_view>

namespace kestrel {

// The mode numbers. A mode travels as its number (in the definitions file, on the command line,
// through the Demod threads' queues), so these stay plain ints in the order of the table.
namespace DemodMode {
inline constexpr int kLsb = 0;     // "LSB"
inline constexpr int kUsb = 1;     // "USB"
inline constexpr int kDsb = 2;     // "DSB"
inline constexpr int kWUsb = 3;    // "W-USB"
inline constexpr int kCwL = 4;     // "CW-L"
inline constexpr int kCwU = 5;     // "CW-U"
inline constexpr int kAm = 6;      // "AM"
inline constexpr int kFm = 7;      // "FM"
inline constexpr int kWfm = 8;     // "WFM"
inline constexpr int kBfm = 9;     // "BFM"
inline constexpr int kSam = 10;    // "SAM"
inline constexpr int kEcss = 11;   // "ECSS"
inline constexpr int kEccsL = 12;  // "ECCS-L"
inline constexpr int kEccsU = 13;  // "ECCS-U"
inline constexpr int kDataL = 14;  // "Data-L"
inline constexpr int kDataU = 15;  // "Data-U"
inline constexpr int kWideL = 16;  // "Wide-L"
inline constexpr int kWideU = 17;  // "Wide-U"
}  // namespace DemodMode

// Modes 0 .. 17; any other number is "MODE" and demodulates to silence.
inline constexpr int kDemodModeCount = DemodMode::kWideU + 1;
inline constexpr int kDefaultDemodMode = DemodMode::kSam;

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
// Samples per demodulation block: 2048 for the data and wide modes (Data-L .. Wide-U), else 512.
int ModeBlockSize(int mode);

}  // namespace kestrel
