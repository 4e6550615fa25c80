#pragma once
// The waterfall's five colour palettes: 256 opaque colours each (0xFFRRGGBB), entry 0 for the
// weakest signal and 255 for the strongest.
#include <array>
#include <cstdint>

namespace kestrel {

inline constexpr int kPaletteCount = 5;
inline constexpr int kDefaultPalette = 4;  // "SpectraVue"

using PaletteTable = std::array<std::uint32_t, 256>;

// Any index outside 0 .. 4 selects the default.
const PaletteTable& Palette(int index);
const char* PaletteName(int index);

}  // namespace kestrel
