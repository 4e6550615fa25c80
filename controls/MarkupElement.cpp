/*
 * Parses a small XML language of nested Border elements and TextBlocks into a tree of
 * MarkupElement. ParseMarkup lets pugixml read the text and passes the root to ParseElement, which
 * takes the attributes first, then the property elements, text and child element, calling itself
 * for the child. The small parsers return an empty optional for a value they cannot read, and that
 * failure is passed up, so a caller gets either a complete tree or nothing. Unknown elements are
 * refused, while unknown attributes are ignored.
 */
#include "controls/MarkupElement.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include <pugixml.hpp>

#include "core/StringHelper.h"

namespace kestrel {

namespace {

// A row of the colour table; ParseMarkupColor compares the name without regard to case.
struct NamedColor {
    const char* name = nullptr;
    MarkupColor color;
};

// The colour names of the markup language that the program's captions may use.
constexpr std::array<NamedColor, 17> kNamedColors{{
    {"Black", {0, 0, 0, 255}},
    {"White", {255, 255, 255, 255}},
    {"Transparent", {255, 255, 255, 0}},
    {"Gray", {128, 128, 128, 255}},
    {"DarkGray", {169, 169, 169, 255}},
    {"LightGray", {211, 211, 211, 255}},
    {"Silver", {192, 192, 192, 255}},
    {"Red", {255, 0, 0, 255}},
    {"DarkRed", {139, 0, 0, 255}},
    {"Green", {0, 128, 0, 255}},
    {"DarkGreen", {0, 100, 0, 255}},
    {"Blue", {0, 0, 255, 255}},
    {"DarkBlue", {0, 0, 139, 255}},
    {"Navy", {0, 0, 128, 255}},
    {"Yellow", {255, 255, 0, 255}},
    {"Orange", {255, 165, 0, 255}},
    {"WhiteSmoke", {245, 245, 245, 255}},
}};

// Returns a view into the caller's characters, so the result lives no longer than they do. The
// casts are needed because isspace is undefined for negative char values, which UTF-8 bytes can
// be.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<double> ParseNumber(std::string_view text) {
    text = Trim(text);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text, so "6px" and an empty text both fail. from_chars
    // ignores the locale, so "0.5" reads the same everywhere, but it does not skip blanks, hence
    // the Trim.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Numbers separated by commas (blanks around them allowed).
std::optional<std::vector<double>> ParseNumberList(std::string_view text) {
    std::vector<double> numbers;
    while (true) {
        const std::size_t comma = text.find(',');
        // Without a further comma, substr takes the rest of the text. "0, 0.5" gives 0 and 0.5; an
        // empty part, as in "1,,2" or after a trailing comma, is no number and fails the whole
        // list.
        const auto number = ParseNumber(text.substr(0, comma));
        if (!number) {
            return std::nullopt;
        }
        numbers.push_back(*number);
        if (comma == std::string_view::npos) {
            return numbers;
        }
        text.remove_prefix(comma + 1);
    }
}

// One, two (left and right, top and bottom) or four values.
std::optional<MarkupThickness> ParseThickness(std::string_view text) {
    const auto numbers = ParseNumberList(text);
    if (!numbers) {
        return std::nullopt;
    }
    const std::vector<double>& v = *numbers;
    switch (v.size()) {
        case 1:
            return MarkupThickness{v[0], v[0], v[0], v[0]};
        case 2:
            // "6,2" becomes 6, 2, 6, 2: the first value serves left and right, the second top and
            // bottom.
            return MarkupThickness{v[0], v[1], v[0], v[1]};
        case 4:
            return MarkupThickness{v[0], v[1], v[2], v[3]};
        default:
            return std::nullopt;
    }
}

std::optional<MarkupPoint> ParsePoint(std::string_view text) {
    const auto numbers = ParseNumberList(text);
    if (!numbers || numbers->size() != 2) {
        return std::nullopt;
    }
    return MarkupPoint{(*numbers)[0], (*numbers)[1]};
}

// The flag names the axis: "Left" and "Right" are valid only horizontally, "Top" and "Bottom" only
// vertically, while "Stretch" and "Center" fit both.
std::optional<MarkupAlignment> ParseAlignment(std::string_view text, bool horizontal) {
    text = Trim(text);
    if (EqualsNoCase(text, "Stretch")) {
        return MarkupAlignment::kStretch;
    }
    if (EqualsNoCase(text, "Center")) {
        return MarkupAlignment::kCenter;
    }
    if (horizontal && EqualsNoCase(text, "Left")) {
        return MarkupAlignment::kLeft;
    }
    if (horizontal && EqualsNoCase(text, "Right")) {
        return MarkupAlignment::kRight;
    }
    if (!horizontal && EqualsNoCase(text, "Top")) {
        return MarkupAlignment::kTop;
    }
    if (!horizontal && EqualsNoCase(text, "Bottom")) {
        return MarkupAlignment::kBottom;
    }
    return std::nullopt;
}

// Reduces the named weights to bold or not: "Medium" counts as normal, "SemiBold" as bold. Other
// texts, numeric weights such as "700" included, are refused.
std::optional<bool> ParseBold(std::string_view text) {
    text = Trim(text);
    for (const char* normal : {"Normal", "Regular", "Light", "Thin", "Medium"}) {
        if (EqualsNoCase(text, normal)) {
            return false;
        }
    }
    for (const char* bold : {"Bold", "SemiBold", "ExtraBold", "Black", "Heavy"}) {
        if (EqualsNoCase(text, bold)) {
            return true;
        }
    }
    return std::nullopt;
}

// Leaves the stops empty, whereas ParseGradient insists on at least one, so the two kinds of brush
// can be told apart by their stops.
std::optional<MarkupBrush> ParseSolidBrush(std::string_view text) {
    const auto color = ParseMarkupColor(text);
    if (!color) {
        return std::nullopt;
    }
    MarkupBrush brush;
    brush.color = *color;
    return brush;
}

bool ParseStop(const pugi::xml_node& node, MarkupBrush& brush) {
    const auto color = ParseMarkupColor(node.attribute("Color").value());
    // A stop without an Offset sits at 0. Offsets are neither sorted nor limited to 0 to 1; the
    // stops keep the order of the markup.
    const auto offset = ParseNumber(node.attribute("Offset").as_string("0"));
    if (!color || !offset) {
        return false;
    }
    brush.stops.push_back({*color, *offset});
    return true;
}

std::optional<MarkupBrush> ParseGradient(const pugi::xml_node& node) {
    MarkupBrush brush;
    for (const char* name : {"StartPoint", "EndPoint"}) {
        const pugi::xml_attribute attribute = node.attribute(name);
        // A missing point keeps the default that MarkupBrush gives it, while one that is present
        // but unreadable refuses the gradient.
        if (attribute.empty()) {
            continue;
        }
        const auto point = ParsePoint(attribute.value());
        if (!point) {
            return std::nullopt;
        }
        (std::string_view(name) == "StartPoint" ? brush.start : brush.end) = *point;
    }
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        const std::string_view name = child.name();
        // Starts out false so that a child with an unknown name refuses the gradient. Stops may
        // stand directly in the brush or inside a GradientStops property element.
        bool ok = false;
        if (name == "GradientStop") {
            ok = ParseStop(child, brush);
        } else if (name == "LinearGradientBrush.GradientStops") {
            ok = true;
            for (const pugi::xml_node& stop : child.children("GradientStop")) {
                // Once one stop has failed, the remaining ones are no longer parsed.
                ok = ok && ParseStop(stop, brush);
            }
        }
        if (!ok) {
            return std::nullopt;
        }
    }
    if (brush.stops.empty()) {
        return std::nullopt;
    }
    return brush;
}

// A property element (Border.Background) holding one brush: a gradient or a SolidColorBrush.
std::optional<MarkupBrush> ParseBrushProperty(const pugi::xml_node& property) {
    std::optional<MarkupBrush> brush;
    for (const pugi::xml_node& child : property.children()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        if (brush) {
            return std::nullopt;  // one brush per property
        }
        const std::string_view name = child.name();
        if (name == "LinearGradientBrush") {
            brush = ParseGradient(child);
        } else if (name == "SolidColorBrush") {
            brush = ParseSolidBrush(child.attribute("Color").value());
        }
        // Catches both a brush that could not be parsed and an element of another kind, which
        // leaves brush empty.
        if (!brush) {
            return std::nullopt;
        }
    }
    // Still empty when the property held no element; ParseElement treats that as a failure as
    // well.
    return brush;
}

std::optional<MarkupElement> ParseElement(const pugi::xml_node& node);

bool ParseAttributes(const pugi::xml_node& node, MarkupElement& element) {
    const bool border = element.kind == MarkupElement::Kind::kBorder;
    for (const pugi::xml_attribute& attribute : node.attributes()) {
        const std::string_view name = attribute.name();
        const std::string_view value = attribute.value();
        bool ok = true;
        // Stores a value only when it could be parsed, so the target keeps its default otherwise,
        // and clears ok for the check at the end of the loop.
        auto take = [&ok](auto parsed, auto& target) {
            if (parsed) {
                target = *parsed;
            } else {
                ok = false;
            }
        };
        // A known attribute with a bad value refuses the element. One that does not belong to this
        // kind, such as Padding on a TextBlock, matches no branch and is ignored like an unknown
        // name.
        if (name == "Margin") {
            take(ParseThickness(value), element.margin);
        } else if (border && name == "Padding") {
            take(ParseThickness(value), element.padding);
        } else if (border && name == "BorderThickness") {
            take(ParseThickness(value), element.borderThickness);
        } else if (border && name == "BorderBrush") {
            // The brush members are optionals themselves, so the result is stored directly and
            // then tested for a value.
            ok = (element.borderBrush = ParseSolidBrush(value)).has_value();
        } else if (name == "Background") {
            ok = (element.background = ParseSolidBrush(value)).has_value();
        } else if (!border && name == "Foreground") {
            ok = (element.foreground = ParseSolidBrush(value)).has_value();
        } else if (!border && name == "FontWeight") {
            take(ParseBold(value), element.bold);
        } else if (name == "HorizontalAlignment") {
            take(ParseAlignment(value, true), element.horizontal);
        } else if (name == "VerticalAlignment") {
            take(ParseAlignment(value, false), element.vertical);
        } else if (!border && name == "Text") {
            element.text = value;
        }
        // Other attributes (name spaces, names) do not change the drawing.
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::optional<MarkupElement> ParseElement(const pugi::xml_node& node) {
    MarkupElement element;
    const std::string_view name = node.name();
    if (name == "Border") {
        element.kind = MarkupElement::Kind::kBorder;
    } else if (name == "TextBlock") {
        element.kind = MarkupElement::Kind::kTextBlock;
    } else {
        return std::nullopt;
    }
    // Attributes come before the children, so a property element such as Border.Background
    // replaces a brush set by the Background attribute, and text content is appended to the Text
    // attribute: Text="A" with the content B gives "AB".
    if (!ParseAttributes(node, element)) {
        return std::nullopt;
    }
    // Property elements are named after their owner, as in "Border.Background". One with another
    // owner's name does not match the prefix, is taken for a child element and is refused.
    const std::string prefix = std::string(name) + ".";
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            if (element.kind != MarkupElement::Kind::kTextBlock) {
                // White space between a Border's elements is layout of the markup and is skipped;
                // real text there is an error.
                if (!Trim(child.value()).empty()) {
                    return std::nullopt;
                }
                continue;
            }
            // Trimming each piece keeps line breaks and indentation around the text out of the
            // caption; blanks inside a piece stay.
            element.text += Trim(child.value());
            continue;
        }
        if (child.type() != pugi::node_element) {
            continue;
        }
        const std::string_view childName = child.name();
        if (childName.starts_with(prefix)) {
            const std::string_view property = childName.substr(prefix.size());
            // Points at the member the property fills, so that the parsing and the check below
            // serve all three brushes.
            std::optional<MarkupBrush>* target = nullptr;
            if (property == "Background") {
                target = &element.background;
            } else if (property == "BorderBrush" && element.kind == MarkupElement::Kind::kBorder) {
                target = &element.borderBrush;
            } else if (property == "Foreground" &&
                       element.kind == MarkupElement::Kind::kTextBlock) {
                target = &element.foreground;
            } else {
                return std::nullopt;
            }
            *target = ParseBrushProperty(child);
            if (!*target) {
                return std::nullopt;
            }
            continue;
        }
        // A Border holds one child element; a TextBlock holds only text.
        if (element.kind != MarkupElement::Kind::kBorder || !element.children.empty()) {
            return std::nullopt;
        }
        // A failure at any depth comes back through here and refuses the whole tree.
        auto inner = ParseElement(child);
        if (!inner) {
            return std::nullopt;
        }
        element.children.push_back(std::move(*inner));
    }
    return element;
}

}  // namespace

// Accepts "#RRGGBB", "#AARRGGBB" or a name from the table. "#bdcaea" gives 189, 202, 234 and full
// opacity; "#80FF0000" gives red with alpha 128, as the alpha comes first.
std::optional<MarkupColor> ParseMarkupColor(std::string_view text) {
    text = Trim(text);
    if (text.starts_with('#')) {
        const std::string_view digits = text.substr(1);
        // The length is checked up front because from_chars would also accept shorter numbers.
        // Eight hex digits just fill the 32 bits of value.
        if (digits.size() != 6 && digits.size() != 8) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        // A character that is no hex digit stops the conversion early, which shows as an end
        // before the last digit.
        if (error != std::errc() || end != digits.data() + digits.size()) {
            return std::nullopt;
        }
        MarkupColor color;
        color.a = digits.size() == 8 ? static_cast<std::uint8_t>(value >> 24) : 255;
        // The casts keep the low byte, so the higher channels need no masking.
        color.r = static_cast<std::uint8_t>(value >> 16);
        color.g = static_cast<std::uint8_t>(value >> 8);
        color.b = static_cast<std::uint8_t>(value);
        return color;
    }
    for (const NamedColor& named : kNamedColors) {
        if (EqualsNoCase(text, named.name)) {
            return named.color;
        }
    }
    return std::nullopt;
}

std::optional<MarkupElement> ParseMarkup(std::string_view markup) {
    pugi::xml_document document;
    // load_buffer takes a pointer and a length and parses a copy of its own, so the view needs no
    // terminating null and its characters are not changed.
    const pugi::xml_parse_result parsed = document.load_buffer(
        markup.data(), markup.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        return std::nullopt;
    }
    // Doubles as the marker that a root has been seen, which is how the loop notices a second one.
    std::optional<MarkupElement> root;
    for (const pugi::xml_node& child : document.children()) {
        if (child.type() == pugi::node_pcdata && Trim(child.value()).empty()) {
            continue;
        }
        if (child.type() != pugi::node_element || root) {
            return std::nullopt;  // text beside the root, or a second root
        }
        root = ParseElement(child);
        if (!root) {
            return std::nullopt;
        }
    }
    return root;
}

}  // namespace kestrel
