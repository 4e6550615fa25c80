/*
 * Lays out a table of UTF-8 cells as aligned plain text, and saves a text in a newly created file.
 * Formatting takes two passes, one to find each column's widest cell and one to pad and join the
 * cells. Widths count characters, not bytes, so accented letters do not shift the columns. The two
 * jobs share no state.
 */
#include "shell/TextExport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kestrel {
namespace {

// In UTF-8 the bytes after a character's first have the form 10xxxxxx, so the top two bits decide.
bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The byte length of the first `count` characters.
std::size_t PrefixBytes(std::string_view text, std::size_t count) {
    std::size_t bytes = 0;
    for (std::size_t chars = 0; bytes < text.size(); ++bytes) {
        // Stops at the first byte of the character after the last one kept, so no character is
        // split. A text with fewer characters than count gives its whole size.
        if (!IsContinuation(text[bytes]) && chars++ == count) {
            break;
        }
    }
    return bytes;
}

void AppendPadded(std::string& line, std::string_view text, std::size_t width, TextAlign align) {
    const std::size_t length = Utf8Length(text);
    const std::size_t missing = width > length ? width - length : 0;
    switch (align) {
        case TextAlign::kRight:
            line.append(missing, ' ');
            line.append(text);
            break;
        case TextAlign::kCentre: {
            // One space each side at a time overshoots by one for an odd difference; the cut
            // then drops the last space on the right.
            const std::size_t side = (missing + 1) / 2;
            // For "abc" in width 6, missing is 3 and side 2, which makes 7 characters; the cut to
            // 6 leaves two spaces on the left and one on the right.
            std::string padded(side, ' ');
            padded.append(text);
            padded.append(side, ' ');
            padded.resize(PrefixBytes(padded, std::max(width, length)));
            line.append(padded);
            break;
        }
        case TextAlign::kLeft:
            line.append(text);
            line.append(missing, ' ');
            break;
    }
}

void TrimRight(std::string& line) {
    const auto end = line.find_last_not_of(" \t\r\n\v\f");
    line.resize(end == std::string::npos ? 0 : end + 1);
}

}  // namespace

std::size_t Utf8Length(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char byte) { return !IsContinuation(byte); }));
}

std::string FormatTableAsText(
    const std::vector<TextAlign>& columns, std::size_t lineCount,
    const std::function<std::string_view(std::size_t line, std::size_t column)>& cell) {
    // The cell function is called twice for each cell and must give the same text both times, or
    // the padding no longer fits. Each text is used up before the next call.
    std::vector<std::size_t> widths(columns.size(), 0);
    for (std::size_t line = 0; line < lineCount; ++line) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            widths[c] = std::max(widths[c], Utf8Length(cell(line, c)));
        }
    }
    std::string out;
    std::string line;
    for (std::size_t i = 0; i < lineCount; ++i) {
        line.clear();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c != 0) {
                line.append("  ");
            }
            AppendPadded(line, cell(i, c), widths[c], columns[c]);
        }
        // Trimming comes before the rule is measured, so padding after the last header does not
        // lengthen the rule.
        TrimRight(line);
        out.append(line).append("\r\n");
        if (i == 0) {
            out.append(Utf8Length(line), '-').append("\r\n");
        }
    }
    return out;
}

bool WriteNewPrivateFile(const std::string& folder, std::string_view prefix,
                         std::string_view suffix, std::string_view content, std::string& path,
                         std::string& error) {
    // mkstemps replaces the six X in place, so name then holds the real path; it finds them by the
    // suffix length.
    std::string name = folder + "/" + std::string(prefix) + "XXXXXX" + std::string(suffix);
    // mkstemps creates with O_CREAT | O_EXCL and mode 0600: a link in the way is refused.
    const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::size_t written = 0;
    while (written < content.size()) {
        // A write may take only part of the content, so the next one starts after the bytes
        // already taken.
        const ssize_t n = write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // The message is fetched before close and unlink, which may change errno. A write of 0
            // bytes sets no errno, so EIO is reported instead.
            error = std::strerror(n < 0 ? errno : EIO);
            close(fd);
            unlink(name.c_str());
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    // Closing can still report a failed write, so path is set only after it succeeds.
    if (close(fd) != 0) {
        error = std::strerror(errno);
        unlink(name.c_str());
        return false;
    }
    path = std::move(name);
    return true;
}

}  // namespace kestrel
