#pragma once
// The UI-thread benchmarks' clock and wait: the calling thread's processor time, and the event
// loop run as the program runs it, so that waiting does not wake the thread being measured.
#include <time.h>

#include <QEventLoop>
#include <QTimer>

namespace kestrel::bench {

// The calling thread's processor time in milliseconds.
inline double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The event loop as the program runs it, sleeping while nothing happens.
inline void RunEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace kestrel::bench
