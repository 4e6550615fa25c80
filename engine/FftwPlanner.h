#pragma once
// FFTW's planner is not thread-safe: every plan is created (and destroyed) while holding the
// planner mutex of its precision. The single-precision (fftwf_*) and double-precision (fftw_*)
// libraries keep planners of their own, so each has its own mutex and neither waits on the
// other. Executing a finished plan on a caller's own arrays needs no lock.
#include <mutex>

namespace kestrel {

std::mutex& FftwSinglePlannerMutex();
std::mutex& FftwDoublePlannerMutex();

}  // namespace kestrel
