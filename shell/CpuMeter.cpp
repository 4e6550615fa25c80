#include "shell/CpuMeter.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace kestrel {
namespace {

std::uint64_t ClockNs(clockid_t clock) {
    timespec now{};
    if (clock_gettime(clock, &now) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000U +
           static_cast<std::uint64_t>(now.tv_nsec);
}

}  // namespace

CCpuMeter::CCpuMeter(int processors, std::uint64_t startMs)
    : m_nProcessors(processors), m_prevWallMs(startMs) {
    m_mean.Add(0.0);  // the window starts full of zeros, which damps the first sample
}

CpuReading CCpuMeter::Sample(std::uint64_t processNs, std::uint64_t nowMs) {
    if (m_nProcessors <= 0) {
        return {};
    }
    const std::uint64_t processMs = processNs / 1000000U;
    // A clock that went back (or stood still) counts as one millisecond; so does process time.
    const std::uint64_t elapsed = nowMs > m_prevWallMs ? nowMs - m_prevWallMs : 1;
    const std::uint64_t busy = processMs > m_prevProcessMs ? processMs - m_prevProcessMs : 0;
    m_prevProcessMs = std::max(processMs, m_prevProcessMs);
    m_prevWallMs = std::max(nowMs, m_prevWallMs);

    const std::uint64_t sample = busy * 1000U / elapsed / static_cast<std::uint64_t>(m_nProcessors);
    const double mean = m_mean.Add(static_cast<double>(sample));
    CpuReading reading;
    // The mean is never negative: rounding half away from zero is rounding half up here.
    reading.percent = static_cast<int>(std::min(100L, std::lround(mean * 0.1)));
    reading.barPosition = static_cast<int>(std::min(mean, static_cast<double>(kBarMaximum)));
    return reading;
}

std::uint64_t ProcessCpuTimeNs() {
    return ClockNs(CLOCK_PROCESS_CPUTIME_ID);
}

std::uint64_t MonotonicMs() {
    return ClockNs(CLOCK_MONOTONIC) / 1000000U;
}

int ProcessorCount() {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 0;
}

}  // namespace kestrel
