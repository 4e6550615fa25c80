/*
 * Sorts the strings of the vector the class derives from and drops repeats, both in place.
 * SortUnique chains the two steps, while RemoveDuplicates alone leaves the surviving strings in
 * their original order.
 */
#include "core/SortedStringArray.h"

#include <algorithm>
#include <unordered_set>

namespace kestrel {
namespace {

// Works on unsigned values, so bytes from 128 up sort after ASCII, as they do in std::string's own
// comparison.
unsigned char FoldAscii(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

bool LessIgnoringAsciiCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return FoldAscii(x) < FoldAscii(y); });
}

}  // namespace

void CSortedStringArray::Sort(bool caseSensitive) {
    if (size() < 2) {
        return;
    }
    if (caseSensitive) {
        std::stable_sort(begin(), end());
    } else {
        std::stable_sort(begin(), end(), LessIgnoringAsciiCase);
    }
}

void CSortedStringArray::RemoveDuplicates() {
    if (size() < 2) {
        return;
    }
    std::unordered_set<std::string> seen;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < size(); ++i) {
        if (seen.insert((*this)[i]).second) {
            // Until the first repeat both indexes agree, and moving a string onto itself could
            // empty it.
            if (kept != i) {
                (*this)[kept] = std::move((*this)[i]);
            }
            ++kept;
        }
    }
    resize(kept);
}

void CSortedStringArray::SortUnique() {
    Sort(true);
    RemoveDuplicates();
}

}  // namespace kestrel
