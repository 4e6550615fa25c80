#pragma once
// The start-up's report of the machine, written to the log before the log window opens: the
// signal libraries and their versions, the largest cache, the processor threads, the processor
// features the signal code can use (read with cpuid), and the low-power line; then the credits
// for the program's icons.
#include <string>
#include <utility>
#include <vector>

namespace kestrel {

using ReportLine = std::pair<std::string, std::string>;  // (source, text); both empty: blank

std::vector<ReportLine> SystemReportLines();
std::vector<ReportLine> IconCreditLines();

// Writes both reports to the program's log.
void LogSystemReport();

}  // namespace kestrel
