// Draws the ribbon's images, and the program's other images (its window icon, the log window's
// toolbar, the full-screen window's button), as PNG files named by their numbers: simple shapes
// on a 32-unit grid, scaled to each image's size. Run it again after changing a drawing:
//   make-ribbon-icons res/ribbon res/images
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace {

// Paints icons from code and writes them as numbered PNG files. Helpers paint simple shapes in
// units of a 32 by 32 grid, and two tables map image numbers to functions that combine them.
// Render makes a clear canvas, scales the grid to the wanted pixels and runs one such function;
// main sends the two tables to two folders. The minimise strip is made apart because it isn't
// square. Helpers mostly leave their last pen and brush set, so a drawing has to choose its own
// before it paints.
const QColor kInk(52, 64, 84);
const QColor kBlue(46, 110, 200);
const QColor kLightBlue(150, 190, 240);
const QColor kGreen(44, 160, 72);
const QColor kRed(206, 52, 52);
const QColor kYellow(240, 196, 64);
const QColor kPaper(250, 250, 250);
const QColor kGrey(170, 176, 186);

using Draw = std::function<void(QPainter&)>;

// The width is in grid units and shrinks with the image: 2 units are 2 pixels at size 32 and 1
// pixel at size 16. Round caps reach half the width beyond a line's ends.
QPen Pen(const QColor& colour, double width = 2.0) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void Screen(QPainter& p, QRectF r) {
    p.setPen(Pen(kInk));
    p.setBrush(kPaper);
    p.drawRoundedRect(r, 2, 2);
}

void Trace(QPainter& p, QRectF r, const QColor& colour) {
    // The path starts in the lower left corner, so the first step draws a short upright to the
    // curve.
    QPainterPath path(QPointF(r.left(), r.bottom()));
    const int steps = 12;
    // Twelve steps need 13 points; the last one lies on the right edge.
    for (int i = 0; i <= steps; ++i) {
        const double x = r.left() + r.width() * i / steps;
        // The fraction is measured from the top, so a small value is a high point: 0.1 in the
        // middle, 0.5 at the quarters, and 0.8 or 0.7 in turn between them. In a box with top 16
        // and height 10 the middle peak is at y 17, the side peaks at 21 and the floor at 24 and
        // 23.
        const double peak = (i == 6) ? 0.1 : (i == 3 || i == 9) ? 0.5 : 0.8 - 0.1 * (i % 2);
        path.lineTo(x, r.top() + r.height() * peak);
    }
    p.setPen(Pen(colour, 1.6));
    // drawPath also fills with the current brush, and without this line the area under the curve
    // would take the colour left by an earlier shape.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// The tab colour goes to the label on the folder's front; the outline with its raised corner is
// yellow whatever is passed.
void Folder(QPainter& p, const QColor& tab) {
    p.setPen(Pen(kInk));
    p.setBrush(kYellow);
    QPainterPath path(QPointF(3, 8));
    path.lineTo(12, 8);
    path.lineTo(15, 11);
    path.lineTo(29, 11);
    path.lineTo(29, 27);
    path.lineTo(3, 27);
    path.closeSubpath();
    p.drawPath(path);
    p.setBrush(tab);
    p.drawRect(QRectF(7, 15, 18, 8));
}

void Grid(QPainter& p, QRectF r, int rows, int columns, const QColor& fill) {
    p.setPen(Pen(kInk, 1.2));
    const double w = r.width() / columns;
    const double h = r.height() / rows;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            p.setBrush(fill);
            // Cells are 2 units smaller than their spacing, which leaves the gaps. Three columns
            // in a width of 28 are 9.33 apart and 7.33 wide. The last column and row keep that gap
            // too, so the grid ends short of the box.
            p.drawRect(QRectF(r.left() + column * w, r.top() + row * h, w - 2, h - 2));
        }
    }
}

// The sign is painted in white over the disc, so the disc has to come first: an arrow to the right
// when connected, a cross when not.
void Plug(QPainter& p, bool connected) {
    p.setPen(Pen(kInk));
    p.setBrush(connected ? kGreen : kRed);
    p.drawEllipse(QRectF(4, 4, 24, 24));
    p.setPen(Pen(Qt::white, 3));
    if (connected) {
        p.drawLine(QPointF(10, 16), QPointF(22, 16));
        p.drawLine(QPointF(17, 11), QPointF(22, 16));
        p.drawLine(QPointF(17, 21), QPointF(22, 16));
    } else {
        p.drawLine(QPointF(11, 11), QPointF(21, 21));
        p.drawLine(QPointF(21, 11), QPointF(11, 21));
    }
}

// The pencil is built upright around its own origin, from y -15 at the red end to y 9 at the
// point, and then turned. Minus 45 degrees is anticlockwise on screen, so the point faces down and
// right: placed at (20, 18) it ends near (26.4, 24.4).
void Pencil(QPainter& p, QPointF at) {
    // The shift and the turn would carry over to later shapes if the state weren't saved here and
    // restored at the end.
    p.save();
    p.translate(at);
    p.rotate(-45);
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(kYellow);
    p.drawRect(QRectF(-3, -12, 6, 16));
    p.setBrush(kRed);
    p.drawRect(QRectF(-3, -15, 6, 3));
    QPainterPath tip(QPointF(-3, 4));
    tip.lineTo(3, 4);
    tip.lineTo(0, 9);
    tip.closeSubpath();
    p.setBrush(kPaper);
    p.drawPath(tip);
    p.restore();
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour) {
    p.setPen(Pen(colour, 2.5));
    p.drawLine(from, to);
    // Direction with length 1, got by dividing by the distance; from and to must therefore differ.
    const QPointF d = (to - from) / std::hypot((to - from).x(), (to - from).y());
    const QPointF n(-d.y(), d.x());
    // The two barbs go 5 units back along the shaft and 4 to either side. For an arrow from (16,
    // 20) to (16, 29) they end at (12, 24) and (20, 24).
    p.drawLine(to, to - 5 * d + 4 * n);
    p.drawLine(to, to - 5 * d - 4 * n);
}

void Check(QPainter& p, QRectF r, bool on) {
    p.setPen(Pen(kInk, 1.5));
    p.setBrush(on ? kGreen : kPaper);
    p.drawRoundedRect(r, 2, 2);
    if (on) {
        p.setPen(Pen(Qt::white, 2.5));
        // The tick keeps 3 units from the edges. In a box at (17, 17) with side 13 it runs from
        // (20, 23.5) through (23.5, 27) to (27, 20).
        p.drawLine(QPointF(r.left() + 3, r.center().y()), QPointF(r.center().x(), r.bottom() - 3));
        p.drawLine(QPointF(r.center().x(), r.bottom() - 3), QPointF(r.right() - 3, r.top() + 3));
    }
}

// The point passed in isn't the top of the shape: the cone reaches 2 units above it and 18 below.
// At (3, 7) the speaker covers x 3 to 14 and y 5 to 25.
void Speaker(QPainter& p, QPointF at, const QColor& colour) {
    QPainterPath body(at + QPointF(0, 4));
    body.lineTo(at + QPointF(5, 4));
    body.lineTo(at + QPointF(11, -2));
    body.lineTo(at + QPointF(11, 18));
    body.lineTo(at + QPointF(5, 12));
    body.lineTo(at + QPointF(0, 12));
    body.closeSubpath();
    p.setPen(Pen(kInk, 1.5));
    p.setBrush(colour);
    p.drawPath(body);
}

void Palette(QPainter& p) {
    const QColor bands[] = {QColor(0, 0, 80), kBlue, kGreen, kYellow, kRed};
    for (int i = 0; i < 5; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(bands[i]);
        p.drawRect(QRectF(4, 4 + i * 5, 24, 5));
    }
    // Five bands of 5 units fill y 4 to 29. The frame is painted after them, as the bands would
    // cover its inner half.
    p.setPen(Pen(kInk, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(4, 4, 24, 25));
}

void Monitor(QPainter& p) {
    Screen(p, QRectF(3, 5, 26, 18));
    p.setPen(Pen(kInk));
    p.drawLine(QPointF(16, 23), QPointF(16, 27));
    p.drawLine(QPointF(10, 28), QPointF(22, 28));
}

// The upper right corner is cut off between (20, 3) and (26, 9). The band begins 3 units left of
// the page, so it looks like a label stuck across the edge.
void Page(QPainter& p, const QColor& band) {
    p.setPen(Pen(kInk, 1.5));
    p.setBrush(kPaper);
    QPainterPath path(QPointF(7, 3));
    path.lineTo(20, 3);
    path.lineTo(26, 9);
    path.lineTo(26, 29);
    path.lineTo(7, 29);
    path.closeSubpath();
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    p.drawRect(QRectF(4, 16, 18, 8));
}

// The program's mark: a soaring bird over a spectrum.
void Kestrel(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawEllipse(QRectF(1, 1, 30, 30));
    Trace(p, QRectF(5, 16, 22, 10), kLightBlue);
    QPainterPath bird(QPointF(5, 12));
    // Each wing is a quadratic curve whose control point at y 6 pulls it upwards. The curve gets
    // halfway there, so the wings peak at y 9 and meet at (16, 12).
    bird.quadTo(11, 6, 16, 12);
    bird.quadTo(21, 6, 27, 12);
    p.setPen(Pen(Qt::white, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bird);
}

// The key becomes the file name, so numbers must be unique: of two entries with one number the map
// keeps a single one. The table is built on the first call and lives until the program ends, so
// the reference stays valid.
const std::map<int, Draw>& Drawings() {
    static const std::map<int, Draw> drawings{
        {6, Kestrel},  // the application button
        {19,           // Add Console
         [](QPainter& p) {
             Screen(p, QRectF(2, 6, 22, 18));
             Trace(p, QRectF(4, 9, 18, 12), kBlue);
             p.setPen(Pen(kGreen, 3.5));
             p.drawLine(QPointF(25, 16), QPointF(25, 30));
             p.drawLine(QPointF(18, 23), QPointF(32, 23));
         }},
        {22,  // Show Main
         [](QPainter& p) {
             Screen(p, QRectF(2, 4, 28, 24));
             Trace(p, QRectF(4, 6, 24, 9), kBlue);
             // The gradient uses the same grid units as the rectangle. It runs from yellow at y 16
             // to dark blue at y 27, one unit below the rectangle's lower edge.
             QLinearGradient fall(0, 16, 0, 27);
             fall.setColorAt(0, kYellow);
             fall.setColorAt(1, QColor(0, 0, 80));
             p.setPen(Qt::NoPen);
             p.setBrush(fall);
             p.drawRect(QRectF(4, 16, 24, 10));
         }},
        {23, [](QPainter& p) { Folder(p, kLightBlue); }},  // User File Storage
        {24,                                               // Screen Capture
         [](QPainter& p) {
             p.setPen(Pen(kInk));
             p.setBrush(kGrey);
             p.drawRoundedRect(QRectF(3, 9, 26, 18), 3, 3);
             p.drawRect(QRectF(11, 5, 10, 4));
             p.setBrush(kLightBlue);
             p.drawEllipse(QRectF(10, 11, 13, 13));
             p.setBrush(kRed);
             p.drawEllipse(QRectF(24, 11, 3, 3));
         }},
        {26, Palette},                             // Palette
        {27, [](QPainter& p) { Plug(p, true); }},  // Connect
        {29,                                       // Layout, small
         [](QPainter& p) { Grid(p, QRectF(3, 5, 28, 24), 3, 3, kLightBlue); }},
        {30,  // Layout
         [](QPainter& p) { Grid(p, QRectF(2, 6, 30, 22), 3, 5, kLightBlue); }},
        {31, [](QPainter& p) { Plug(p, false); }},  // Close
        {32,                                        // Edit Current
         [](QPainter& p) {
             Page(p, kLightBlue);
             Pencil(p, QPointF(20, 18));
         }},
        {33,  // Enhanced Resolution
         [](QPainter& p) {
             Screen(p, QRectF(2, 4, 28, 24));
             Trace(p, QRectF(4, 8, 24, 18), kBlue);
             p.setPen(Pen(kInk, 2));
             // The alpha of 140 out of 255 lets the trace painted before it show through the lens.
             p.setBrush(QColor(255, 255, 255, 140));
             p.drawEllipse(QRectF(12, 6, 12, 12));
             p.drawLine(QPointF(22, 16), QPointF(29, 23));
         }},
        {34,  // Home
         [](QPainter& p) {
             p.setPen(Pen(kInk));
             p.setBrush(kPaper);
             p.drawRect(QRectF(7, 15, 18, 13));
             QPainterPath roof(QPointF(3, 16));
             roof.lineTo(16, 4);
             roof.lineTo(29, 16);
             roof.closeSubpath();
             // The roof is painted after the walls and covers their upper edge, since its base at
             // y 16 lies below the wall's top at 15.
             p.setBrush(kRed);
             p.drawPath(roof);
             p.setBrush(kBlue);
             p.drawRect(QRectF(14, 20, 5, 8));
         }},
        {40, Monitor},  // a monitor
        {44,            // Support
         [](QPainter& p) {
             p.setPen(Pen(kInk));
             p.setBrush(kRed);
             p.drawEllipse(QRectF(3, 3, 26, 26));
             p.setBrush(kPaper);
             p.drawEllipse(QRectF(10, 10, 12, 12));
             p.setPen(Pen(kPaper, 3.5));
             for (const double angle : {45.0, 135.0, 225.0, 315.0}) {
                 QPainterPath arc;
                 // Moving to the start of the arc first keeps arcTo from joining it to the origin
                 // with a line. Path angles are in whole degrees, so 45 gives an arc from 27 to
                 // 63, centred on the diagonal.
                 arc.arcMoveTo(QRectF(5, 5, 22, 22), angle - 18);
                 arc.arcTo(QRectF(5, 5, 22, 22), angle - 18, 36);
                 p.strokePath(arc, Pen(kPaper, 4));
             }
         }},
        {45, [](QPainter& p) { Folder(p, kGreen); }},  // Screen Captures
        {47,                                           // Ratio
         [](QPainter& p) {
             p.setPen(Pen(kInk, 1.5));
             p.setBrush(kLightBlue);
             p.drawRect(QRectF(3, 4, 26, 10));
             p.setBrush(kYellow);
             p.drawRect(QRectF(3, 17, 26, 11));
             // Both arrows end one unit outside their boxes: the upper box starts at y 4 and its
             // arrow ends at 3, the lower box ends at 28 and its arrow at 29.
             Arrow(p, QPointF(16, 11), QPointF(16, 3), kInk);
             Arrow(p, QPointF(16, 20), QPointF(16, 29), kInk);
         }},
        {48,  // Registry
         [](QPainter& p) {
             p.setPen(Pen(kInk, 1.5));
             for (int i = 0; i < 3; ++i) {
                 p.setBrush(i == 1 ? kLightBlue : kPaper);
                 // Rows are 9 units apart and 7 high, at y 4, 13 and 22.
                 p.drawRect(QRectF(4, 4 + i * 9, 24, 7));
                 p.setBrush(kGreen);
                 p.drawEllipse(QRectF(7, 6 + i * 9, 3, 3));
             }
         }},
        {53,  // Select
         [](QPainter& p) {
             for (int i = 0; i < 3; ++i) {
                 p.setPen(Pen(kInk, 1.5));
                 p.setBrush(i == 0 ? kLightBlue : kPaper);
                 // Later cards lie over earlier ones. The third covers x 10 to 30 and y 14 to 28,
                 // and the trace below is placed to fit inside it.
                 p.drawRect(QRectF(4 + i * 3, 4 + i * 5, 20, 14));
             }
             Trace(p, QRectF(12, 16, 14, 10), kBlue);
         }},
        {58,  // Speed
         [](QPainter& p) {
             p.setPen(Pen(kInk, 2));
             p.setBrush(kPaper);
             // drawPie counts in sixteenths of a degree, anticlockwise from three o'clock, so 180
             // * 16 is the upper half. The circle's centre is (16, 19), where the needle starts.
             p.drawPie(QRectF(3, 6, 26, 26), 0, 180 * 16);
             Arrow(p, QPointF(16, 19), QPointF(24, 11), kRed);
         }},
        {61,  // Theme
         [](QPainter& p) {
             const QColor swatches[] = {kBlue, kGrey, kInk, kYellow};
             for (int i = 0; i < 4; ++i) {
                 p.setPen(Pen(kInk, 1.2));
                 p.setBrush(swatches[i]);
                 // The remainder gives the column and the quotient the row: swatch 3 is in column
                 // 1 and row 1, at (17, 17).
                 const int column = i % 2;
                 const int row = i / 2;
                 p.drawRect(QRectF(4 + column * 13, 4 + row * 13, 11, 11));
             }
         }},
        {63,  // Show Console
         [](QPainter& p) {
             Screen(p, QRectF(2, 4, 28, 22));
             Trace(p, QRectF(4, 7, 24, 16), kGreen);
             p.setPen(Pen(kRed, 2));
             p.drawLine(QPointF(16, 5), QPointF(16, 25));
         }},
        {68,  // Edit All Definitions
         [](QPainter& p) {
             p.setPen(Pen(kInk, 1.5));
             p.setBrush(kPaper);
             p.drawRect(QRectF(3, 3, 22, 26));
             for (int i = 0; i < 5; ++i) {
                 p.drawLine(QPointF(6, 8 + i * 4.5), QPointF(20, 8 + i * 4.5));
             }
             Pencil(p, QPointF(24, 18));
         }},
        {71,  // High Quality
         [](QPainter& p) {
             QPainterPath star;
             for (int i = 0; i < 10; ++i) {
                 // Ten points, 36 degrees apart, switch between the outer radius 14 and the inner
                 // radius 6. Since y grows downwards, the starting angle of minus 90 degrees
                 // points up, and the first point is (16, 3).
                 const double radius = i % 2 == 0 ? 14 : 6;
                 const double angle = -M_PI / 2 + i * M_PI / 5;
                 const QPointF point(16 + radius * std::cos(angle), 17 + radius * std::sin(angle));
                 i == 0 ? star.moveTo(point) : star.lineTo(point);
             }
             star.closeSubpath();
             p.setPen(Pen(kInk, 1.5));
             p.setBrush(kYellow);
             p.drawPath(star);
         }},
        {72, [](QPainter& p) { Page(p, kRed); }},  // PDF
        {75,                                       // Enable Demodulation, on
         [](QPainter& p) {
             Speaker(p, QPointF(3, 7), kYellow);
             p.setPen(Pen(kInk, 1.8));
             p.setBrush(Qt::NoBrush);
             // Sixteenths of a degree again: from 50 degrees below three o'clock to 50 above it,
             // which gives a sound wave open towards the speaker. The check box comes last and
             // covers its lower part.
             p.drawArc(QRectF(10, 8, 12, 16), -50 * 16, 100 * 16);
             Check(p, QRectF(17, 17, 13, 13), true);
         }},
        {76,  // Enable Demodulation, off
         [](QPainter& p) {
             Speaker(p, QPointF(3, 7), kGrey);
             Check(p, QRectF(17, 17, 13, 13), false);
         }},
    };
    return drawings;
}

// The size is in pixels and applies to this table alone; the ribbon's images get theirs from
// IsSmall.
struct ProgramImage {
    int size;
    Draw draw;
};

// The images outside the ribbon, with the size each is shown at.
const std::map<int, ProgramImage>& ProgramImages() {
    static const std::map<int, ProgramImage> images{
        {2, {48, Kestrel}},  // the program's icon
        {16,                 // the full-screen window's Close: back from the whole screen
         {16,
          [](QPainter& p) {
              Screen(p, QRectF(3, 5, 26, 22));
              for (const QPointF corner :
                   {QPointF(7, 9), QPointF(25, 9), QPointF(7, 23), QPointF(25, 23)}) {
                  // Halfway from the corner to the centre: (7, 9) leads to (11.5, 12.5), so the
                  // four arrows stop before they meet.
                  const QPointF inwards = corner + (QPointF(16, 16) - corner) * 0.5;
                  Arrow(p, corner, inwards, kBlue);
              }
          }}},
        {81,  // the log window's View as Text: a page of lines
         {16,
          [](QPainter& p) {
              Page(p, kLightBlue);
              p.setPen(Pen(kInk, 2));
              for (int i = 0; i < 4; ++i) {
                  p.drawLine(QPointF(10, 8 + i * 5.5), QPointF(22, 8 + i * 5.5));
              }
          }}},
        {83,  // the log window's Erase: an eraser over a line
         {16,
          [](QPainter& p) {
              p.setPen(Pen(kInk, 2));
              p.drawLine(QPointF(3, 28), QPointF(29, 28));
              p.save();
              // The origin moves to the middle of the eraser, so the two halves meet at x 0 and
              // turn together about that point.
              p.translate(16, 15);
              p.rotate(-35);
              p.setBrush(kRed);
              p.drawRoundedRect(QRectF(-12, -6, 12, 12), 2, 2);
              p.setBrush(kPaper);
              p.drawRoundedRect(QRectF(0, -6, 12, 12), 2, 2);
              p.restore();
          }}},
    };
    return images;
}

// Images shown at 16 px; the rest are 32 px.
bool IsSmall(int number) {
    return number == 29 || number == 40;
}

QImage Render(const Draw& draw, int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels; without the fill, leftovers would show around the shapes.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before the drawing runs, so that grid units become pixels: the factor is 0.5 at size 16,
    // 1 at 32 and 1.5 at 48.
    painter.scale(size / 32.0, size / 32.0);
    draw(painter);
    return image;
}

// Minimise (a bar with an arrow up) and expand (an arrow down), side by side.
QImage MinimizeStrip() {
    QImage strip(32, 16, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Pen(kInk, 1.6));
    p.drawLine(QPointF(4, 11), QPointF(8, 6));
    p.drawLine(QPointF(8, 6), QPointF(12, 11));
    p.drawLine(QPointF(20, 6), QPointF(24, 11));
    p.drawLine(QPointF(24, 11), QPointF(28, 6));
    return strip;
}

}  // namespace

int main(int argc, char** argv) {
    // Shapes only, no text: painting on images needs no application object.
    if (argc != 3) {
        (void)std::fprintf(stderr, "usage: make-ribbon-icons RIBBON_FOLDER IMAGES_FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // The format follows from the file name's ending. Nothing here creates the folders, so a
    // missing one makes the saves fail and the status 1.
    bool ok = MinimizeStrip().save(folder.filePath(QStringLiteral("49.png")));
    for (const auto& [number, draw] : Drawings()) {
        const QImage image = Render(draw, IsSmall(number) ? 16 : 32);
        // The save stands before the && so that it still runs after an earlier failure; one bad
        // file doesn't keep the others from being written, and ok stays false.
        ok = image.save(folder.filePath(QStringLiteral("%1.png").arg(number))) && ok;
    }
    const QDir images(QString::fromLocal8Bit(argv[2]));
    for (const auto& [number, image] : ProgramImages()) {
        // The same order as above: render and save first, then combine with the result so far.
        ok = Render(image.draw, image.size)
                 .save(images.filePath(QStringLiteral("%1.png").arg(number))) &&
             ok;
    }
    return ok ? 0 : 1;
}
