// The four panes on their own, as a decoder pane drives them: pixels and colour changes only.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "PaneTestSupport.h"
#include "display/Palettes.h"
#include "display/WaterfallModel.h"
#include "display/ui/ChannelHeaderPane.h"
#include "display/ui/FreqScalePane.h"
#include "display/ui/SpectrumPane.h"
#include "display/ui/WaterfallPane.h"

namespace kestrel {
namespace {

using test::Grabbed;
using test::Pixel;
using test::ToneFrame;
using test::WaitFor;

constexpr QRgb kWhite = 0xFFFFFFFFU;

int WhitePixelsInRow(const QImage& image, int y) {
    int count = 0;
    for (int x = 0; x < image.width(); ++x) {
        count += Pixel(image, x, y) == kWhite ? 1 : 0;
    }
    return count;
}

template <typename Pane>
void ShowPane(Pane& pane, int w, int h) {
    pane.resize(w, h);
    pane.show();
    ASSERT_TRUE(WaitFor([&pane] { return !pane.Picture().isNull(); }));
}

TEST(FreqScalePaneTest, BlankUntilAWindowIsSetThenTicksAfterTheTimer) {
    CFreqScalePane scale;
    ShowPane(scale, 300, 24);
    QTest::qWait(4 * CFreqScalePane::kRedrawDelayMs);
    EXPECT_EQ(WhitePixelsInRow(Grabbed(scale), 0), 0);
    EXPECT_EQ(WhitePixelsInRow(Grabbed(scale), 2), 0);

    scale.SetKHzLabels(true);
    scale.SetRangeSet(true);
    scale.SetWindow(14000000, 4000);
    scale.resize(300, 23);  // a new size: the scale is drawn 25 ms later
    ASSERT_TRUE(WaitFor([&scale] { return WhitePixelsInRow(scale.Picture(), 0) > 250; }));
    // Ticks every 100 Hz (7.5 pixels): a 2-pixel tick at x = 7, 4 pixels every 400 Hz.
    const QImage picture = Grabbed(scale);
    EXPECT_EQ(Pixel(picture, 7, 1), kWhite);
    EXPECT_EQ(Pixel(picture, 30, 3), kWhite);
    EXPECT_NE(Pixel(picture, 7, 3), kWhite);

    // A window without span draws only the top line.
    scale.SetWindow(14000000, 0);
    scale.Redraw();
    const QImage empty = Grabbed(scale);
    EXPECT_GT(WhitePixelsInRow(empty, 0), 250);
    EXPECT_EQ(WhitePixelsInRow(empty, 1), 0);
}

TEST(SpectrumPaneTest, GridRowsAndThePeaksColumn) {
    CSpectrumPane spectrum;
    ShowPane(spectrum, 400, 200);
    // The grid comes 25 ms after the size: the -10 dBm line at y = 12 is light grey.
    ASSERT_TRUE(WaitFor([&spectrum] { return !spectrum.Dirty(); }));
    const QRgb grid = 0xFFD3D3D3U;
    EXPECT_EQ(Pixel(Grabbed(spectrum), 200, 12), grid);
    EXPECT_NE(Pixel(Grabbed(spectrum), 200, 14), grid);

    spectrum.SetWindow(0, 2000);
    spectrum.SetDecodeHz(1000);  // a grey dotted line at x = 200 and the dark-blue marker on it
    spectrum.AddFrame(ToneFrame(2000, 500, 40.0F, 255.0F));
    const QImage picture = Grabbed(spectrum);
    // 2000 bins on 400 pixels: bin 500 is in column 100, drawn at full scale at the top.
    EXPECT_EQ(Pixel(picture, 100, 0), 0xFF000000U);
    EXPECT_EQ(Pixel(picture, 100, 105), 0xFFFFFFFFU);
    EXPECT_EQ(Pixel(picture, 200, 50), 0xFF00008BU);

    // The markers move with a marker redraw, without a new frame.
    spectrum.SetDecodeHz(1500);
    spectrum.RedrawMarkers();
    const QImage moved = Grabbed(spectrum);
    EXPECT_EQ(Pixel(moved, 300, 50), 0xFF00008BU);
    EXPECT_EQ(Pixel(moved, 100, 0), 0xFF000000U);
    // Clear: the background again, trace and markers gone.
    spectrum.Refresh();
    EXPECT_NE(Pixel(Grabbed(spectrum), 100, 0), 0xFF000000U);
}

TEST(SpectrumPaneTest, AWindowWithoutSpanDrawsNoMarker) {
    CSpectrumPane spectrum;
    ShowPane(spectrum, 400, 200);
    spectrum.SetWindow(0, 0);
    spectrum.AddFrame(ToneFrame(2000, 500));
    const QImage picture = Grabbed(spectrum);
    for (int y = 30; y < 40; ++y) {
        EXPECT_NE(Pixel(picture, 0, y), 0xFF00008BU);
    }
}

TEST(SpectrumPaneTest, APaneThatNeverHadASizeClearsAndTakesFramesSafely) {
    // As the main panel does when the console reports its rate before the dock has a size.
    CSpectrumPane spectrum;
    spectrum.Refresh();
    spectrum.AddFrame(ToneFrame(2000, 500));
    spectrum.RedrawMarkers();
    EXPECT_TRUE(spectrum.Picture().isNull());
    EXPECT_EQ(spectrum.Model().Bins(), 2000U);
}

TEST(SpectrumPaneTest, HighQualityAntialiasesTheTrace) {
    // 40 pixels high: no grid, only the trace (a steep ramp) and the decode marker.
    std::vector<float> ramp(600);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<float>(i % 100) * 2.5F;
    }
    const auto greys = [](const QImage& picture) {
        int count = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 2; x < picture.width(); ++x) {
                const QRgb c = Pixel(picture, x, y);
                count += c != 0xFFFFFFFFU && c != 0xFF000000U ? 1 : 0;
            }
        }
        return count;
    };
    CSpectrumPane spectrum;
    ShowPane(spectrum, 300, 40);
    spectrum.AddFrame(ramp);
    EXPECT_EQ(greys(Grabbed(spectrum)), 0);
    spectrum.SetHighQuality(true);
    EXPECT_TRUE(spectrum.HighQuality());
    spectrum.AddFrame(ramp);  // a new picture: the trace comes with the next drawn frame
    spectrum.RedrawMarkers();
    EXPECT_GT(greys(Grabbed(spectrum)), 50);
}

class WaterfallPaneTest : public ::testing::Test {
  protected:
    void SetUp() override { ShowPane(waterfall, 400, 100); }

    // The tone in bin 1000 of 2000: pixel column 200.
    void AddTones(int count) {
        for (int i = 0; i < count; ++i) {
            waterfall.AddLine(ToneFrame(2000, 1000));
        }
    }

    CWaterfallPane waterfall;
};

TEST_F(WaterfallPaneTest, AStrongBinPaintsTheTopEntryOneRowLowerPerLine) {
    const QRgb strongest = Palette(kDefaultPalette)[255];
    for (int line = 1; line <= 3; ++line) {
        AddTones(1);
        const QImage picture = Grabbed(waterfall);
        for (int row = 0; row < line; ++row) {
            EXPECT_EQ(Pixel(picture, 200, row), strongest) << "line " << line << " row " << row;
        }
        // Below the lines the background gradient has moved down under them.
        EXPECT_EQ(Pixel(picture, 200, line), BackgroundColour(Palette(kDefaultPalette), 0, 100));
    }
}

TEST_F(WaterfallPaneTest, PaletteChangeAndResizeRepaintTheStoredLines) {
    AddTones(150);  // more lines than rows: the ring has wrapped, 100 lines are stored
    waterfall.Refresh();
    EXPECT_NE(Pixel(Grabbed(waterfall), 200, 0), Palette(kDefaultPalette)[255]);
    waterfall.SetPalette(0);
    waterfall.ReplayHistory();
    QImage picture = Grabbed(waterfall);
    EXPECT_EQ(Pixel(picture, 200, 0), Palette(0)[255]);
    EXPECT_EQ(Pixel(picture, 200, 99), Palette(0)[255]);
    EXPECT_NE(Pixel(picture, 10, 50), Palette(0)[255]);

    waterfall.resize(200, 300);  // 100 stored lines on 300 rows, column 100 now
    ASSERT_TRUE(WaitFor([this] { return waterfall.Picture().height() == 300; }));
    picture = Grabbed(waterfall);
    EXPECT_EQ(Pixel(picture, 100, 99), Palette(0)[255]);
    EXPECT_EQ(Pixel(picture, 100, 100), BackgroundColour(Palette(0), 0, 300));
}

TEST_F(WaterfallPaneTest, PassbandIsLightenedAndOutlinedOverThePicture) {
    waterfall.SetWindow(14000000, 4000);
    waterfall.SetBandwidthHz(400);    // 40 pixels on 400
    waterfall.SetDecodeHz(14001000);  // centre at x = 100, band 80 .. 120
    waterfall.SetPassband(true);
    AddTones(3);
    const QRgb background = Pixel(Grabbed(waterfall), 300, 50);
    QImage picture = Grabbed(waterfall);
    EXPECT_EQ(Pixel(picture, 90, 50), LightenPixel(background));
    EXPECT_EQ(Pixel(picture, 80, 50), kWhite);
    EXPECT_EQ(Pixel(picture, 100, 50), kWhite);
    EXPECT_EQ(Pixel(picture, 120, 50), kWhite);
    EXPECT_EQ(Pixel(picture, 130, 50), background);

    waterfall.SetCentreLine(false);
    waterfall.update();
    picture = Grabbed(waterfall);
    EXPECT_EQ(Pixel(picture, 100, 50), LightenPixel(background));
    // The band never enters the ring: without it the picture is unlightened.
    waterfall.SetPassband(false);
    waterfall.update();
    EXPECT_EQ(Pixel(Grabbed(waterfall), 90, 50), background);
}

TEST_F(WaterfallPaneTest, AHoverBandOnlyForAHoverFrequency) {
    waterfall.SetWindow(14000000, 4000);
    waterfall.SetBandwidthHz(400);
    waterfall.SetDecodeHz(14001000);
    waterfall.SetPassband(true);
    AddTones(1);
    const QRgb background = Pixel(Grabbed(waterfall), 300, 50);
    waterfall.SetHoverHz(14003000);  // centre at x = 300
    waterfall.update();
    QImage picture = Grabbed(waterfall);
    EXPECT_EQ(Pixel(picture, 300, 50), kWhite);
    EXPECT_EQ(Pixel(picture, 290, 50), LightenPixel(background));
    waterfall.SetHoverHz(0);
    waterfall.update();
    EXPECT_EQ(Pixel(Grabbed(waterfall), 290, 50), background);
}

TEST(ChannelHeaderPaneTest, IconsOnlyWhenShown) {
    CChannelHeaderPane header;
    ShowPane(header, 300, CChannelHeaderPane::kHeight);
    header.SetFrequency(14074000);
    header.DrawContents();
    const QImage without = Grabbed(header);
    EXPECT_FALSE(header.IconsLoaded());

    header.SetShowIcons(true);
    header.DrawContents();
    EXPECT_TRUE(header.IconsLoaded());
    const QImage with = Grabbed(header);
    const auto rects = header.IconRects();
    for (const IconRect& r : rects) {
        int changed = 0;
        for (int y = r.y; y < r.y + r.size; ++y) {
            for (int x = r.x; x < r.x + r.size; ++x) {
                changed += Pixel(with, x, y) != Pixel(without, x, y) ? 1 : 0;
            }
        }
        EXPECT_GT(changed, 20) << "icon at " << r.x;
    }
    // A lit disk differs from its greyed copy.
    header.SetDiskFlag(true);
    header.DrawContents();
    const QImage lit = Grabbed(header);
    const IconRect disk = rects[static_cast<int>(HeaderIcon::kDisk)];
    EXPECT_NE(lit.copy(disk.x, disk.y, disk.size, disk.size),
              with.copy(disk.x, disk.y, disk.size, disk.size));
}

TEST(ChannelHeaderPaneTest, ColourFillsTheStripBetweenItsEdgeLines) {
    CChannelHeaderPane header;
    ShowPane(header, 300, CChannelHeaderPane::kHeight);
    const QImage black = Grabbed(header);
    EXPECT_EQ(Pixel(black, 150, 23), kWhite);  // the top line lies under the glass
    EXPECT_EQ(Pixel(black, 150, 20), 0xFF000000U);
    header.SetColour(0xFF8B0000U);
    header.SetUseColour(true);
    EXPECT_EQ(Pixel(Grabbed(header), 150, 20), 0xFF8B0000U);
}

class ClickTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pane.SetWindow(14000000, 4000);
        ShowPane(pane, 300, 100);
    }
    CSpectrumPane pane;
};

TEST_F(ClickTest, AClickGivesTheFrequencyUnderThePointer) {
    QSignalSpy clicked(&pane, &CDisplayPane::DecodeFrequencyClicked);
    QTest::mouseMove(&pane, QPoint(150, 50));
    QTest::mouseClick(&pane, Qt::LeftButton, {}, QPoint(150, 50));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].toLongLong(), 14002000);
    pane.SetKHzLabels(true);
    QTest::mouseClick(&pane, Qt::LeftButton, {}, QPoint(150, 50));
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked[1][0].toLongLong(), 2000);
}

TEST_F(ClickTest, PressLeaveReturnReleaseIsNoClick) {
    QSignalSpy clicked(&pane, &CDisplayPane::DecodeFrequencyClicked);
    QTest::mouseMove(&pane, QPoint(150, 50));
    QTest::mousePress(&pane, Qt::LeftButton, {}, QPoint(150, 50));
    QTest::mouseMove(&pane, QPoint(350, 50));  // out, button held
    QTest::mouseMove(&pane, QPoint(150, 50));  // back in
    QTest::mouseRelease(&pane, Qt::LeftButton, {}, QPoint(150, 50));
    EXPECT_EQ(clicked.count(), 0);
    // A release outside is no click either.
    QTest::mousePress(&pane, Qt::LeftButton, {}, QPoint(150, 50));
    QTest::mouseRelease(&pane, Qt::LeftButton, {}, QPoint(350, 50));
    EXPECT_EQ(clicked.count(), 0);
}

}  // namespace
}  // namespace kestrel
