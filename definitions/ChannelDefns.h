#pragma once
// The ordered list of channel definitions. The program keeps one, GetChannelDefns, read from the
// per-user definitions file at start-up and written back whole whenever it is stored. Used on
// the user-interface thread only.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/FileWriter.h"
#include "definitions/ChannelDefn.h"

namespace kestrel {

// The log's source for the channel definitions file, its lists and their saves.
inline constexpr const char* kDefnsLogSource = "ChannelDefns";

enum class DefnsFileStatus {
    kOk,
    kMissing,     // there is no such file; the list is empty
    kUnreadable,  // the file exists but holds no definitions list; it is kept as it is
    kFailed,      // nothing was written; the previous file is intact
};

// The outcome of reading or writing a definitions file; on failure the text that was logged.
struct CDefnsFileResult {
    DefnsFileStatus status = DefnsFileStatus::kOk;
    std::string strError;

    bool Ok() const { return status == DefnsFileStatus::kOk; }
};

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
    // Inserts a copy before the definition at the index (at the end for an index past it).
    void Insert(std::size_t index, const CChannelDefn& defn);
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

    // The list's own file in the per-user folder: read once at start-up, written whenever the
    // list is stored. Without a per-user folder nothing is read or written (logged).
    static constexpr const char* kFileName = "KestrelChannelDefns.xml";
    CDefnsFileResult Load();
    CDefnsFileResult Save(IFileOps& ops = GetSystemFileOps()) const;
    // The file's path in the folder (which ends with a slash); empty without a folder.
    static std::string FilePathIn(const std::string& userFolder);

    // Replaces the list with the definitions of the file. Whatever the outcome, the list held
    // before is gone; a file that cannot be read leaves the list empty, is logged, and is copied
    // aside before any save replaces it (the text returned by Load says so).
    CDefnsFileResult LoadFile(const std::string& path);
    // Writes the whole list to the file. The previous file is replaced only once the new one is
    // completely on the disk.
    CDefnsFileResult SaveFile(const std::string& path, IFileOps& ops = GetSystemFileOps()) const;

    // The same from and to text; path is the file the text belongs to (in messages, and in the
    // header of the text written).
    CDefnsFileResult LoadText(std::string_view text, const std::string& path);
    std::string FormatFile(const std::string& path) const;

  private:
    // ownFile: the per-user file, whose failure text also says what becomes of the file.
    CDefnsFileResult LoadFrom(const std::string& path, bool ownFile);
    CDefnsFileResult ParseText(std::string_view text, const std::string& path, bool ownFile);

    std::vector<std::unique_ptr<CChannelDefn>> m_defns;
};

// The program's one list, empty until it is loaded.
CChannelDefns& GetChannelDefns();

}  // namespace kestrel
