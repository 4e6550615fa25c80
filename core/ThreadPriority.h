#pragma once
// Thread priorities in the program's own numbers, mapped to Linux nice values relative to the
// process's own. An unprivileged process cannot raise a thread again once lowered, so each
// thread is set once, to its target.
#include <string>

namespace kestrel {

// The program's name for a priority: -15 "Idle" ... 15 "Low real time", else "Other".
const char* PriorityName(int priority);

// The nice value a priority maps to, given the process's nice value and the lowest nice value the
// process may set (-20 when privileged).
int NiceForPriority(int priority, int processNice, int lowestAllowedNice);

// Sets the calling thread's priority. Returns 0, or the errno of the failure.
int SetCurrentThreadPriority(int priority);

}  // namespace kestrel
