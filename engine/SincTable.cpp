/*
 * Fills the table of windowed-sinc values row by row on first use, one row per read offset; Entry
 * turns a flat index back into row and column.
 */
#include "engine/SincTable.h"

#include <cmath>
#include <numbers>

namespace kestrel {
namespace {

double ComputeEntry(int i) {
    // Here sin(pi t) / (pi t) would be 0 / 0; its limit is 1, and so is the window's peak.
    if (i == CSincTable::kCentre) {
        return 1.0;
    }
    constexpr double kPi = std::numbers::pi;
    constexpr double kSpan = CSincTable::kEntries - 1;
    const double t = static_cast<double>(i - CSincTable::kCentre) / CSincTable::kPhases;
    const double window = 0.35875 - 0.48829 * std::cos(2.0 * kPi * i / kSpan) +
                          0.14128 * std::cos(4.0 * kPi * i / kSpan) -
                          0.01168 * std::cos(6.0 * kPi * i / kSpan);
    return window * std::sin(kPi * t) / (kPi * t);
}

}  // namespace

const CSincTable& CSincTable::Get() {
    static const CSincTable table;
    return table;
}

CSincTable::CSincTable() : m_taps(static_cast<std::size_t>(kPhases + 1) * kTaps) {
    // Offset kPhases is included: its first tap is entry 0, which no other row holds.
    for (int offset = 0; offset <= kPhases; ++offset) {
        for (int k = 1; k <= kTaps; ++k) {
            m_taps[static_cast<std::size_t>(offset) * kTaps + k - 1] =
                ComputeEntry(k * kPhases - offset);
        }
    }
}

double CSincTable::Entry(int i) const {
    if (i <= 0) {
        return Taps(kPhases)[0];  // k = 1, offset 10000
    }
    // i / kPhases rounded up: entry 140001 gives k = 15 and offset 9999. Entry 0 would give k = 0
    // and index -1, hence the case above.
    const int k = (i + kPhases - 1) / kPhases;
    return Taps(k * kPhases - i)[k - 1];
}

}  // namespace kestrel
