#pragma once
// A fatal signal (a crash or an abort) leaves a report in the per-user folder: the product name,
// its version, the signal and a backtrace of the thread that failed. No memory is dumped. The
// process then ends with the signal's own default action.
#include <string>

namespace kestrel {

// Installs the handler; reports go to "<folder>/Kestrel-crash-<pid>.txt". Call once, early.
void InstallCrashReporter(const std::string& folder, const std::string& productName,
                          const std::string& versionText);

}  // namespace kestrel
