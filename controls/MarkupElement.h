#pragma once
// A small layout markup for captions drawn by the program: a Border (margin, padding, border
// thickness and brush, a background brush that may be a linear gradient) holding a TextBlock
// (foreground, weight, alignment, text), and Borders nested in Borders. Parsing gives a tree of
// plain values; the widget that owns it draws it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

struct MarkupColor {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
    bool operator==(const MarkupColor&) const = default;
};

// Left, top, right, bottom, in device-independent pixels.
struct MarkupThickness {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    bool operator==(const MarkupThickness&) const = default;
};

struct MarkupPoint {
    double x = 0;
    double y = 0;
    bool operator==(const MarkupPoint&) const = default;
};

struct MarkupGradientStop {
    MarkupColor color;
    double offset = 0;
    bool operator==(const MarkupGradientStop&) const = default;
};

// A solid colour, or (with stops) a linear gradient whose points are relative to the box it
// fills: 0, 0 its top left and 1, 1 its bottom right.
struct MarkupBrush {
    MarkupColor color;
    MarkupPoint start;
    MarkupPoint end{1, 1};
    std::vector<MarkupGradientStop> stops;
    bool IsGradient() const { return !stops.empty(); }
    bool operator==(const MarkupBrush&) const = default;
};

enum class MarkupAlignment { kStretch, kLeft, kCenter, kRight, kTop, kBottom };

struct MarkupElement {
    enum class Kind { kBorder, kTextBlock };

    Kind kind = Kind::kBorder;
    MarkupThickness margin;
    MarkupThickness padding;          // Border only
    MarkupThickness borderThickness;  // Border only
    std::optional<MarkupBrush> borderBrush;
    std::optional<MarkupBrush> background;
    std::optional<MarkupBrush> foreground;  // TextBlock only; black when absent
    bool bold = false;
    MarkupAlignment horizontal = MarkupAlignment::kStretch;
    MarkupAlignment vertical = MarkupAlignment::kStretch;
    std::string text;  // TextBlock only, UTF-8
    std::vector<MarkupElement> children;
};

// The tree of the markup text, or nothing when it is not well-formed, names an element other
// than Border, TextBlock and their brush properties, or holds a value that does not read.
std::optional<MarkupElement> ParseMarkup(std::string_view markup);

// "#rrggbb", "#aarrggbb" or a colour name ("White", "LightGray", ...), case-insensitive.
std::optional<MarkupColor> ParseMarkupColor(std::string_view text);

}  // namespace kestrel
