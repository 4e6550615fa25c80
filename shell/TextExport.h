#pragma once
// The log window's "View as Text": a table of texts written as aligned plain text, and the new
// private file it goes into.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

enum class TextAlign { kLeft, kRight, kCentre };

// Line 0 holds the headers, lines 1 .. lineCount - 1 the rows; cell(line, column) gives each
// text (UTF-8). Every column is padded with spaces to its widest cell, counted in characters:
// right-aligned on the left, centred one space each side at a time and then cut to the width,
// anything else on the right. Cells are joined by two spaces, trailing white space is removed,
// and a rule of '-' as long as the header line follows it. Every line ends in CR LF.
std::string FormatTableAsText(
    const std::vector<TextAlign>& columns, std::size_t lineCount,
    const std::function<std::string_view(std::size_t line, std::size_t column)>& cell);

// The number of characters of a UTF-8 text (bytes that do not continue a character).
std::size_t Utf8Length(std::string_view text);

// Writes the content into a new file "<prefix>XXXXXX<suffix>" in the folder: created
// exclusively (an existing name or a link there is never opened), readable by the user alone.
// On success path names the file; on failure nothing is left behind and error says why.
bool WriteNewPrivateFile(const std::string& folder, std::string_view prefix,
                         std::string_view suffix, std::string_view content, std::string& path,
                         std::string& error);

}  // namespace kestrel
