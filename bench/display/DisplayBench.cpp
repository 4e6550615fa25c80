// The display's per-frame work without painting: the pass of a line into pixel columns with
// its minimum, maximum and mean, the spectrum's running average, one waterfall line from its
// columns into a 1920 x 400 picture, and for reference the way a picture that moves its pixels
// would pay per line: moving 1920 x 400 pixels down a row and copying them into the shown image.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "display/BinColumns.h"
#include "display/WaterfallModel.h"

namespace kestrel {
namespace {

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 400;

std::vector<float> NoiseLine(std::size_t bins) {
    std::mt19937 random(11);  // NOLINT(cert-msc51-cpp): the same line in every run
    std::uniform_real_distribution<float> level(30.0F, 90.0F);
    std::vector<float> values(bins);
    std::generate(values.begin(), values.end(), [&] { return level(random); });
    for (std::size_t carrier = 0; carrier < 8; ++carrier) {
        values[(carrier * 2 + 1) * bins / 17] = 220.0F;
    }
    return values;
}

void BM_ColumnPass(benchmark::State& state) {
    const auto bins = static_cast<std::uint32_t>(state.range(0));
    const std::vector<float> values = NoiseLine(bins);
    std::vector<std::uint32_t> bounds;
    FloorColumnBounds(bins, kWidth, bounds);
    std::vector<float> maxima(kWidth);
    for (auto _ : state) {
        const LineStats stats = ColumnMaxima(values, bounds, maxima);
        benchmark::DoNotOptimize(stats);
        benchmark::DoNotOptimize(maxima.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bins * 4);
}
BENCHMARK(BM_ColumnPass)->Arg(1 << 20)->Arg(1 << 22)->Unit(benchmark::kMillisecond);

// The same pass as a plain loop, as the compiler leaves it (scalar float min/max).
void BM_ColumnPassPlainLoop(benchmark::State& state) {
    const auto bins = static_cast<std::uint32_t>(state.range(0));
    const std::vector<float> values = NoiseLine(bins);
    std::vector<std::uint32_t> bounds;
    FloorColumnBounds(bins, kWidth, bounds);
    std::vector<float> maxima(kWidth);
    for (auto _ : state) {
        float low = values[0];
        float high = values[0];
        double sum = 0.0;
        for (std::uint32_t c = 0; c < kWidth; ++c) {
            float columnMax = values[bounds[c]];
            for (std::uint32_t i = bounds[c]; i < bounds[c + 1]; ++i) {
                columnMax = std::max(columnMax, values[i]);
                low = std::min(low, values[i]);
                sum += values[i];
            }
            maxima[c] = columnMax;
            high = std::max(high, columnMax);
        }
        benchmark::DoNotOptimize(low);
        benchmark::DoNotOptimize(high);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(maxima.data());
    }
}
BENCHMARK(BM_ColumnPassPlainLoop)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_Average(benchmark::State& state) {
    const auto bins = static_cast<std::size_t>(state.range(0));
    const std::vector<float> values = NoiseLine(bins);
    std::vector<float> average(values);
    for (auto _ : state) {
        AccumulateAverage(average, values, 0.5F);
        benchmark::DoNotOptimize(average.data());
    }
}
BENCHMARK(BM_Average)->Arg(1 << 20)->Arg(1 << 22)->Unit(benchmark::kMillisecond);

// One line of 1920 columns into the top row of a 1920 x 400 ring, stored in the history.
void BM_WaterfallLineFromColumns(benchmark::State& state) {
    const std::vector<float> columns = NoiseLine(kWidth);
    std::vector<std::uint32_t> ring(static_cast<std::size_t>(kWidth) * kHeight);
    CWaterfallModel model;
    std::size_t top = 0;
    for (auto _ : state) {
        top = (top + kHeight - 1) % kHeight;
        const std::span<std::uint32_t> row(ring.data() + top * kWidth, kWidth);
        benchmark::DoNotOptimize(model.AddLine(columns, kHeight, row));
    }
}
BENCHMARK(BM_WaterfallLineFromColumns)->Unit(benchmark::kMicrosecond);

// One line as a moving picture pays for it: the picture down a row, then into the shown image.
void BM_MovePictureBaseline(benchmark::State& state) {
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(kWidth) * kHeight, 0xFF000000U);
    std::vector<std::uint32_t> shown(picture.size());
    const std::vector<float> columns = NoiseLine(kWidth);
    CWaterfallModel model;
    for (auto _ : state) {
        std::memmove(picture.data() + kWidth, picture.data(),
                     (picture.size() - kWidth) * sizeof(std::uint32_t));
        model.AddLine(columns, kHeight, std::span<std::uint32_t>(picture.data(), kWidth));
        std::memcpy(shown.data(), picture.data(), picture.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(shown.data());
    }
}
BENCHMARK(BM_MovePictureBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrel

BENCHMARK_MAIN();
