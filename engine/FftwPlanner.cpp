/*
 * Each mutex is a function-local static, constructed thread-safely on first use.
 */
#include "engine/FftwPlanner.h"

namespace kestrel {

std::mutex& FftwSinglePlannerMutex() {
    static std::mutex mutex;
    return mutex;
}

std::mutex& FftwDoublePlannerMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace kestrel
