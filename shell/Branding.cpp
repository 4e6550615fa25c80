/*
 * Reads a folder's branding file into two addresses and a splash path, and chooses the web address
 * to open. Loading is all or nothing: values gather in locals and reach the members only after the
 * file, the splash name and the picture pass their checks, so a refused file leaves the members
 * empty. Addresses are not checked on loading; ChooseWebAddress does that and falls back to the
 * built-in one.
 */
#include "shell/Branding.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "core/Logfile.h"
#include "core/StringHelper.h"

namespace kestrel {
namespace {

constexpr std::size_t kMaxUrlLength = 2048;
constexpr std::string_view kLogSource = "Branding";

// The result is a view into the caller's text and must not outlive it. Dropping '\r' lets files
// with CRLF line ends read the same.
std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A bare file name of the folder: no separators, not "." or "..".
bool IsPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string_view::npos &&
           std::none_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

CBrandingLibrary::CBrandingLibrary(std::string_view programFolder,
                                   const PictureCheck& pictureDecodes) {
    Load(programFolder, pictureDecodes);
}

void CBrandingLibrary::Load(std::string_view folder, const PictureCheck& pictureDecodes) {
    namespace fs = std::filesystem;
    const fs::path base(folder);
    const fs::path file = base / kFileName;
    std::error_code error;
    // Having no branding file is the normal case, so this return logs nothing.
    if (!fs::is_regular_file(file, error)) {
        return;
    }
    const std::uintmax_t size = fs::file_size(file, error);
    if (error || size > kMaxFileBytes) {
        GetLogfile().Write(kLogSource, "\"%s\" refused: larger than %ju bytes",
                           file.string().c_str(), kMaxFileBytes);
        return;
    }
    std::ifstream in(file, std::ios::binary);
    std::string home;
    std::string support;
    std::string splash;
    std::string line;
    while (std::getline(in, line)) {
        const std::string_view text = Trim(line);
        // Only the first '=' splits the line: "Splash=a=b.png" gives the value "a=b.png".
        const std::size_t equals = text.find('=');
        // Section headers are skipped, so a key counts under whichever section it stands. A ';'
        // after a value is no comment and stays part of it.
        if (text.empty() || text.front() == ';' || text.front() == '#' || text.front() == '[' ||
            equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = Trim(text.substr(0, equals));
        // Copied, because the views point into line, which the next getline overwrites.
        const std::string value(Trim(text.substr(equals + 1)));
        // When a key is repeated the last one wins, even if its value is empty.
        if (EqualsNoCase(key, "HomeUrl")) {
            home = value;
        } else if (EqualsNoCase(key, "SupportUrl")) {
            support = value;
        } else if (EqualsNoCase(key, "Splash")) {
            splash = value;
        }
    }
    // A missing or empty Splash fails here too, so a file that gives only addresses is refused as
    // a whole.
    if (!IsPlainFileName(splash)) {
        GetLogfile().Write(kLogSource, "\"%s\" refused: Splash names no file of its folder",
                           file.string().c_str());
        return;
    }
    const fs::path picture = base / splash;
    const std::uintmax_t pictureSize = fs::file_size(picture, error);
    // The order matters: the decoder runs only once the picture's size is known and within the
    // limit.
    if (error || pictureSize > kMaxPictureBytes || !pictureDecodes(picture.string())) {
        GetLogfile().Write(kLogSource, "\"%s\" refused: its splash picture does not load",
                           file.string().c_str());
        return;
    }
    // From here on IsChosen() is true, since the path ends in a splash name that was checked to be
    // non-empty.
    m_strUrlHome = std::move(home);
    m_strUrlSupport = std::move(support);
    m_strSplashPath = picture.string();
}

bool IsUsableWebAddress(std::string_view url) {
    if (url.size() > kMaxUrlLength || std::any_of(url.begin(), url.end(), [](char c) {
            // Without the cast, bytes from 0x80 up would be negative where char is signed and
            // would be refused as control characters.
            const auto byte = static_cast<unsigned char>(c);
            return byte <= 0x20 || byte == 0x7F;
        })) {
        return false;
    }
    std::string_view rest;
    if (StartsWithNoCase(url, "https://")) {
        rest = url.substr(8);
    } else if (StartsWithNoCase(url, "http://")) {
        rest = url.substr(7);
    } else {
        return false;
    }
    // The authority runs to the first "/", "?" or "#"; the host is what follows any "user@"
    // and precedes any ":port".
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // The last '@' counts, so "a@b@host" leaves "host".
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    // A bracketed IPv6 host holds colons itself, so it must not be cut at the first ':' as below.
    // "[::1]:80" has its bracket at 4 and passes; "[]" has it at 1 and is refused.
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        return close != std::string_view::npos && close > 1;
    }
    // ":80" leaves an empty host and is refused.
    host = host.substr(0, host.find(':'));
    return !host.empty();
}

std::string_view BuiltInHomeUrl() {
    return KESTREL_HOME_URL;
}

std::string_view BuiltInSupportUrl() {
    return KESTREL_SUPPORT_URL;
}

std::string ChooseWebAddress(std::string_view branded, std::string_view builtIn,
                             std::string_view what) {
    // No branded address is the ordinary case and is not logged.
    if (branded.empty()) {
        return std::string(builtIn);
    }
    if (IsUsableWebAddress(branded)) {
        return std::string(branded);
    }
    // Shown in the log as one line of at most 200 characters.
    std::string shown(branded.substr(0, 200));
    std::replace_if(
        shown.begin(), shown.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, '?');
    // The views need not end in a null character, so "%.*s" is given their lengths.
    GetLogfile().Write(kLogSource, "The %.*s address \"%s\" is not a web address; using \"%.*s\"",
                       static_cast<int>(what.size()), what.data(), shown.c_str(),
                       static_cast<int>(builtIn.size()), builtIn.data());
    return std::string(builtIn);
}

}  // namespace kestrel
