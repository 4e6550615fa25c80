#include "display/WaterfallModel.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kestrel {
namespace {

std::vector<float> RandomLine(std::size_t bins, std::mt19937& random) {
    std::uniform_real_distribution<float> level(20.0F, 200.0F);
    std::vector<float> values(bins);
    for (float& v : values) {
        v = level(random);
    }
    return values;
}

TEST(WaterfallModelTest, ColourIndexRunsFromTheMeanToTheMaximum) {
    const ColourScale scale = MakeColourScale({0.0F, 200.0F, 100.0});
    EXPECT_EQ(ColourIndex(200.0F, scale), 255);
    EXPECT_EQ(ColourIndex(100.0F, scale), 0);
    EXPECT_EQ(ColourIndex(10.0F, scale), 0);
    EXPECT_EQ(ColourIndex(150.0F, scale), 127);
    EXPECT_EQ(ColourIndex(1.0e9F, scale), 255);
    // A line whose maximum equals its mean paints entry 0.
    const ColourScale flat = MakeColourScale({50.0F, 50.0F, 50.0});
    EXPECT_EQ(ColourIndex(50.0F, flat), 0);
    // A maximum a hair above the mean: the scale overflows, the indices stay in range.
    const float tiny = std::numeric_limits<float>::denorm_min();
    const ColourScale steep = MakeColourScale({0.0F, tiny, 0.0});
    EXPECT_EQ(ColourIndex(0.0F, steep), 0);
    EXPECT_EQ(ColourIndex(tiny, steep), 255);
}

TEST(WaterfallModelTest, RowsFromBinsForEveryWidth) {
    CWaterfallModel model;
    const PaletteTable& palette = model.CurrentPalette();
    // W <= N: a pixel takes the strongest of its bins. 1000 bins on 100 pixels.
    std::vector<float> line(1000, 10.0F);
    line[555] = 200.0F;
    std::vector<std::uint32_t> row(100);
    ASSERT_TRUE(model.AddLine(line, 300, row));
    EXPECT_EQ(row[55], palette[255]);
    EXPECT_EQ(row[54], palette[0]);
    // W > N: neighbouring bins' colours are blended; the last pixel blends the last bin with
    // itself. 100 bins on 400 pixels.
    std::vector<float> few(100, 10.0F);
    few[99] = 200.0F;
    std::vector<std::uint32_t> wide(400);
    ASSERT_TRUE(model.AddLine(few, 300, wide));
    EXPECT_EQ(wide[399], palette[255]);
    EXPECT_EQ(wide[396], palette[255]);
    EXPECT_NE(wide[395], palette[255]);  // a quarter of bin 98, three quarters of bin 99
    EXPECT_EQ(wide[0], palette[0]);
    // A flat line is entry 0 across the row.
    std::vector<std::uint32_t> flat(100);
    ASSERT_TRUE(model.AddLine(std::vector<float>(1000, 77.0F), 300, flat));
    EXPECT_EQ(flat, std::vector<std::uint32_t>(100, palette[0]));
}

TEST(WaterfallModelTest, NarrowRowsAreStoredButNotDrawn) {
    CWaterfallModel model;
    std::vector<std::uint32_t> row(9, 0x12345678U);
    EXPECT_FALSE(model.AddLine(std::vector<float>(100, 1.0F), 300, row));
    EXPECT_EQ(row, std::vector<std::uint32_t>(9, 0x12345678U));
    EXPECT_EQ(model.History().Size(), 1U);
    EXPECT_FALSE(model.AddLine({}, 300, row));
    EXPECT_EQ(model.History().Size(), 1U);
}

TEST(WaterfallModelTest, ReplayAfterAPaletteChangeEqualsTheLivePicture) {
    struct Case {
        std::size_t bins;
        std::size_t width;
    };
    const Case cases[] = {{1000, 300}, {1000, 1000}, {100, 400}, {4096, 1920}, {333, 1000}};
    for (const Case& c : cases) {
        std::mt19937 random(7);
        std::vector<std::vector<float>> lines;
        for (int i = 0; i < 5; ++i) {
            lines.push_back(RandomLine(c.bins, random));
        }
        // Stored under one palette and replayed under another ...
        CWaterfallModel stored;
        std::vector<std::uint32_t> row(c.width);
        for (const auto& line : lines) {
            stored.AddLine(line, 300, row);
        }
        stored.SetPalette(1);
        // ... equals the lines drawn live in that palette.
        CWaterfallModel live;
        live.SetPalette(1);
        for (std::size_t age = 0; age < lines.size(); ++age) {
            std::vector<std::uint32_t> expected(c.width);
            live.AddLine(lines[age], 300, expected);
            std::vector<std::uint32_t> replayed(c.width);
            ASSERT_TRUE(stored.ReplayLine(age, replayed));
            EXPECT_EQ(replayed, expected) << c.bins << " bins on " << c.width << ", line " << age;
        }
    }
}

TEST(WaterfallModelTest, HistoryIsBoundedInLinesAndBytes) {
    CWaterfallModel model;
    std::vector<std::uint32_t> row(500);
    std::vector<float> line(1000, 1.0F);
    // The 301st line in a 500-pixel pane drops the oldest.
    for (int i = 0; i < 301; ++i) {
        line[0] = static_cast<float>(i);  // the first bin tells the lines apart
        model.AddLine(line, 500, row);
    }
    EXPECT_EQ(model.History().Size(), 300U);
    // A pane that shrank keeps its 300 lines: a new line replaces the oldest.
    line[0] = 1000.0F;
    model.AddLine(line, 100, row);
    EXPECT_EQ(model.History().Size(), 300U);
    EXPECT_EQ(model.History().Line(299)[0], 255);
    // A new bin count empties the history.
    model.AddLine(std::vector<float>(999, 1.0F), 500, row);
    EXPECT_EQ(model.History().Size(), 1U);
}

TEST(WaterfallModelTest, HistoryOfHugeLinesStaysWithinItsBound) {
    CWaterfallModel model;
    std::vector<std::uint32_t> row(1920);
    std::vector<float> line(std::size_t{1} << 22, 10.0F);
    for (int i = 0; i < 300; ++i) {
        line[static_cast<std::size_t>(i) * 1000] = 200.0F;
        model.AddLine(line, 400, row);
    }
    EXPECT_EQ(model.History().Size(), 300U);
    EXPECT_LE(model.History().Bytes(), std::size_t{1200} * 1024);
    // A stored line keeps its strongest bin in its reduced column: bin 299000 of 4 M is in
    // column 299000 * 4096 / 2^22 = 291.
    EXPECT_EQ(model.History().Line(299)[291], 255);
}

TEST(WaterfallModelTest, HistoryGrowsAgainAfterShrinking) {
    CWaterfallHistory history;
    for (int i = 0; i < 5; ++i) {
        history.Append(3).assign(1, static_cast<std::uint8_t>(i));
    }
    // Lines 2, 3, 4 kept; a taller pane appends after the newest.
    history.Append(10).assign(1, 5);
    ASSERT_EQ(history.Size(), 4U);
    for (std::size_t age = 0; age < 4; ++age) {
        EXPECT_EQ(history.Line(age)[0], age + 2) << age;
    }
}

TEST(WaterfallModelTest, PassbandBands) {
    PaneFrequencies pane;
    pane.window = {14000000, 4000};
    pane.bandwidthHz = 400;  // 30 pixels on 300
    EXPECT_EQ(PassbandAt(14002000, pane, 300), (PassbandBand{135, 150, 165}));
    EXPECT_EQ(PassbandAt(14003990, pane, 300), (PassbandBand{284, 299, 299}));
    // A band that reaches the left edge is not drawn; nor is any without span.
    EXPECT_FALSE(PassbandAt(14000100, pane, 300));
    EXPECT_FALSE(PassbandAt(0, PaneFrequencies{}, 300));  // the main panel's waterfall
    pane.window.spanHz = 0;
    EXPECT_FALSE(PassbandAt(14002000, pane, 300));
    EXPECT_EQ(LightenPixel(0xFF000000U), 0xFF404040U);
    EXPECT_EQ(LightenPixel(0x80FF8000U), 0x80FFA040U);
}

TEST(WaterfallModelTest, BackgroundRunsFromEntryNineToEntryZero) {
    const PaletteTable& palette = Palette(0);
    EXPECT_EQ(BackgroundColour(palette, 999, 1000), palette[0]);
    const std::uint32_t top = BackgroundColour(palette, 0, 1000);
    EXPECT_NEAR(static_cast<int>(top & 0xFFU), static_cast<int>(palette[9] & 0xFFU), 1);
}

}  // namespace
}  // namespace kestrel
