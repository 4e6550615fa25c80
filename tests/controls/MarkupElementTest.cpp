/*
 * Feeds small markup strings to ParseMarkup and checks the element tree that comes back, or that
 * nothing comes back. The result is an optional: a good string gives one root element whose
 * brushes are optional in turn and whose nested element sits in children, and a bad one gives an
 * empty optional, not a partial tree. ParseMarkupColor, which turns a single colour text into a
 * value, is also tested alone. The tests share only the header string and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "controls/MarkupElement.h"

namespace kestrel {
namespace {

constexpr const char* kHeader =
    "<Border Margin=\"0,0,0,0\" Padding=\"6,2,6,2\" BorderThickness=\"1\" BorderBrush=\"#bdcaea\">"
    "<Border.Background><LinearGradientBrush StartPoint=\"0, 0\" EndPoint=\"0, 0.5\">"
    "<GradientStop Color=\"White\" Offset=\"0\"/><GradientStop Color=\"LightGray\" Offset=\"1\"/>"
    "</LinearGradientBrush></Border.Background>"
    "<TextBlock Foreground=\"Black\" FontWeight=\"Normal\" HorizontalAlignment=\"Center\" "
    "VerticalAlignment=\"Center\">Connect to Vantreco Console</TextBlock></Border>";

// One pass over a realistic header: attributes on the root, a brush given as a property element,
// and a nested text element. The brush must not count as a child, which is why children holds one
// entry.
TEST(MarkupElement, ReadsTheConnectHeaderWhole) {
    const auto root = ParseMarkup(kHeader);
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->kind, MarkupElement::Kind::kBorder);
    EXPECT_EQ(root->margin, (MarkupThickness{0, 0, 0, 0}));
    EXPECT_EQ(root->padding, (MarkupThickness{6, 2, 6, 2}));
    // The markup gives the single value 1, which stands for all four sides.
    EXPECT_EQ(root->borderThickness, (MarkupThickness{1, 1, 1, 1}));
    ASSERT_TRUE(root->borderBrush.has_value());
    // Six hex digits carry no alpha, so the colour comes out opaque, with 255 as its last member.
    EXPECT_EQ(root->borderBrush->color, (MarkupColor{0xbd, 0xca, 0xea, 255}));
    ASSERT_TRUE(root->background.has_value());
    const MarkupBrush& gradient = *root->background;
    EXPECT_EQ(gradient.start, (MarkupPoint{0, 0}));
    EXPECT_EQ(gradient.end, (MarkupPoint{0, 0.5}));
    // Stops the test on a wrong count, since the next lines index the stops directly.
    ASSERT_EQ(gradient.stops.size(), 2U);
    EXPECT_EQ(gradient.stops[0], (MarkupGradientStop{{255, 255, 255, 255}, 0}));
    EXPECT_EQ(gradient.stops[1], (MarkupGradientStop{{211, 211, 211, 255}, 1}));

    ASSERT_EQ(root->children.size(), 1U);
    const MarkupElement& text = root->children[0];
    EXPECT_EQ(text.kind, MarkupElement::Kind::kTextBlock);
    EXPECT_EQ(text.text, "Connect to Vantreco Console");
    EXPECT_FALSE(text.bold);
    EXPECT_EQ(text.horizontal, MarkupAlignment::kCenter);
    EXPECT_EQ(text.vertical, MarkupAlignment::kCenter);
    ASSERT_TRUE(text.foreground.has_value());
    EXPECT_EQ(text.foreground->color, (MarkupColor{0, 0, 0, 255}));
}

// Each string breaks one rule, and one broken rule anywhere, even deep inside a gradient, makes
// the whole parse fail.
TEST(MarkupElement, RefusesWhatItCannotDraw) {
    const char* const cases[] = {
        "",                                           // nothing
        "<Border>",                                   // not well-formed
        "<Grid/>",                                    // an element it does not know
        "<Border/><Border/>",                         // two roots
        "<Border><TextBlock/><TextBlock/></Border>",  // a Border holds one child
        "<TextBlock><Border/></TextBlock>",           // a TextBlock holds only text
        "<Border Margin=\"1,2,3\"/>",                 // three thickness values
        "<Border Padding=\"a\"/>",                    // not a number
        "<Border BorderBrush=\"#12345\"/>",           // five hex digits
        "<Border BorderBrush=\"Mauvish\"/>",          // an unknown colour name
        "<TextBlock FontWeight=\"Heavyish\"/>",       // an unknown weight
        "<TextBlock VerticalAlignment=\"Left\"/>",    // a horizontal value
        "<Border><Border.Background/></Border>",      // a property without a brush
        "<Border><Border.Background><LinearGradientBrush StartPoint=\"0\">"
        "<GradientStop Color=\"White\"/></LinearGradientBrush></Border.Background></Border>",
        "<Border><Border.Background><LinearGradientBrush/></Border.Background></Border>",
        "<Border>loose text</Border>",
    };
    for (const char* markup : cases) {
        EXPECT_FALSE(ParseMarkup(markup).has_value()) << markup;
    }
}

// Eight digits put alpha first, while MarkupColor keeps it last: #80FF0000 gives red 255 and alpha
// 0x80. Blanks around the text are ignored and names match in any case.
TEST(MarkupElement, ReadsColoursByNumberAndByName) {
    struct Case {
        const char* text;
        std::optional<MarkupColor> color;
    };
    const Case cases[] = {
        {"#bdcaea", MarkupColor{0xbd, 0xca, 0xea, 255}},
        {" #80FF0000 ", MarkupColor{255, 0, 0, 0x80}},
        {"white", MarkupColor{255, 255, 255, 255}},
        {"LIGHTGRAY", MarkupColor{211, 211, 211, 255}},
        {"#gggggg", std::nullopt},
        {"#1234567", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // Compares optionals, so a refused text must give an empty one and not some default
        // colour.
        EXPECT_EQ(ParseMarkupColor(c.text), c.color) << c.text;
    }
}

// Covers the other spellings: text from the Text attribute with its entity decoded, and stops
// wrapped in their property element where the header lists them directly in the brush.
TEST(MarkupElement, TakesTextFromAttributeAndStopsFromTheirProperty) {
    const auto root = ParseMarkup(
        "<Border><Border.Background><LinearGradientBrush><LinearGradientBrush.GradientStops>"
        "<GradientStop Color=\"Red\" Offset=\"0.25\"/></LinearGradientBrush.GradientStops>"
        "</LinearGradientBrush></Border.Background>"
        "<TextBlock Text=\"A &amp; B\" FontWeight=\"Bold\"/></Border>");
    ASSERT_TRUE(root.has_value());
    ASSERT_EQ(root->background->stops.size(), 1U);
    EXPECT_EQ(root->background->stops[0].offset, 0.25);
    EXPECT_EQ(root->children.at(0).text, "A & B");
    EXPECT_TRUE(root->children.at(0).bold);
}

}  // namespace
}  // namespace kestrel
