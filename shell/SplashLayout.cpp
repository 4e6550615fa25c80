/*
 * Composes the splash's two lines of text and fits each to the picture by measuring it at a
 * reference size and scaling from that width. The title has to be placed first, because its height
 * decides where the build line starts.
 */
#include "shell/SplashLayout.h"

#include <cmath>

#include "core/Format.h"

namespace kestrel {
namespace {

// The text's box at top, spanning the picture's width; not shown when the text cannot be sized.
SplashTextBox Place(int w, int top, double share, const std::string& text,
                    const MeasureText& measure) {
    SplashTextBox box;
    const double measured = measure(text, CSplashLayout::kMeasureSize).width;
    // Written as a negation so that NaN is refused along with 0, before the division.
    if (!(measured > 0)) {
        return box;
    }
    // With w * share = 300 and a measured width of 12.4, the quotient 24.19 becomes 24.
    const double size = std::floor(w * share / measured);
    // Besides sizes below one pixel, this stops NaN, infinity and values too large for the cast to
    // int.
    if (!(size >= 1) || size > 1e6) {
        return box;
    }
    box.pixelSize = static_cast<int>(size);
    box.shown = true;
    box.x = 0;
    box.y = top;
    box.width = w;
    // Measured anew at the final size and rounded up, so a fractional height is not cut off.
    box.height = static_cast<int>(std::ceil(measure(text, box.pixelSize).height));
    return box;
}

}  // namespace

std::string CSplashLayout::Title(const CVersionInfo& version) {
    return StrFormat("%s v%s", version.GetProductName().c_str(),
                     version.Query("ProductVersion").c_str());
}

std::string CSplashLayout::BuildLine(const CVersionInfo& version) {
    std::string line =
        StrFormat("Build %d compiled %s at %s", static_cast<int>(version.GetBuildNumber()),
                  CompileDateText(), CompileTimeText());
    const std::string special = version.Query("SpecialBuild");
    // Without this test, a build with no special text would end in a stray space.
    if (!special.empty()) {
        line += " " + special;
    }
    return line;
}

SplashLayout CSplashLayout::Compute(int w, int h, const std::string& title,
                                    const MeasureText& titleFont, const std::string& buildLine,
                                    const MeasureText& buildFont) {
    SplashLayout layout;
    // A picture 400 high puts the title at 20; if the title is 48 high, the build line starts at
    // 68.
    const int top = h / 20;
    layout.title = Place(w, top, kTitleShare, title, titleFont);
    layout.buildLine = Place(w, top + layout.title.height, kBuildShare, buildLine, buildFont);
    return layout;
}

}  // namespace kestrel
