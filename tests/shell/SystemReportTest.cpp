/*
 * Checks the system report line by line, from the signal libraries to the closing empty line.
 * Where a text depends on the machine, only its fixed part is compared.
 */
#include "shell/SystemReport.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(SystemReport, NamesTheSignalLibrariesThenCacheThreadsFeaturesAndLowPower) {
    const std::vector<ReportLine> lines = SystemReportLines();
    // Seventeen lines in all. This has to be an ASSERT, because the checks below use fixed indexes
    // up to 16.
    ASSERT_EQ(lines.size(), 1U + 2U + 12U + 1U + 1U);
    EXPECT_EQ(lines[0].first, "Signal libraries");
    EXPECT_NE(lines[0].second.find("fftw-3"), std::string::npos) << lines[0].second;
    EXPECT_NE(lines[0].second.find("VOLK version "), std::string::npos) << lines[0].second;
    // rfind with position 0 can match only at the very start, so a result of 0 means that the text
    // begins with this prefix.
    EXPECT_EQ(lines[1].second.rfind("Cache     = ", 0), 0U) << lines[1].second;
    EXPECT_EQ(lines[2].second.rfind("Threads   = ", 0), 0U) << lines[2].second;
    for (std::size_t i = 3; i < 15; ++i) {
        EXPECT_EQ(lines[i].first, "");  // continues the heading
        const std::string& text = lines[i].second;
        EXPECT_TRUE(text.rfind("Feature   = [*] ", 0) == 0 ||
                    text.rfind("Feature   = [ ] ", 0) == 0)
            << text;
    }
    // Every x86-64 processor has SSE2; the line says so.
    EXPECT_EQ(lines[5].second, "Feature   = [*] Streaming SIMD Extensions 2");
    EXPECT_EQ(lines[15].second, "Low power = No");
    EXPECT_EQ(lines[16], ReportLine("", ""));
    for (const auto& [source, text] : lines) {
        EXPECT_EQ(text.find("CPU type"), std::string::npos);
        EXPECT_EQ(text.find("Working set"), std::string::npos);
    }
}

}  // namespace
}  // namespace kestrel
