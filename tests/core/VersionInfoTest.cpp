/*
 * Checks build numbers computed from a compile date, and the version texts made from a program's
 * information block. The date function is tested on fixed dates first; the program's own build
 * number, which changes with the day of compilation, is then compared with that function's result
 * rather than with a constant.
 */
#include "core/VersionInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "core/Format.h"

namespace kestrel {
namespace {

TEST(VersionInfo, BuildNumbersAreDaysSinceTheFirstBuild) {
    // Day 0 is 28 July 2009, so 1 August is 4. Single-digit days are padded with a blank, as
    // __DATE__ writes them, and 0 marks text that is no valid date.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"Feb  2 2012", 919},
        {"Aug  1 2009", 4},
        {"Aug  2 2009", 5},
        {"Jan  1 2010", 157},
        {"Feb 29 2012", 946},
        {"Mar  1 2012", 947},
        {"Dec 17 2026", 6351},
        // Not a date the compiler could write.
        {"Feb 29 2011", 0},
        {"Foo  1 2012", 0},
        {"feb  2 2012", 0},
        {"", 0},
        {"Feb 2", 0},
        {"Feb  2 2012 x", 0},
        {"Feb  0 2012", 0},
        {"Feb -2 2012", 0},
        {"Feb 2x 2012", 0},
    };
    // Calendar arithmetic alone: the time zone and its daylight saving play no part.
    const char* savedZone = std::getenv("TZ");
    // Copied, because setenv may invalidate the pointer that getenv returned.
    const std::string saved = savedZone != nullptr ? savedZone : "";
    // One zone without offset, one ahead of UTC with daylight saving, one behind: POSIX writes
    // offsets with the sign reversed.
    for (const char* zone : {"UTC0", "NZST-12NZDT,M9.5.0,M4.1.0/3", "HST10"}) {
        setenv("TZ", zone, 1);
        tzset();
        for (const auto& [date, build] : cases) {
            EXPECT_EQ(BuildNumberFromDate(date), build) << date << " in " << zone;
        }
    }
    // An unset TZ differs from an empty one, so it is removed again rather than set to "".
    if (savedZone != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();

    EXPECT_EQ(GetBuildNumberOfBuild(), BuildNumberFromDate(CompileDateText()));
    EXPECT_GT(GetBuildNumberOfBuild(), 919U);
}

TEST(VersionInfo, TheProgramsOwnBlockAndTexts) {
    const CVersionInfo info;
    const std::uint32_t build = GetBuildNumberOfBuild();
    EXPECT_EQ(info.GetProductName(), "Kestrel");
    EXPECT_EQ(info.Query("ProductVersion"), "1.5");
    EXPECT_EQ(info.Query("SpecialBuild"), "Beta");
    EXPECT_EQ(info.Query("CompanyName"), "Vantreco Ltd.");
    EXPECT_FALSE(info.Query("LegalCopyright").empty());
    EXPECT_EQ(info.Query("NoSuchValue"), "");
    EXPECT_EQ(info.GetBuildNumber(), build);
    EXPECT_EQ(info.GetTitle(), StrFormat("Kestrel version 1.5 build %u (Beta)", build));
    EXPECT_EQ(info.GetVersionText(), StrFormat("Version 1.5 build %u", build));
    // Opening the program by its own path must give the same block as the default constructor.
    EXPECT_EQ(info.GetPath(), CVersionInfo(info.GetPath()).GetPath());
    EXPECT_EQ(CVersionInfo(info.GetPath()).GetTitle(), info.GetTitle());

    EXPECT_EQ(VersionTitle("Kestrel", "1.5", 919, "Beta"), "Kestrel version 1.5 build 919 (Beta)");
    // Without a special build the brackets go too.
    EXPECT_EQ(VersionTitle("Kestrel", "1.5", 919, ""), "Kestrel version 1.5 build 919");
}

TEST(VersionInfo, OtherFilesHaveNoBlockButStillABuildNumber) {
    const CVersionInfo other("/bin/sh");
    EXPECT_EQ(other.GetPath(), "/bin/sh");
    EXPECT_EQ(other.GetProductName(), "");
    EXPECT_EQ(other.Query("CompanyName"), "");
    EXPECT_EQ(other.GetTitle(), "");
    EXPECT_EQ(other.GetVersionText(), "");
    // A file without a block falls back to this program's build number.
    EXPECT_EQ(other.GetBuildNumber(), GetBuildNumberOfBuild());
}

}  // namespace
}  // namespace kestrel
