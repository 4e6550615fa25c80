#pragma once
// The fractional resampler's kernel: a Blackman-Harris-windowed sinc 28 input samples wide,
// tabulated at 10000 phases per sample (280001 values). Built once on first use and shared
// read-only by every channel.
#include <array>
#include <vector>

namespace kestrel {

class CSincTable {
  public:
    static constexpr int kTaps = 28;
    static constexpr int kPhases = 10000;
    static constexpr int kEntries = kTaps * kPhases + 1;
    static constexpr int kCentre = kEntries / 2;  // entry 140000, value 1

    static const CSincTable& Get();

    // Entry i of the table, 0 .. 280000: at t = (i - 140000) / 10000 samples from the centre.
    double Entry(int i) const;

    // The 28 entries that one output uses when the read position lies `offset` ten-thousandths
    // of a sample (0 .. 10000) before the next whole sample: taps[k - 1] = Entry(k * 10000 -
    // offset) for k = 1 .. 28. Stored phase by phase so that each output reads 28 neighbours.
    const double* Taps(int offset) const {
        return &m_taps[static_cast<std::size_t>(offset) * kTaps];
    }

  private:
    CSincTable();

    std::vector<double> m_taps;  // (kPhases + 1) rows of kTaps
};

}  // namespace kestrel
