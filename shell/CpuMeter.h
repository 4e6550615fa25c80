#pragma once
// The status bar's CPU meter: the process's share of the whole machine, sampled every 250 ms
// and averaged over the last 20 samples (about five seconds), in tenths of a percent.
#include <cstdint>

#include "core/MovingAverage.h"

namespace kestrel {

struct CpuReading {
    int percent = 0;      // 0 .. 100, for the "CPU: %d%%" pane
    int barPosition = 0;  // the mean in tenths of a percent, at most 1000
};

class CCpuMeter {
  public:
    static constexpr int kWindow = 20;
    static constexpr int kBarMaximum = 1000;

    // processors: the machine's count (a meter with none reads 0 for ever); startMs: the
    // monotonic time the first sample is measured from. The previous process time starts at 0,
    // so the first sample counts all the time the process used before the meter existed.
    CCpuMeter(int processors, std::uint64_t startMs);

    // Takes the process's processor time (ns) and the monotonic wall time (ms) now.
    CpuReading Sample(std::uint64_t processNs, std::uint64_t nowMs);

  private:
    CMovingAverage m_mean{kWindow};
    int m_nProcessors;
    std::uint64_t m_prevProcessMs = 0;
    std::uint64_t m_prevWallMs;
};

// This process's processor time in ns, and a monotonic clock in ms (never stepped by the user).
std::uint64_t ProcessCpuTimeNs();
std::uint64_t MonotonicMs();
int ProcessorCount();

}  // namespace kestrel
