#include "display/SpectrumModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kestrel {
namespace {

// A clock the test moves by hand.
struct FakeClock {
    std::int64_t now = 5;  // a monotonic clock may start anywhere, near 0 included
    MonotonicClock Get() {
        return [this] { return now; };
    }
};

TEST(SpectrumModelTest, DrawsAtMostEvery200MsAndAveragesEveryFrame) {
    FakeClock clock;
    CSpectrumModel model(clock.Get());
    const std::vector<float> a(100, 160.0F);
    const std::vector<float> b(100, 80.0F);
    EXPECT_TRUE(model.AddFrame(a, 300));             // the first frame is drawn at once
    EXPECT_EQ(model.BuildTrace(300, 160)[0].y, 59);  // unaveraged: 160 units, 100.4 dB
    clock.now += 100;
    EXPECT_FALSE(model.AddFrame(b, 300));
    clock.now += 150;
    EXPECT_TRUE(model.AddFrame(b, 300));  // 250 ms after the first drawn one
    // The average of all three: ((2 * 160 / 2 + 80) / 2 + 80) / 2 = 100 units, 62.7 dB.
    EXPECT_EQ(model.BuildTrace(300, 160)[0].y, 97);
    clock.now += 199;
    EXPECT_FALSE(model.AddFrame(b, 300));
}

TEST(SpectrumModelTest, ANewBinCountRestartsTheAverageAndDrawsAtOnce) {
    FakeClock clock;
    CSpectrumModel model(clock.Get());
    EXPECT_TRUE(model.AddFrame(std::vector<float>(100, 40.0F), 300));
    clock.now += 10;
    const std::vector<float> other(200, 160.0F);  // 100.4 dB, unaveraged
    EXPECT_TRUE(model.AddFrame(other, 300));
    EXPECT_EQ(model.Bins(), 200U);
    EXPECT_EQ(model.BuildTrace(300, 200)[0].y, 74);
}

TEST(SpectrumModelTest, EmptyFramesChangeNothingAndPanesWithoutWidthOnlyAverage) {
    FakeClock clock;
    CSpectrumModel model(clock.Get());
    EXPECT_FALSE(model.AddFrame({}, 300));
    EXPECT_EQ(model.Bins(), 0U);
    EXPECT_FALSE(model.AddFrame(std::vector<float>(100, 40.0F), 0));
    EXPECT_EQ(model.Bins(), 100U);
    EXPECT_TRUE(model.BuildTrace(0, 100).empty());
    EXPECT_TRUE(model.AddFrame(std::vector<float>(100, 40.0F), 300));  // width now: drawn
}

TEST(SpectrumModelTest, TraceHasAPointPerEvenColumnThatHoldsBins) {
    struct Case {
        std::size_t bins;
        int width;
        std::size_t points;
    };
    const Case cases[] = {{4096, 300, 150}, {100, 300, 100}, {2, 300, 2}, {1u << 20, 1920, 960}};
    for (const Case& c : cases) {
        FakeClock clock;
        CSpectrumModel model(clock.Get());
        model.AddFrame(std::vector<float>(c.bins, 100.0F), c.width);
        const auto& trace = model.BuildTrace(c.width, 100);
        EXPECT_EQ(trace.size(), c.points) << c.bins;
        EXPECT_TRUE(std::all_of(trace.begin(), trace.end(),
                                [](const TracePoint& p) { return p.x % 2 == 0; }));
    }
    // 100 bins on 300 pixels: gaps of 2 or 4 pixels.
    FakeClock clock;
    CSpectrumModel model(clock.Get());
    model.AddFrame(std::vector<float>(100, 100.0F), 300);
    const auto& trace = model.BuildTrace(300, 100);
    for (std::size_t i = 1; i < trace.size(); ++i) {
        const int gap = trace[i].x - trace[i - 1].x;
        EXPECT_TRUE(gap == 2 || gap == 4) << i;
    }
}

TEST(SpectrumModelTest, TraceTakesEachColumnsLargestLevelAndStaysNearThePicture) {
    FakeClock clock;
    CSpectrumModel model(clock.Get());
    // 4096 bins on 300 pixels: one strong bin in column pair 0, floors far below -160 dB.
    std::vector<float> values(4096, -262.0F);
    values[5] = 255.0F;
    values[4095] = 1.0e9F;  // far above full scale
    model.AddFrame(values, 300);
    const auto& trace = model.BuildTrace(300, 100);
    EXPECT_EQ(trace.front().y, 0);  // 160 dB at the top
    EXPECT_EQ(trace[1].y, 101);     // far below: just off the bottom
    EXPECT_EQ(trace.back().y, -1);  // far above: just off the top
    // Columns of fewer than four bins count levels below -160 dB as -160 dB.
    CSpectrumModel sparse(clock.Get());
    sparse.AddFrame(std::vector<float>(100, -262.0F), 300);
    EXPECT_EQ(sparse.BuildTrace(300, 100).front().y, 100);
}

TEST(SpectrumModelTest, GridFontsAndLines) {
    const GridFonts fonts = PlanGridFonts(200, 300);
    EXPECT_EQ(fonts.tenDbPixels, 8);  // ceil(200 * 6 / 160)
    EXPECT_EQ(fonts.fiveDbPixels, 6);
    EXPECT_EQ(fonts.titlePixels, 24);
    EXPECT_EQ(PlanGridFonts(10, 0).fiveDbPixels, 0);

    EXPECT_TRUE(PlanGrid(300, 40, 8).empty());
    EXPECT_TRUE(PlanGrid(100, 200, 8).empty());
    struct Case {
        int labelHeight;  // px per 10 dB is 12.5 on 200 pixels
        bool fiveDbLines;
        bool fiveDbLabels;
    };
    const Case cases[] = {{4, true, true}, {8, true, false}, {10, false, false}};
    for (const Case& c : cases) {
        const auto lines = PlanGrid(300, 200, c.labelHeight);
        ASSERT_EQ(lines.size(), 31U);  // 5, 10, ... 155 dB
        EXPECT_EQ(lines[0].dB, 5);
        EXPECT_EQ(lines[0].y, 6);  // floor(5 * 200 / 160)
        EXPECT_EQ(lines[1].y, 12);
        EXPECT_TRUE(lines[1].line && lines[1].labels && !lines[1].dashed);
        EXPECT_EQ(lines[0].line, c.fiveDbLines) << c.labelHeight;
        EXPECT_EQ(lines[0].labels, c.fiveDbLabels) << c.labelHeight;
        EXPECT_EQ(lines[0].dashed, !c.fiveDbLabels) << c.labelHeight;
    }
    EXPECT_EQ(GridLabelText(10), "-10 dBm");
}

}  // namespace
}  // namespace kestrel
