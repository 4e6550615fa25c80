#include "core/FileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "core/Format.h"
#include "core/Logfile.h"

namespace kestrel {

namespace {

constexpr const char* kFileWriterLogSource = "FileWriter";
constexpr int kTempNameAttempts = 100;

class CSystemFileOps final : public IFileOps {
  public:
    int Open(const std::string& path, int flags, mode_t mode) override {
        return ::open(path.c_str(), flags, mode);  // NOLINT(cppcoreguidelines-pro-type-vararg)
    }
    ssize_t Write(int fd, const char* data, std::size_t size) override {
        return ::write(fd, data, size);
    }
    int Sync(int fd) override { return ::fsync(fd); }
    int Close(int fd) override { return ::close(fd); }
    int Rename(const std::string& from, const std::string& to) override {
        return ::rename(from.c_str(), to.c_str());
    }
    int Unlink(const std::string& path) override { return ::unlink(path.c_str()); }
};

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The permission bits the new file gets: those of the file it replaces, else the usual ones
// (the process's umask applies).
mode_t ModeFor(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        return info.st_mode & 07777;
    }
    return 0666;
}

CWriteResult Failed(const std::string& path, const char* step, int error) {
    CWriteResult result{false, StrFormat("Saving \"%s\" failed while %s: %s", path.c_str(), step,
                                         SystemErrorText(error).c_str())};
    GetLogfile().WriteText(kFileWriterLogSource, result.strError);
    return result;
}

// Whether this process may write the existing file at path, asked of the system as a write
// would ask it (a mode test misses the owner, access lists and read-only mounts). The file is
// opened without truncation and closed at once; anything but a regular file is left to the
// rename to judge.
bool MayWrite(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return true;
    }
    const int fd = ::open(path.c_str(),  // NOLINT(cppcoreguidelines-pro-type-vararg)
                          O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

// Makes a rename in the folder survive a crash. The new file is already in place when this
// fails, so a failure is only logged.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(),  // NOLINT(cppcoreguidelines-pro-type-vararg)
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int error = errno;
        GetLogfile().Write(kFileWriterLogSource, "Flushing the folder \"%s\" failed: %s",
                           folder.c_str(), SystemErrorText(error).c_str());
    }
    if (fd >= 0) {
        ::close(fd);
    }
}

}  // namespace

IFileOps& GetSystemFileOps() {
    static CSystemFileOps ops;
    return ops;
}

std::string SystemErrorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

CWriteResult CFileWriter::FindTarget(const std::string& path, std::string& target) {
    target = path;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        // Replacing the link itself would cut it from the file the user keeps behind it.
        const std::unique_ptr<char, decltype(&std::free)> resolved(
            ::realpath(path.c_str(), nullptr), &std::free);
        if (resolved == nullptr) {
            return Failed(path, "following its symbolic link", errno);
        }
        target = resolved.get();
    }
    if (!MayWrite(target)) {
        return Failed(path, "opening the file for writing", errno);
    }
    return {};
}

CWriteResult CFileWriter::Replace(const std::string& path, std::string_view text) {
    static std::atomic<unsigned> counter{0};
    std::string target;
    if (CWriteResult found = FindTarget(path, target); !found.bOk) {
        return found;
    }
    const auto fail = [&path](const char* step, int error) { return Failed(path, step, error); };

    // A fresh name in the target's folder, so that the final rename stays on one file system.
    std::string tempPath;
    int fd = -1;
    for (int attempt = 0; attempt < kTempNameAttempts && fd < 0; ++attempt) {
        tempPath = StrFormat("%s.tmp-%d-%u", target.c_str(), static_cast<int>(::getpid()),
                             counter.fetch_add(1));
        fd = m_ops.Open(tempPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ModeFor(target));
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        return fail("creating a temporary file", errno);
    }

    const auto discard = [&](const char* step, int error, bool open) {
        if (open) {
            m_ops.Close(fd);
        }
        if (m_ops.Unlink(tempPath) != 0) {
            const int unlinkError = errno;
            GetLogfile().Write(kFileWriterLogSource, "Removing \"%s\" failed: %s", tempPath.c_str(),
                               SystemErrorText(unlinkError).c_str());
        }
        return fail(step, error);
    };

    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = m_ops.Write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return discard("writing", n < 0 ? errno : EIO, true);
        }
        written += static_cast<std::size_t>(n);
    }
    if (m_ops.Sync(fd) != 0) {
        return discard("flushing it to the disk", errno, true);
    }
    if (m_ops.Close(fd) != 0) {
        return discard("closing it", errno, false);
    }
    if (m_ops.Rename(tempPath, target) != 0) {
        return discard("putting it in place", errno, false);
    }
    SyncFolder(FolderOf(target));
    return {};
}

}  // namespace kestrel
