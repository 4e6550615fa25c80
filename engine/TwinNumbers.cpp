/*
 * Gives soundcards that share a name their numbers and keeps these in a text file. Number does the
 * work under the lock: the first call loads the file into a map from name to key to number, Assign
 * matches the cards present against that name's entries, and an entry added there makes Save
 * rewrite the file. Load and Write mirror each other through ParseLine and the escaping helpers,
 * so a change to the line format must touch both. A failed load or write does not stop the
 * numbering, which runs on the map.
 */
#include "engine/TwinNumbers.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numeric>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "core/FileWriter.h"
#include "core/Format.h"
#include "core/Logfile.h"

namespace kestrel {
namespace {

constexpr const char* kLogSource = "Soundcards";
constexpr const char* kSettingsFolder = "Vantreco-Kestrel";
constexpr const char* kHeader =
    "# Kestrel's numbers for soundcards that share a name, kept so that each card keeps its "
    "number: one card a line, the name, its number and the card's key (bus path or server name), "
    "separated by tabs.\n";

// Control characters, tabs, '%' and '#' (which would make a line a comment) as %XX.
std::string Escape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Through unsigned char, bytes from 0x80 up (UTF-8) stay above 0x20 and pass unchanged; a
        // signed char would be negative and get escaped. "A#1" becomes "A%231".
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '%' || c == '#') {
            out += StrFormat("%%%02X", static_cast<unsigned>(byte));
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two digits must follow the '%': "%2" has i + 3 = 3 > 2 and is refused.
        if (i + 3 > text.size()) {
            return std::nullopt;
        }
        unsigned value = 0;
        const char* digits = text.data() + i + 1;
        const auto [end, error] = std::from_chars(digits, digits + 2, value, 16);
        // The end is compared too, since "%2G" parses as 2 without an error but stops one
        // character short.
        if (error != std::errc() || end != digits + 2) {
            return std::nullopt;
        }
        out += static_cast<char>(value);
        i += 2;
    }
    return out;
}

struct Twin {
    std::string name;
    int number = 0;
    std::string key;
};

// A line of the file: name, number and key; nothing when it is not one.
std::optional<Twin> ParseLine(std::string_view line) {
    const std::size_t first = line.find('\t');
    const std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
    // Exactly two tabs are required. Escape writes tabs inside a name or key as %09, so a raw tab
    // is a separator.
    if (second == std::string_view::npos || line.find('\t', second + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    Twin twin;
    const std::string_view number = line.substr(first + 1, second - first - 1);
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), twin.number);
    std::optional<std::string> name = Unescape(line.substr(0, first));
    std::optional<std::string> key = Unescape(line.substr(second + 1));
    // An overflowing number sets error, and "2x" stops before the end; both refuse the line. An
    // empty name is accepted, an empty key is not.
    if (error != std::errc() || end != number.data() + number.size() || twin.number < 1 || !name ||
        !key || key->empty()) {
        return std::nullopt;
    }
    twin.name = std::move(*name);
    twin.key = std::move(*key);
    return twin;
}

// Numbers of absent cards count as taken too: with 1 and 3 kept the result is 2, with nothing kept
// it is 1.
int LowestFree(const CTwinNumbers::Kept& kept) {
    std::set<int> taken;
    for (const auto& [key, number] : kept) {
        taken.insert(number);
    }
    int number = 1;
    while (taken.count(number) != 0) {
        ++number;
    }
    return number;
}

// Creates the folder and those above it that are missing, private to the user.
bool CreateFolders(const std::string& folder, std::string& error) {
    // The search starts at 1 to pass over the root slash. "/a/b" makes "/a", then "/a/b": the last
    // round finds no slash, and substr with npos yields the whole path.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = StrFormat("cannot create %s: %s", part.c_str(), std::strerror(errno));
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

}  // namespace

CTwinNumbers::CTwinNumbers(std::string path) : m_strPath(std::move(path)) {}

CTwinNumbers& CTwinNumbers::Outputs() {
    static CTwinNumbers numbers(DefaultPath());
    return numbers;
}

std::string CTwinNumbers::DefaultPath() {
    // As the toolkit finds the settings folder: a relative XDG_CONFIG_HOME counts as unset.
    std::string folder;
    const char* config = std::getenv("XDG_CONFIG_HOME");  // NOLINT(concurrency-mt-unsafe)
    const char* home = std::getenv("HOME");               // NOLINT(concurrency-mt-unsafe)
    if (config != nullptr && config[0] == '/') {
        folder = config;
    } else if (home != nullptr && home[0] == '/') {
        folder = std::string(home) + "/.config";
    } else {
        // An empty path makes Load read nothing and Write fail with a reason, so the numbers stay
        // in memory.
        return {};
    }
    return folder + "/" + kSettingsFolder + "/" + kFileName;
}

void CTwinNumbers::UseFile(std::string path) {
    const std::lock_guard<std::mutex> lock(m_lock);
    m_strPath = std::move(path);
    m_kept.clear();
    m_bLoaded = false;
    // A failure to write the new file is logged again, even if one was logged for the old file.
    m_bWriteFailureLogged = false;
}

std::vector<int> CTwinNumbers::Number(const std::string& name, const std::vector<Card>& cards) {
    const std::lock_guard<std::mutex> lock(m_lock);
    if (!m_bLoaded) {
        Load();
    }
    // Adds an empty entry for an unknown name, which is erased below if Assign leaves it empty.
    const auto at = m_kept.try_emplace(name).first;
    const std::size_t before = at->second.size();
    std::vector<int> numbers = Assign(at->second, cards);
    if (at->second.empty()) {
        // Assign only ever adds to the entry, so an unchanged size means there is nothing new to
        // write.
        m_kept.erase(at);
    } else if (at->second.size() != before) {
        Save();
    }
    return numbers;
}

// With nothing kept, servers "b" (bus P) and "a" (bus Q) are visited as a, b: Q gets 1, P gets 2,
// and the result is {2, 1}. Later P alone still yields {2}.
std::vector<int> CTwinNumbers::Assign(Kept& kept, const std::vector<Card>& cards) {
    if (kept.empty() && cards.size() < 2) {
        return {};
    }
    std::vector<std::size_t> order(cards.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Indices are sorted instead of the cards, so that each number lands at its card's place in
    // the caller's order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return cards[a].serverName < cards[b].serverName;
    });
    std::set<std::string> present;  // the keys of the cards numbered so far
    std::vector<int> numbers(cards.size());
    for (const std::size_t i : order) {
        const Card& card = cards[i];
        std::string key = card.busPath.empty() ? card.serverName : card.busPath;
        // Two outputs "a" and "b" on bus path P get the keys "P" and "P b".
        if (!present.insert(key).second) {
            key += " " + card.serverName;  // another output of a card already numbered
            present.insert(key);
        }
        auto at = kept.find(key);
        if (at == kept.end()) {
            at = kept.emplace(key, LowestFree(kept)).first;
        }
        numbers[i] = at->second;
    }
    return numbers;
}

void CTwinNumbers::Load() {
    // Set before reading, so a missing file is not tried again at each numbering.
    m_bLoaded = true;
    if (m_strPath.empty()) {
        return;
    }
    std::ifstream file(m_strPath);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::optional<Twin> twin = ParseLine(line);
        if (!twin) {
            continue;
        }
        // A key or number that a line before took keeps that line's meaning.
        Kept& kept = m_kept[twin->name];
        const bool taken = std::any_of(kept.begin(), kept.end(), [&](const auto& entry) {
            return entry.second == twin->number;
        });
        // A repeated number is dropped here; a repeated key is ignored by emplace, which leaves an
        // existing entry alone.
        if (!taken) {
            kept.emplace(std::move(twin->key), twin->number);
        }
    }
}

void CTwinNumbers::Save() {
    std::string error;
    // Write comes first in the condition, so each Save tries the file again; after the first
    // failure just the log line is held back.
    if (Write(error) || m_bWriteFailureLogged) {
        return;
    }
    m_bWriteFailureLogged = true;
    GetLogfile().WriteText(kLogSource,
                           "The numbers of soundcards that share a name are kept only "
                           "until the program ends: " +
                               error);
}

bool CTwinNumbers::Write(std::string& error) const {
    if (m_strPath.empty()) {
        error = "there is no settings folder (neither XDG_CONFIG_HOME nor HOME is set)";
        return false;
    }
    std::string text = kHeader;
    for (const auto& [name, kept] : m_kept) {
        // The map is ordered by key; sorting by number puts a name's lines in the order 1, 2, 3.
        std::vector<std::pair<int, std::string>> byNumber;
        for (const auto& [key, number] : kept) {
            byNumber.emplace_back(number, key);
        }
        std::sort(byNumber.begin(), byNumber.end());
        for (const auto& [number, key] : byNumber) {
            text += Escape(name) + '\t' + std::to_string(number) + '\t' + Escape(key) + '\n';
        }
    }
    // The folder must exist first, because the new text is written beside the file before the
    // rename.
    if (!CreateFolders(m_strPath.substr(0, m_strPath.find_last_of('/')), error)) {
        return false;
    }
    // Written whole beside the file and renamed over it: the program and its headless twin,
    // reading at any moment, find the old file or the new one, never half of one.
    CWriteResult written = CFileWriter().Replace(m_strPath, text);
    if (!written.bOk) {
        error = std::move(written.strError);
        return false;
    }
    return true;
}

}  // namespace kestrel
