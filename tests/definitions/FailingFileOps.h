#pragma once
// The real file-system calls, except that one chosen step fails with a chosen errno, the way a
// full disk, a lost network share or a folder without access fails.
#include <cerrno>
#include <cstddef>
#include <string>

#include "core/FileWriter.h"

namespace kestrel::testing {

enum class FailStep { kNone, kOpen, kWrite, kSync, kClose, kRename };

class CFailingFileOps final : public IFileOps {
  public:
    CFailingFileOps(FailStep step, int error) : m_step(step), m_nError(error) {}

    // Each write call writes at most this many bytes (short writes, as on a nearly full disk).
    void SetWriteChunk(std::size_t chunk) { m_nWriteChunk = chunk; }
    // The write call that fails comes after this many successful ones.
    void SetWritesBeforeFailure(int count) { m_nWritesBeforeFailure = count; }
    // The first write call is interrupted by a signal.
    void SetInterruptFirstWrite() { m_bInterrupt = true; }

    int Open(const std::string& path, int flags, mode_t mode) override {
        return Failing(FailStep::kOpen) ? -1 : m_real.Open(path, flags, mode);
    }
    ssize_t Write(int fd, const char* data, std::size_t size) override {
        if (m_bInterrupt) {
            m_bInterrupt = false;
            errno = EINTR;
            return -1;
        }
        if (m_step == FailStep::kWrite && m_nWritesBeforeFailure-- <= 0) {
            errno = m_nError;
            return -1;
        }
        return m_real.Write(fd, data, size < m_nWriteChunk ? size : m_nWriteChunk);
    }
    int Sync(int fd) override { return Failing(FailStep::kSync) ? -1 : m_real.Sync(fd); }
    int Close(int fd) override {
        const int result = m_real.Close(fd);  // the descriptor is gone even when close fails
        return Failing(FailStep::kClose) ? -1 : result;
    }
    int Rename(const std::string& from, const std::string& to) override {
        return Failing(FailStep::kRename) ? -1 : m_real.Rename(from, to);
    }
    int Unlink(const std::string& path) override { return m_real.Unlink(path); }

  private:
    bool Failing(FailStep step) const {
        if (step != m_step) {
            return false;
        }
        errno = m_nError;
        return true;
    }

    IFileOps& m_real = GetSystemFileOps();
    FailStep m_step;
    int m_nError;
    std::size_t m_nWriteChunk = static_cast<std::size_t>(-1);
    int m_nWritesBeforeFailure = 0;
    bool m_bInterrupt = false;
};

}  // namespace kestrel::testing
