#pragma once
// Writes a whole file so that the previous version survives any failure: the text goes to a
// temporary file in the same folder, is flushed to the disk, and only then renamed over the
// target. A symbolic link stays a link: the file it leads to is the one replaced. Every failure
// comes back with the system's reason; the target is then untouched and the temporary file
// removed.
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrel {

// The file-system calls a save makes. Each returns what the system call returns and leaves the
// reason in errno; tests put a version in place that fails where they want it to.
class IFileOps {
  public:
    IFileOps() = default;
    IFileOps(const IFileOps&) = delete;
    IFileOps& operator=(const IFileOps&) = delete;
    virtual ~IFileOps() = default;

    virtual int Open(const std::string& path, int flags, mode_t mode) = 0;
    virtual ssize_t Write(int fd, const char* data, std::size_t size) = 0;
    virtual int Sync(int fd) = 0;
    virtual int Close(int fd) = 0;
    virtual int Rename(const std::string& from, const std::string& to) = 0;
    virtual int Unlink(const std::string& path) = 0;
};

// The real calls.
IFileOps& GetSystemFileOps();

// The outcome of a write: on failure the text that says what failed and why.
struct CWriteResult {
    bool bOk = true;
    std::string strError;
};

class CFileWriter {
  public:
    explicit CFileWriter(IFileOps& ops = GetSystemFileOps()) : m_ops(ops) {}

    // Replaces (or creates) the file at path with the text. An existing file keeps its
    // permission bits; one this process may not write is left as it is and the write fails.
    CWriteResult Replace(const std::string& path, std::string_view text);

    // The file a write to path replaces: path itself, or the file a symbolic link there leads
    // to. Fails for a link that leads nowhere and for an existing file this process may not
    // write.
    static CWriteResult FindTarget(const std::string& path, std::string& target);

  private:
    IFileOps& m_ops;
};

// The system's text for an errno value.
std::string SystemErrorText(int error);

}  // namespace kestrel
