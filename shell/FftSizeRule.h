#pragma once
// How the spectrum's transform size and overlap follow the stream's sample rate: L spectrum lines
// a second, bins never wider than the resolution divisor D.
#include <cstdint>
#include <optional>

namespace kestrel {

struct FftSetup {
    std::int32_t size = 0;
    std::int32_t overlap = 0;
    double resolutionBw = 0.0;  // the divisor D in Hz, shown as "Res BW"
};

inline constexpr std::int32_t kInitialFftSize = 65536;
inline constexpr std::int32_t kLargestFftSize = 1 << 22;  // the largest size Data Main accepts

// The set-up for a sample rate at a waterfall speed (0 "Slow", 1 "Medium", 2 "Fast"; any other
// value counts as Medium) with or without Enhanced resolution. Empty when the rate is below L
// lines a second (no whole pair per line, so no valid overlap exists).
std::optional<FftSetup> FftSetupForSampleRate(std::uint32_t sampleRate, int waterfallSpeed,
                                              bool enhanced);

}  // namespace kestrel
