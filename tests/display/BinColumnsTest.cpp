/*
 * Reduces lines of random values to one maximum per display column and compares the results with
 * plain standard-library calculations. FloorColumnBounds cuts the bins into columns, and
 * ColumnMaxima takes values and bounds and returns the line's minimum, maximum and mean. Once
 * checked, ColumnMaxima is the reference for CTwoColumnPass, which must be configured with both
 * cuts before it runs. The last test works a running average by hand.
 */
#include "display/BinColumns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace kestrel {
namespace {

std::vector<float> RandomValues(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> level(-300.0F, 300.0F);
    std::vector<float> values(count);
    std::generate(values.begin(), values.end(), [&] { return level(random); });
    return values;
}

TEST(BinColumnsTest, ColumnMaximaAndTheLinesFigures) {
    struct Case {
        std::uint32_t bins;
        std::uint32_t columns;
    };
    // The last case has more columns than bins: 5 bins cannot fill 9 columns, so at least four
    // stay empty and reach the branch for first == last.
    const Case cases[] = {{1000, 300}, {13, 13}, {7, 1}, {100003, 1920}, {5, 9}};
    for (const Case& c : cases) {
        const std::vector<float> values = RandomValues(c.bins, c.bins);
        std::vector<std::uint32_t> bounds;
        FloorColumnBounds(c.bins, c.columns, bounds);
        // Column col covers bounds[col] up to, but not including, bounds[col + 1]; starting at 0
        // and ending at the bin count leaves no bin out.
        ASSERT_EQ(bounds.front(), 0U);
        ASSERT_EQ(bounds.back(), c.bins);
        std::vector<float> maxima(c.columns);
        const LineStats stats = ColumnMaxima(values, bounds, maxima);
        for (std::uint32_t col = 0; col < c.columns; ++col) {
            const auto first = values.begin() + bounds[col];
            const auto last = values.begin() + bounds[col + 1];
            if (first == last) {
                EXPECT_LT(maxima[col], -1e30F);  // an empty column
            } else {
                EXPECT_EQ(maxima[col], *std::max_element(first, last)) << c.bins << " " << col;
            }
        }
        EXPECT_EQ(stats.min, *std::min_element(values.begin(), values.end()));
        EXPECT_EQ(stats.max, *std::max_element(values.begin(), values.end()));
        const double mean = std::accumulate(values.begin(), values.end(), 0.0) / c.bins;
        EXPECT_NEAR(stats.mean, mean, 1e-3) << c.bins;
    }
}

TEST(BinColumnsTest, OnePassServesTwoCutsOfTheSameBins) {
    struct Case {
        std::uint32_t bins;
        std::uint32_t first;
        std::uint32_t second;
    };
    // 65536 bins give exactly 16 per column at 4096 but an uneven cut at 1920; the last case makes
    // both cuts equal.
    const Case cases[] = {{1u << 16, 1920, 4096}, {100003, 379, 4096}, {5000, 4096, 4096}};
    for (const Case& c : cases) {
        const std::vector<float> values = RandomValues(c.bins, 3);
        std::vector<std::uint32_t> a;
        std::vector<std::uint32_t> b;
        FloorColumnBounds(c.bins, c.first, a);
        FloorColumnBounds(c.bins, c.second, b);
        std::vector<float> expectedA(c.first);
        std::vector<float> expectedB(c.second);
        const LineStats expected = ColumnMaxima(values, a, expectedA);
        ColumnMaxima(values, b, expectedB);
        CTwoColumnPass pass;
        pass.Configure(a, b);
        std::vector<float> gotA(c.first);
        std::vector<float> gotB(c.second);
        const LineStats stats = pass.Run(values, gotA, gotB);
        // Maxima are picked from the input, so they must match exactly; the mean depends on the
        // order of summing and gets a tolerance.
        EXPECT_EQ(gotA, expectedA) << c.bins;
        EXPECT_EQ(gotB, expectedB) << c.bins;
        EXPECT_EQ(stats.max, expected.max);
        EXPECT_EQ(stats.min, expected.min);
        EXPECT_NEAR(stats.mean, expected.mean, 1e-3);
    }
}

TEST(BinColumnsTest, AveragingKeepsAPartAndAddsTheFrame) {
    std::vector<float> average = {2.0F, 4.0F, -8.0F};
    AccumulateAverage(average, std::vector<float>{1.0F, 1.0F, 1.0F}, 0.5F);
    // Old value times 0.5 plus the frame: 2 gives 2, 4 gives 3, -8 gives -3.
    EXPECT_EQ(average, (std::vector<float>{2.0F, 3.0F, -3.0F}));
}

}  // namespace
}  // namespace kestrel
