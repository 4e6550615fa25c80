#pragma once
// The program's version block (generated at build time) and the texts made from it: the title
// "Kestrel version 1.5 build 919 (Beta)" and the version text "Version 1.5 build 919". The build
// number counts the days from 1 August 2009 to the compile date, plus 4.
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

class CVersionInfo {
  public:
    // The version block of the file at path; an empty path means the program itself. On Linux
    // only the program has a version block: any other file gives empty values, an empty title
    // and version text, and still the build number.
    explicit CVersionInfo(std::string_view path = {});

    // A string value of the block ("ProductName", "CompanyName", ...); empty when there is no
    // block or no such value.
    std::string Query(std::string_view name) const;
    std::string GetProductName() const { return Query("ProductName"); }

    std::uint32_t GetBuildNumber() const { return m_nBuildNumber; }
    const std::string& GetTitle() const { return m_strTitle; }
    const std::string& GetVersionText() const { return m_strVersionText; }
    const std::string& GetPath() const { return m_strPath; }

  private:
    std::string m_strPath;
    bool m_bHasBlock = false;
    std::uint32_t m_nBuildNumber = 0;
    std::string m_strTitle;
    std::string m_strVersionText;
};

// The build number for a compile date in the compiler's form ("Feb  2 2012" gives 919, "Aug  1
// 2009" gives 4), by calendar arithmetic alone. A text that is not such a date gives 0.
std::uint32_t BuildNumberFromDate(std::string_view compileDate);

// "%s version %s build %u" followed by " (special)" only when there is a special build.
std::string VersionTitle(std::string_view productName, std::string_view productVersion,
                         std::uint32_t buildNumber, std::string_view specialBuild);

// The program's build number, from its own compile date.
std::uint32_t GetBuildNumberOfBuild();

// When the program was compiled, as the compiler writes it: "Feb  2 2012" and "11:48:07".
const char* CompileDateText();
const char* CompileTimeText();

}  // namespace kestrel
