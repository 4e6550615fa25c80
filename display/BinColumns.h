#pragma once
// The hot loops of the display: one pass over a line's bins that gives every pixel column's
// largest value together with the line's minimum, maximum and mean, and the running average of
// the spectrum. Both run over up to 4 M values 30 times a second; they are built for AVX2 and
// for the baseline x86-64, and the loader picks what the processor runs.
#include <cstdint>
#include <span>
#include <vector>

namespace kestrel {

struct LineStats {
    float min = 0.0F;
    float max = 0.0F;
    double mean = 0.0;  // summed in double over blocks, as an accurate sum would
};

// Column c covers bins floor(c * bins / columns) .. floor((c + 1) * bins / columns) - 1; the
// result has columns + 1 entries (the last is bins). A column may be empty when columns > bins.
void FloorColumnBounds(std::uint32_t bins, std::uint32_t columns,
                       std::vector<std::uint32_t>& bounds);

// For every column c of bounds (bins bounds[c] .. bounds[c + 1] - 1) the largest value, into
// maxima[c] (minus infinity for an empty column); returns the minimum, maximum and mean of the
// bins the columns cover. bounds must be ascending and within values; maxima holds
// bounds.size() - 1 entries.
LineStats ColumnMaxima(std::span<const float> values, std::span<const std::uint32_t> bounds,
                       std::span<float> maxima);

// Two ways of cutting the same bins into columns (a picture's pixels and a stored line's
// columns), served by one pass: it runs over the pieces between the bounds of both, and each
// cut's maxima are gathered from those pieces.
class CTwoColumnPass {
  public:
    // Both bounds from 0 to the same bin count, ascending.
    void Configure(std::span<const std::uint32_t> first, std::span<const std::uint32_t> second);
    bool Configured() const { return !m_bounds.empty(); }
    void Reset() { m_bounds.clear(); }
    // Fills both maxima (sized as their bounds' columns) and gives the line's figures.
    LineStats Run(std::span<const float> values, std::span<float> firstMaxima,
                  std::span<float> secondMaxima);

  private:
    std::vector<std::uint32_t> m_bounds;
    std::vector<std::uint32_t> m_firstColumn;   // of each piece
    std::vector<std::uint32_t> m_secondColumn;  // of each piece
    std::vector<float> m_maxima;                // of each piece
};

// average = average * keep + values, element by element (equal sizes).
void AccumulateAverage(std::span<float> average, std::span<const float> values, float keep);

}  // namespace kestrel
