/*
 * Reduces a line of bins to one maximum per column plus the line's minimum, maximum and mean, and
 * keeps a decaying sum of lines. FloorColumnBounds makes the cuts and ColumnMaxima scans them
 * once. CTwoColumnPass merges two cuts into pieces in Configure, so that Run scans the bins once
 * and derives both sets of maxima from the pieces; Configure must therefore run before Run and
 * again whenever either cut changes.
 */
#include "display/BinColumns.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

#if defined(__has_feature)
// A compiler without __has_feature cannot parse its call in an #if, so the call stands only in the
// branch where it is known to exist.
#define KESTREL_HAS_TSAN_FEATURE __has_feature(thread_sanitizer)
#else
#define KESTREL_HAS_TSAN_FEATURE 0
#endif
// Not under ThreadSanitizer: the loader runs the variant choosers before the sanitizer's runtime
// is ready.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && !KESTREL_HAS_TSAN_FEATURE
#define KESTREL_MULTIVERSION __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define KESTREL_MULTIVERSION
#endif

namespace kestrel {
namespace {

// Eight floats: two SSE registers in the baseline build, one AVX register in the x86-64-v3 one.
// GCC leaves a plain float min/max loop scalar (it must keep NaN order); these lanes do not.
using Float8 = float __attribute__((vector_size(32)));
constexpr std::size_t kLanes = 8;

struct RangeResult {
    float min;
    float max;
    float sum;
};

// Eight lanes run side by side, are folded into one result, and the up to seven values left over
// are added singly. A NaN bin fails each comparison and so never becomes the minimum or maximum,
// but it does make the sum NaN. An empty range gives plus infinity, minus infinity and 0.
inline RangeResult ScanRange(const float* values, std::size_t count) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Adding a scalar to a zero vector spreads it over all lanes.
    Float8 low = Float8{} + kInfinity;
    Float8 high = Float8{} - kInfinity;
    Float8 sum{};
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        Float8 x;
        // A column may start at any bin, so the address need not be aligned to 32 bytes; memcpy
        // allows that.
        std::memcpy(&x, values + i, sizeof x);
        low = x < low ? x : low;
        high = x > high ? x : high;
        sum += x;
    }
    RangeResult result{low[0], high[0], 0.0F};
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
        result.min = std::min(result.min, low[lane]);
        result.max = std::max(result.max, high[lane]);
        result.sum += sum[lane];
    }
    for (; i < count; ++i) {
        result.min = std::min(result.min, values[i]);
        result.max = std::max(result.max, values[i]);
        result.sum += values[i];
    }
    return result;
}

// Scans columns one by one. Sums are in float within a column and in double across columns, so
// rounding error does not build up over a long line.
KESTREL_MULTIVERSION
LineStats ScanColumns(const float* values, const std::uint32_t* bounds, std::size_t columns,
                      float* maxima) {
    float low = std::numeric_limits<float>::infinity();
    float high = -std::numeric_limits<float>::infinity();
    double total = 0.0;
    for (std::size_t c = 0; c < columns; ++c) {
        const RangeResult range = ScanRange(values + bounds[c], bounds[c + 1] - bounds[c]);
        maxima[c] = range.max;
        low = std::min(low, range.min);
        high = std::max(high, range.max);
        total += range.sum;
    }
    // The columns adjoin, so the last bound minus the first is the number of bins covered.
    const std::uint32_t count = columns == 0 ? 0 : bounds[columns] - bounds[0];
    // Without bins low and high are still infinite and the mean would divide by zero; all-zero
    // figures are returned instead.
    if (count == 0) {
        return {};
    }
    return {low, high, total / count};
}

// A decaying sum, not a normalised mean: with keep 0.9 and a steady input of 1 it runs 1, 1.9,
// 2.71 and tends to 10, that is 1 / (1 - keep).
KESTREL_MULTIVERSION
void Accumulate(float* average, const float* values, std::size_t count, float keep) {
    for (std::size_t i = 0; i < count; ++i) {
        average[i] = average[i] * keep + values[i];
    }
}

}  // namespace

void FloorColumnBounds(std::uint32_t bins, std::uint32_t columns,
                       std::vector<std::uint32_t>& bounds) {
    bounds.resize(static_cast<std::size_t>(columns) + 1);
    for (std::uint32_t c = 0; c <= columns; ++c) {
        // The product needs 64 bits: 4,000,000 bins times column 1,920 is 7.68 billion. Ten bins
        // in four columns give the bounds 0, 2, 5, 7, 10. columns must be at least 1.
        bounds[c] = static_cast<std::uint32_t>(static_cast<std::uint64_t>(c) * bins / columns);
    }
}

LineStats ColumnMaxima(std::span<const float> values, std::span<const std::uint32_t> bounds,
                       std::span<float> maxima) {
    // A single bound encloses no column; maxima is left untouched.
    if (bounds.size() < 2) {
        return {};
    }
    return ScanColumns(values.data(), bounds.data(), bounds.size() - 1, maxima.data());
}

void CTwoColumnPass::Configure(std::span<const std::uint32_t> first,
                               std::span<const std::uint32_t> second) {
    m_bounds.clear();
    // Bounds 0, 2, 5, 10 and 0, 3, 10 merge into 0, 2, 3, 5, 10: four pieces, each inside exactly
    // one column of either cut.
    std::set_union(first.begin(), first.end(), second.begin(), second.end(),
                   std::back_inserter(m_bounds));
    // set_union keeps a bound that one input repeats, as empty columns do; unique drops it so that
    // no piece is empty.
    m_bounds.erase(std::unique(m_bounds.begin(), m_bounds.end()), m_bounds.end());
    const std::size_t pieces = m_bounds.size() - 1;
    m_firstColumn.resize(pieces);
    m_secondColumn.resize(pieces);
    m_maxima.resize(pieces);
    std::size_t a = 0;
    std::size_t b = 0;
    // Both column indices only move forward, so the walk is linear. The loops inside stop in range
    // because the last bound, the bin count, lies above every piece's start, and "<=" steps over
    // empty columns.
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        // The column whose range holds the piece's first bin.
        while (first[a + 1] <= m_bounds[piece]) {
            ++a;
        }
        while (second[b + 1] <= m_bounds[piece]) {
            ++b;
        }
        m_firstColumn[piece] = static_cast<std::uint32_t>(a);
        m_secondColumn[piece] = static_cast<std::uint32_t>(b);
    }
}

LineStats CTwoColumnPass::Run(std::span<const float> values, std::span<float> firstMaxima,
                              std::span<float> secondMaxima) {
    const LineStats stats = ColumnMaxima(values, m_bounds, m_maxima);
    // A column that receives no piece keeps minus infinity, as ColumnMaxima gives for an empty
    // column.
    std::fill(firstMaxima.begin(), firstMaxima.end(), -std::numeric_limits<float>::infinity());
    std::fill(secondMaxima.begin(), secondMaxima.end(), -std::numeric_limits<float>::infinity());
    for (std::size_t piece = 0; piece < m_maxima.size(); ++piece) {
        float& a = firstMaxima[m_firstColumn[piece]];
        float& b = secondMaxima[m_secondColumn[piece]];
        a = std::max(a, m_maxima[piece]);
        b = std::max(b, m_maxima[piece]);
    }
    return stats;
}

void AccumulateAverage(std::span<float> average, std::span<const float> values, float keep) {
    // The shorter span sets the length, so neither is overrun.
    Accumulate(average.data(), values.data(), std::min(average.size(), values.size()), keep);
}

}  // namespace kestrel
