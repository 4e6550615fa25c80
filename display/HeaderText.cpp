/*
 * Formats the header's frequency, mode and width texts, and derives the font size and icon squares
 * from the strip's height.
 */
#include "display/HeaderText.h"

#include "core/Format.h"
#include "core/StringHelper.h"

namespace kestrel {
namespace {

constexpr std::string_view kSeparator = "  ::  ";

std::string Grouped(std::uint32_t hz) {
    CStringHelper helper;
    return helper.FormatThousands(hz, ".");
}

}  // namespace

std::string HeaderCentreText(std::uint32_t frequencyHz, std::uint32_t hoverHz,
                             std::string_view mode) {
    // With both frequencies present the mode is left out.
    if (hoverHz != 0 && frequencyHz != 0) {
        return Grouped(frequencyHz) + std::string(kSeparator) + Grouped(hoverHz);
    }
    std::string text;
    if (hoverHz != 0) {
        text = Grouped(hoverHz);
    } else if (frequencyHz != 0) {
        text = Grouped(frequencyHz);
    }
    // The separator goes in even when no frequency precedes it, so a mode alone still starts with
    // it.
    if (!mode.empty()) {
        text += kSeparator;
        text += mode;
    }
    return text;
}

std::string HeaderWidthText(std::uint32_t widthHz) {
    if (widthHz == 0) {
        return {};
    }
    // Megahertz must be tried first: 2000000 also divides by 1000 and would otherwise read
    // 2000kHz.
    if (widthHz % 1000000 == 0) {
        return StrFormat("%uMHz", widthHz / 1000000);
    }
    if (widthHz % 1000 == 0) {
        return StrFormat("%ukHz", widthHz / 1000);
    }
    return Grouped(widthHz) + "Hz";
}

int HeaderFontPixels(int height, int probeHeight) {
    if (probeHeight <= 0) {
        return 0;
    }
    const double size = static_cast<double>(height) / probeHeight * 80.0;
    return size < 1.0 ? 0 : static_cast<int>(size);
}

// Array order follows HeaderIcon's values. Each square starts height + 2 after the last: height 24
// gives size 20 at x = 4, 30, 56 and 82. At height 4 or less, Contains accepts no point.
std::array<IconRect, kHeaderIconCount> HeaderIconRects(int height) {
    const int size = height - 4;
    return {IconRect{4, 1, size}, IconRect{height + 6, 1, size}, IconRect{2 * height + 8, 1, size},
            IconRect{3 * height + 10, 1, size}};
}

}  // namespace kestrel
