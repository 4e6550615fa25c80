/*
 * Writes a short text report when one of the listed fatal signals arrives, then lets the process
 * end by that same signal. InstallCrashReporter does the formatting and size checks ahead of time
 * and leaves the path and header in static buffers, which OnFatalSignal reads. The buffers must
 * therefore be filled before the handler is registered.
 */
#include "shell/CrashReporter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "core/Format.h"

namespace kestrel {
namespace {

// Everything the handler needs is prepared here, since a handler may not allocate.
char g_reportPath[4096];
char g_reportHeader[1024];
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
alignas(16) char g_altStack[64 * 1024];  // lets a stack overflow still be reported

void WriteAll(int fd, const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, text, length);
        if (n <= 0) {
            return;
        }
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

// SA_RESETHAND has already restored the default action on entry, so a repeat of the same signal
// does not come back here. The raise at the end stays pending while the signal is blocked and
// takes effect on return; it runs even if the report could not be opened.
void OnFatalSignal(int signal) {
    const int fd = open(g_reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        WriteAll(fd, g_reportHeader, std::strlen(g_reportHeader));
        const char* name = sigabbrev_np(signal);
        WriteAll(fd, "Signal: SIG", 11);
        WriteAll(fd, name != nullptr ? name : "?", name != nullptr ? std::strlen(name) : 1);
        WriteAll(fd, "\nBacktrace:\n", 12);
        void* frames[64];
        backtrace_symbols_fd(frames, backtrace(frames, 64), fd);
        close(fd);
    }
    (void)std::signal(signal, SIG_DFL);
    (void)raise(signal);
}

}  // namespace

void InstallCrashReporter(const std::string& folder, const std::string& productName,
                          const std::string& versionText) {
    const std::string path = StrFormat("%s/Kestrel-crash-%d.txt", folder.c_str(), getpid());
    const std::string header = StrFormat("%s %s\n", productName.c_str(), versionText.c_str());
    // The comparisons use >= to keep room for the terminating zero: a 4095-byte path fits, a
    // 4096-byte one does not. On failure no handler is installed.
    if (folder.empty() || path.size() >= sizeof g_reportPath ||
        header.size() >= sizeof g_reportHeader) {
        return;
    }
    std::memcpy(g_reportPath, path.c_str(), path.size() + 1);
    std::memcpy(g_reportHeader, header.c_str(), header.size() + 1);
    // backtrace() loads its unwinder on first use; do that now, not inside the handler.
    void* warm[1];
    backtrace(warm, 1);

    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : kFatalSignals) {
        sigaction(signal, &action, nullptr);
    }
}

}  // namespace kestrel
