#pragma once
// Where the splash's two texts go on its picture: the title "<product> v<version>" across 0.9 of
// 0.9 of the width, the build line across 0.9 of 0.594 of it, one under the other from a
// twentieth of the height down. Sizes are whole pixels; a text whose measured width is not
// positive, or whose size would be under 1 pixel, is left out.
#include <functional>
#include <string>

#include "core/VersionInfo.h"

namespace kestrel {

// Width and height of a text in a font of the given pixel size.
struct TextExtent {
    double width = 0;
    double height = 0;
};
using MeasureText = std::function<TextExtent(const std::string& text, int pixelSize)>;

struct SplashTextBox {
    bool shown = false;
    int pixelSize = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const SplashTextBox&) const = default;
};

struct SplashLayout {
    SplashTextBox title;
    SplashTextBox buildLine;
};

class CSplashLayout {
  public:
    static constexpr int kMeasureSize = 100;
    static constexpr double kTitleShare = 0.9 * 90.0;
    static constexpr double kBuildShare = 0.9 * 59.4;

    // "Kestrel v1.5"
    static std::string Title(const CVersionInfo& version);
    // "Build 919 compiled Feb  2 2012 at 11:48:07", then " " and the special build when named.
    static std::string BuildLine(const CVersionInfo& version);

    // The boxes on a picture of w x h; each text measured in its own font.
    static SplashLayout Compute(int w, int h, const std::string& title,
                                const MeasureText& titleFont, const std::string& buildLine,
                                const MeasureText& buildFont);
};

}  // namespace kestrel
