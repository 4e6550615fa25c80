#pragma once
// FFTW's planner is not thread-safe: every plan in the program is created (and destroyed) while
// holding this one mutex. Executing a finished plan on a caller's own arrays needs no lock.
#include <mutex>

namespace kestrel {

std::mutex& FftwPlannerMutex();

}  // namespace kestrel
