/*
 * Turns priority numbers into Linux nice values and applies them to the calling thread.
 * SetCurrentThreadPriority collects the process's nice value and the lowest one permitted, and
 * NiceForPriority picks the target from these without any system call. The process's value is
 * cached at first use, so threads lowered later do not shift the base.
 */
#include "core/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kestrel {
namespace {

int ProcessNice() {
    // Read once, before any thread changes its own value.
    static const int nice = [] {
        // -1 is also a valid nice value, so only errno tells it from a failure.
        errno = 0;
        const int value = getpriority(PRIO_PROCESS, 0);
        return errno == 0 ? value : 0;
    }();
    return nice;
}

int LowestAllowedNice() {
    if (geteuid() == 0) {
        return -20;
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return ProcessNice();
    }
    // RLIMIT_NICE holds 20 - nice.
    const int fromLimit = 20 - static_cast<int>(limit.rlim_cur);
    // A limit of 30 permits nice -10. A limit of 0 gives 20, and the outer min then falls back to
    // the process's own value.
    return std::min(ProcessNice(), std::max(-20, fromLimit));
}

}  // namespace

const char* PriorityName(int priority) {
    switch (priority) {
        case -15:
            return "Idle";
        case -2:
            return "Lowest";
        case -1:
            return "Below normal";
        case 0:
            return "Normal";
        case 1:
            return "Above normal";
        case 2:
            return "Highest";
        case 15:
            return "Low real time";
        default:
            return "Other";
    }
}

int NiceForPriority(int priority, int processNice, int lowestAllowedNice) {
    int nice = processNice;
    switch (priority) {
        case -15:
            nice = processNice + 19;
            break;
        case -2:
            nice = processNice + 10;
            break;
        case -1:
            nice = processNice + 5;
            break;
        case 1:
        case 2:
        case 15:
            // The raised priorities share one target. Without permission to go lower it equals the
            // process's own value, the same as normal.
            nice = lowestAllowedNice;
            break;
        default:
            break;
    }
    // With a process nice value of 5, priority -15 gives 24, which is cut to 19.
    return std::clamp(nice, -20, 19);
}

int SetCurrentThreadPriority(int priority) {
    const int nice = NiceForPriority(priority, ProcessNice(), LowestAllowedNice());
    // On Linux, setpriority given a thread id changes that thread alone.
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    if (setpriority(PRIO_PROCESS, tid, nice) != 0) {
        return errno;
    }
    return 0;
}

}  // namespace kestrel
