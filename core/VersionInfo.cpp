/*
 * Composes the program's title and version text from constants generated at build time and a build
 * number derived from the compile date. The constructor first settles whether the path means the
 * running program, then fetches its values through Query, which returns empty strings when there
 * is no version block. BuildNumberFromDate splits the date text into words, checks them and counts
 * days, with 0 as the answer for text it rejects.
 */
#include "core/VersionInfo.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>

#include "KestrelVersionBlock.h"
#include "core/FolderPaths.h"
#include "core/Format.h"

namespace kestrel {
namespace {

struct BlockValue {
    const char* name;
    const char* value;
};

constexpr std::array<BlockValue, 9> kBlock = {{
    {"CompanyName", versionblock::kCompanyName},
    {"FileDescription", versionblock::kFileDescription},
    {"FileVersion", versionblock::kFileVersion},
    {"InternalName", versionblock::kInternalName},
    {"LegalCopyright", versionblock::kLegalCopyright},
    {"OriginalFilename", versionblock::kOriginalFilename},
    {"ProductName", versionblock::kProductName},
    {"ProductVersion", versionblock::kProductVersion},
    {"SpecialBuild", versionblock::kSpecialBuild},
}};

// Paths are compared as text, so another spelling of the program's path, such as a relative one or
// a link, counts as a different file.
bool IsProgramItself(std::string_view path) {
    return path.empty() || path == GetFolderPaths().GetProgramFile();
}

}  // namespace

CVersionInfo::CVersionInfo(std::string_view path)
    : m_strPath(path.empty() ? GetFolderPaths().GetProgramFile() : std::string(path)),
      m_bHasBlock(IsProgramItself(path)),
      m_nBuildNumber(GetBuildNumberOfBuild()) {
    if (!m_bHasBlock) {
        return;
    }
    // Query depends on m_bHasBlock, which the initialiser list has already set.
    const std::string version = Query("ProductVersion");
    m_strTitle = VersionTitle(Query("ProductName"), version, m_nBuildNumber, Query("SpecialBuild"));
    m_strVersionText = StrFormat("Version %s build %u", version.c_str(), m_nBuildNumber);
}

std::string CVersionInfo::Query(std::string_view name) const {
    if (!m_bHasBlock) {
        return {};
    }
    for (const BlockValue& entry : kBlock) {
        if (name == entry.name) {
            return entry.value;
        }
    }
    return {};
}

std::string VersionTitle(std::string_view productName, std::string_view productVersion,
                         std::uint32_t buildNumber, std::string_view specialBuild) {
    // A string_view need not end in a null character, so each length is passed along with its
    // pointer.
    std::string title = StrFormat(
        "%.*s version %.*s build %u", static_cast<int>(productName.size()), productName.data(),
        static_cast<int>(productVersion.size()), productVersion.data(), buildNumber);
    if (!specialBuild.empty()) {
        title += " (";
        title += specialBuild;
        title += ")";
    }
    return title;
}

std::uint32_t BuildNumberFromDate(std::string_view compileDate) {
    using namespace std::chrono;
    static constexpr std::array<std::string_view, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static constexpr std::uint32_t kFirstBuild = 4;

    // Three words: month name, day, year.
    std::array<std::string_view, 3> words;
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < compileDate.size();) {
        // Skips runs of spaces, because the compiler pads a one-digit day: "Feb  2 2012" has two
        // spaces after the month.
        const std::size_t start = compileDate.find_first_not_of(' ', pos);
        if (start == std::string_view::npos) {
            break;
        }
        // For the last word find returns npos, which min turns into the end of the text.
        const std::size_t end = std::min(compileDate.find(' ', start), compileDate.size());
        // A fourth word means the text is not a plain date, and storing it would run past the
        // array.
        if (count == words.size()) {
            return 0;
        }
        words[count++] = compileDate.substr(start, end - start);
        pos = end;
    }
    const auto* monthIt = std::find(kMonths.begin(), kMonths.end(), words[0]);
    int dayOfMonth = 0;
    int yearNumber = 0;
    // The number must use up the whole word, so "2x" is refused although from_chars reads the 2.
    const auto readNumber = [](std::string_view word, int& number) {
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
        return error == std::errc() && end == word.data() + word.size();
    };
    // The parser accepts a minus sign, so days below 1 are refused here, before the cast to
    // unsigned.
    if (count != 3 || monthIt == kMonths.end() || !readNumber(words[1], dayOfMonth) ||
        !readNumber(words[2], yearNumber) || dayOfMonth < 1) {
        return 0;
    }
    const year_month_day date{year{yearNumber},
                              month{static_cast<unsigned>(monthIt - kMonths.begin() + 1)},
                              day{static_cast<unsigned>(dayOfMonth)}};
    // Catches days the month does not have, such as 29 February 2011.
    if (!date.ok()) {
        return 0;
    }
    // Both dates are day counts, so month lengths and leap years are already accounted for: 2
    // February 2012 lies 915 days after the first day, and adding 4 gives 919.
    const sys_days firstDay = year{2009} / August / 1;
    return static_cast<std::uint32_t>((sys_days(date) - firstDay).count()) + kFirstBuild;
}

std::uint32_t GetBuildNumberOfBuild() {
    return BuildNumberFromDate(CompileDateText());
}

// The date is fixed when this source file is compiled, so the build number changes only when this
// file is compiled again, not when others are.
const char* CompileDateText() {
    return __DATE__;
}

const char* CompileTimeText() {
    return __TIME__;
}

}  // namespace kestrel
