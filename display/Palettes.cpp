/*
 * Expands short lists of colour breakpoints into full 256-entry tables. The first call to Palette
 * builds all five tables, and later calls return references into the same storage. Names come
 * straight from the source list, through the same index check, so a name and its table always
 * match.
 */
#include "display/Palettes.h"

#include <cmath>
#include <initializer_list>

namespace kestrel {
namespace {

// The colour is 0xRRGGBB; BuildTable adds the opaque alpha. A list must run from entry 0 to 255 in
// ascending order, because entries before the first or after the last breakpoint would stay 0,
// fully transparent.
struct Breakpoint {
    int entry;
    std::uint32_t rgb;
};

// The initializer_list does not own its breakpoints; they live as long as kSources because it is
// initialised in place.
struct PaletteSource {
    const char* name = nullptr;
    std::initializer_list<Breakpoint> ramp;
};

// Between neighbouring breakpoints every channel runs linearly, rounded to the nearest step.
// In "Radar Glow" the three top entries are set apart from the ramp: 255 colours every line's
// strongest pixel green.
const PaletteSource kSources[kPaletteCount] = {
    {"Black and White", {{0, 0x010101}, {38, 0x303030}, {112, 0xC0C0C0}, {255, 0xFFFFFF}}},
    {"Blue and White",
     {{0, 0x010122},
      {96, 0x6D92FC},
      {98, 0x7296FF},
      {179, 0xFFFFFF},
      {231, 0xFFFFFF},
      {254, 0xFFFF00},
      {255, 0xFFFF00}}},
    {"Mother Nature",
     {{0, 0x000100},
      {70, 0x007D00},
      {86, 0x2B952B},
      {163, 0xFFFFFF},
      {208, 0xFFFFFF},
      {254, 0xFFFF00},
      {255, 0xFFFF00}}},
    {"Radar Glow",
     {{0, 0x000000},
      {85, 0xFF0000},
      {170, 0xFFFF00},
      {252, 0xFFFFF5},
      {253, 0xFF0000},
      {254, 0xFFFF00},
      {255, 0x00FF00}}},
    {"SpectraVue",
     {{0, 0x000000},
      {43, 0x0000FF},
      {86, 0x00FFFF},
      {87, 0x00FFFF},
      {119, 0x00FF00},
      {120, 0x00FF00},
      {153, 0xFFFF00},
      {154, 0xFFFF00},
      {216, 0xFF0000},
      {217, 0xFF0000},
      {255, 0xFF0080}}},
};

std::uint32_t Channel(std::uint32_t rgb, int shift) {
    return (rgb >> shift) & 0xFFU;
}

PaletteTable BuildTable(const PaletteSource& source) {
    PaletteTable table{};
    const Breakpoint* previous = nullptr;
    for (const Breakpoint& point : source.ramp) {
        if (previous == nullptr) {
            table[point.entry] = 0xFF000000U | point.rgb;
            previous = &point;
            continue;
        }
        // Starts one past the previous breakpoint, which is already written, and ends on this one.
        // Neighbouring entries such as 252 and 253 therefore give a hard step with t = 1, not a
        // blend.
        for (int entry = previous->entry + 1; entry <= point.entry; ++entry) {
            const double t = static_cast<double>(entry - previous->entry) /
                             static_cast<double>(point.entry - previous->entry);
            std::uint32_t colour = 0xFF000000U;
            for (const int shift : {16, 8, 0}) {
                const double from = Channel(previous->rgb, shift);
                const double to = Channel(point.rgb, shift);
                // In "Black and White", entry 19 lies halfway from 0 to 38: 1 + 47 * 0.5 = 24.5
                // rounds to 25, giving 0xFF191919.
                colour |= static_cast<std::uint32_t>(std::lround(from + (to - from) * t)) << shift;
            }
            table[entry] = colour;
        }
        previous = &point;
    }
    return table;
}

struct Tables {
    std::array<PaletteTable, kPaletteCount> tables{};
    Tables() {
        for (int i = 0; i < kPaletteCount; ++i) {
            tables[i] = BuildTable(kSources[i]);
        }
    }
};

int Checked(int index) {
    return index >= 0 && index < kPaletteCount ? index : kDefaultPalette;
}

}  // namespace

const PaletteTable& Palette(int index) {
    // Initialised once, even when several threads make the first call, and kept until the program
    // ends, so callers may hold the returned reference.
    static const Tables kTables;
    return kTables.tables[Checked(index)];
}

const char* PaletteName(int index) {
    return kSources[Checked(index)].name;
}

}  // namespace kestrel
