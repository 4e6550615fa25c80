#pragma once
// The ordered list of channel definitions. The program keeps one, GetChannelDefns, read from the
// per-user definitions file at start-up and written back whole whenever it is stored. Used on
// the user-interface thread only.
#include <cstddef>
#include <memory>
#include <vector>

#include "definitions/ChannelDefn.h"

namespace kestrel {

class CChannelDefns {
  public:
    CChannelDefns() = default;
    CChannelDefns(const CChannelDefns& other) { Copy(other); }
    CChannelDefns& operator=(const CChannelDefns& other) {
        Copy(other);
        return *this;
    }
    CChannelDefns(CChannelDefns&&) noexcept = default;
    CChannelDefns& operator=(CChannelDefns&&) noexcept = default;
    ~CChannelDefns() = default;

    void Clear();
    // Appends a copy at the end.
    void Add(const CChannelDefn& defn);
    // Replaces the first definition with the same title (exact comparison) by a copy of defn;
    // without one, inserts a copy at the front.
    void Update(const CChannelDefn& defn);
    // Becomes a deep copy of the source; copying a list onto itself changes nothing.
    void Copy(const CChannelDefns& source);
    // Exchange the places of two definitions / delete one. An index outside the list is logged
    // and nothing changes; the result says whether the list changed.
    bool Swap(std::size_t a, std::size_t b);
    bool Remove(std::size_t index);

    std::size_t GetCount() const { return m_defns.size(); }
    // The definition at the index, or null when there is none.
    CChannelDefn* GetAt(std::size_t index);
    const CChannelDefn* GetAt(std::size_t index) const;

    bool operator==(const CChannelDefns& other) const;

  private:
    std::vector<std::unique_ptr<CChannelDefn>> m_defns;
};

// The program's one list, empty until it is loaded.
CChannelDefns& GetChannelDefns();

}  // namespace kestrel
