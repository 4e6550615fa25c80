/*
 * Checks that rows of cells become an aligned plain-text table, that UTF-8 length counts
 * characters, and that text goes into a newly created file. One loop formats the table cases and
 * compares them with the exact expected text. The file tests work in a temporary directory and
 * judge the outcome from the file system itself.
 */
#include "shell/TextExport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using Table = std::vector<std::vector<std::string>>;

// Row 0 is the header and counts towards lines.size(). The callback hands out views into lines
// without a bounds check, so a row needs a cell for each column asked for.
std::string Format(const std::vector<TextAlign>& aligns, const Table& lines) {
    return FormatTableAsText(aligns, lines.size(), [&lines](std::size_t line, std::size_t c) {
        return std::string_view(lines[line][c]);
    });
}

TEST(TextExport, ColumnsAlignRuleAndTrim) {
    struct Case {
        const char* what;
        std::vector<TextAlign> aligns;
        Table lines;
        std::string expected;
    };
    using A = TextAlign;
    // A column is as wide as its longest text, and two spaces separate columns: the first case
    // gives 8 + 2 + 7 + 2 + 11 = 30, the length of its rule. Centring puts the larger part of an
    // odd remainder on the left, so "ab" in a width of 5 gets two spaces before it and one after.
    const Case cases[] = {
        {"left columns, texts longer than their headers, no trailing spaces",
         {A::kLeft, A::kLeft, A::kLeft},
         {{"Time", "Command", "Description"}, {"10:00:01", "Start", "x"}, {"", "A", "long text"}},
         "Time      Command  Description\r\n"
         "------------------------------\r\n"
         "10:00:01  Start    x\r\n"
         "          A        long text\r\n"},
        {"right alignment pads on the left",
         {A::kRight, A::kLeft},
         {{"N", "Name"}, {"7", "a"}, {"1234", "b"}},
         "   N  Name\r\n"
         "----------\r\n"
         "   7  a\r\n"
         "1234  b\r\n"},
        {"an odd centring drops the last space on the right",
         {A::kCentre, A::kLeft},
         {{"ab", "x"}, {"abcde", "y"}, {"abcd", "z"}},
         "  ab   x\r\n"
         "--------\r\n"
         "abcde  y\r\n"
         " abcd  z\r\n"},
        {"a blank row is an empty line, the rule follows the trimmed header",
         {A::kLeft, A::kLeft},
         {{"Time", "Src"}, {"", ""}, {"12:00:00", ""}},
         "Time      Src\r\n"
         "-------------\r\n"
         "\r\n"
         "12:00:00\r\n"},
        {"widths count characters, not bytes",
         {A::kLeft, A::kRight},
         {{"Ort", "Wert"}, {"Zürich", "ä"}, {"Köln", "€€"}},
         "Ort     Wert\r\n"
         "------------\r\n"
         "Zürich     ä\r\n"
         "Köln      €€\r\n"},
        {"trailing white space inside a cell goes too",
         {A::kLeft},
         {{"Text"}, {"ends in a tab\t"}},
         "Text\r\n----\r\nends in a tab\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Format(c.aligns, c.lines), c.expected) << c.what;
    }
}

TEST(TextExport, Utf8LengthCountsCharacters) {
    EXPECT_EQ(Utf8Length(""), 0U);
    EXPECT_EQ(Utf8Length("abc"), 3U);
    // The ü takes two bytes and the € three, so these 8 characters are 11 bytes.
    EXPECT_EQ(Utf8Length("Zürich €"), 8U);
}

TEST(TextExport, WritesANewPrivateFile) {
    testing::CTempDir dir;
    std::string first;
    std::string second;
    std::string error;
    ASSERT_TRUE(
        WriteNewPrivateFile(dir.Path(), "KestrelLogfile-", ".txt", "a\r\nb\r\n", first, error))
        << error;
    ASSERT_TRUE(WriteNewPrivateFile(dir.Path(), "KestrelLogfile-", ".txt", "c", second, error));
    EXPECT_NE(first, second);  // never the same file twice
    const auto name = std::filesystem::path(first).filename().string();
    EXPECT_EQ(name.rfind("KestrelLogfile-", 0), 0U) << name;
    // The X's only stand for a length: 15 characters of prefix, 6 in between and 4 of extension
    // make 25.
    EXPECT_EQ(name.size(), std::string("KestrelLogfile-XXXXXX.txt").size()) << name;

    struct stat info {};
    ASSERT_EQ(stat(first.c_str(), &info), 0);
    // The mask drops the file-type bits that st_mode also holds.
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    std::ifstream in(first, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "a\r\nb\r\n");
}

// The folder "missing" is never created, so the error is the system's text for ENOENT. The path
// starts out empty and must still be empty after the failure.
TEST(TextExport, AFolderThatCannotTakeTheFileFailsWithItsReason) {
    testing::CTempDir dir;
    std::string path;
    std::string error;
    EXPECT_FALSE(
        WriteNewPrivateFile(dir.Path() / "missing", "KestrelLogfile-", ".txt", "x", path, error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_TRUE(path.empty());
}

}  // namespace
}  // namespace kestrel
