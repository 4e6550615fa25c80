#include "engine/FftwPlanner.h"

namespace kestrel {

std::mutex& FftwPlannerMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace kestrel
