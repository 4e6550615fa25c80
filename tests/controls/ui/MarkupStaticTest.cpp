/*
 * Renders a control that draws itself from a markup string and checks single pixels of the
 * picture. Draw() fixes the size, so the coordinates in the tests hold only for 300 by 34 pixels.
 * One test looks at the border, gradient and caption of a header, the other at what remains after
 * the markup is replaced by new or unusable markup.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>

#include "controls/ui/MarkupStatic.h"

namespace kestrel {
namespace {

// The gradient ends at half the height, about row 17 of 34, and the last colour continues below
// it. That is why row 30 is expected to be plain light grey.
const QString kHeader = QStringLiteral(
    "<Border Margin=\"0,0,0,0\" Padding=\"6,2,6,2\" BorderThickness=\"1\" BorderBrush=\"#bdcaea\">"
    "<Border.Background><LinearGradientBrush StartPoint=\"0, 0\" EndPoint=\"0, 0.5\">"
    "<GradientStop Color=\"White\" Offset=\"0\"/><GradientStop Color=\"LightGray\" Offset=\"1\"/>"
    "</LinearGradientBrush></Border.Background>"
    "<TextBlock Foreground=\"Black\" FontWeight=\"Normal\" HorizontalAlignment=\"Center\" "
    "VerticalAlignment=\"Center\">Connect to Vantreco Console</TextBlock></Border>");

QImage Draw(CMarkupStatic& control) {
    control.resize(300, 34);
    return control.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Both bounds are inclusive, as QRect's bottom() and right() name the last row and column. The
// limit of 80 is far below the border's and the gradient's greys (about 202 and 211), so only the
// caption's ink counts.
int DarkPixels(const QImage& image, const QRect& area) {
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            dark += qGray(image.pixel(x, y)) < 80 ? 1 : 0;
        }
    }
    return dark;
}

TEST(MarkupStatic, DrawsTheHeaderBorderGradientAndCentredText) {
    CMarkupStatic control;
    control.SetMarkupText(kHeader);  // before the widget is ever shown
    ASSERT_TRUE(control.HasElement());
    const QImage image = Draw(control);

    EXPECT_EQ(QColor(image.pixel(0, 17)), QColor(0xbd, 0xca, 0xea));    // left edge
    EXPECT_EQ(QColor(image.pixel(150, 33)), QColor(0xbd, 0xca, 0xea));  // bottom edge
    EXPECT_GT(qGray(image.pixel(3, 1)), 245);                           // white at the top
    EXPECT_NEAR(qGray(image.pixel(3, 30)), 211, 3);                     // light grey below half
    // The caption is black, centred: ink in the middle, none near the ends.
    EXPECT_GT(DarkPixels(image, QRect(100, 4, 100, 26)), 20);
    EXPECT_EQ(DarkPixels(image, QRect(2, 2, 20, 30)), 0);
    EXPECT_EQ(DarkPixels(image, QRect(278, 2, 20, 30)), 0);
}

TEST(MarkupStatic, NewMarkupReplacesTheDrawingAndBadMarkupLeavesTheBackground) {
    CMarkupStatic control;
    control.SetMarkupText(kHeader);
    Draw(control);
    control.SetMarkupText(QStringLiteral("<Border Background=\"#ff0000\"/>"));
    EXPECT_EQ(QColor(Draw(control).pixel(150, 17)), QColor(Qt::red));

    // One unknown element discards the whole markup, the valid Border around it included. The red
    // of the previous markup must not survive either.
    control.SetMarkupText(QStringLiteral("<Border><Unknown/></Border>"));
    EXPECT_FALSE(control.HasElement());
    const QImage image = Draw(control);
    const QColor window = control.palette().color(QPalette::Base);
    for (const QPoint& at : {QPoint(0, 0), QPoint(150, 17), QPoint(299, 33)}) {
        EXPECT_EQ(QColor(image.pixel(at)), window);
    }
}

}  // namespace
}  // namespace kestrel
