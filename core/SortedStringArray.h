#pragma once
// A list of strings that can sort itself and drop repeats. The comparisons are plain functions
// of the two strings, so any number of arrays may sort at once on any threads.
#include <string>
#include <vector>

namespace kestrel {

class CSortedStringArray : public std::vector<std::string> {
  public:
    using std::vector<std::string>::vector;

    // Byte order (UTF-8 code point order) when case sensitive; otherwise ASCII letters compare
    // without their case. Strings that compare equal keep their order.
    void Sort(bool caseSensitive);
    // Keeps the first of each run of exactly equal strings, wherever they stand.
    void RemoveDuplicates();
    // Case-sensitive sort, then duplicate removal.
    void SortUnique();
};

}  // namespace kestrel
