#pragma once
// The real file-system calls, except that flushing a file to the disk waits at a gate the test
// opens: a write that stalls on a slow disk for exactly as long as the test wants.
#include <condition_variable>
#include <mutex>
#include <string>

#include "core/FileWriter.h"

namespace kestrel::testing {

class CGatedFileOps final : public IFileOps {
  public:
    // Flushes wait while the gate is shut.
    void ShutGate() {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_bOpen = false;
    }
    void OpenGate() {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_bOpen = true;
        m_changed.notify_all();
    }
    // Waits until this many flushes have reached the gate, counted from the start.
    void WaitArrivals(int count) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [&] { return m_nArrivals >= count; });
    }
    // Waits until this many files have been put in place, counted from the start.
    void WaitRenames(int count) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [&] { return m_nRenames >= count; });
    }

    int Open(const std::string& path, int flags, mode_t mode) override {
        return m_real.Open(path, flags, mode);
    }
    ssize_t Write(int fd, const char* data, std::size_t size) override {
        return m_real.Write(fd, data, size);
    }
    int Sync(int fd) override {
        std::unique_lock<std::mutex> lock(m_lock);
        ++m_nArrivals;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_bOpen; });
        lock.unlock();
        return m_real.Sync(fd);
    }
    int Close(int fd) override { return m_real.Close(fd); }
    int Rename(const std::string& from, const std::string& to) override {
        const int result = m_real.Rename(from, to);
        const std::lock_guard<std::mutex> guard(m_lock);
        ++m_nRenames;
        m_changed.notify_all();
        return result;
    }
    int Unlink(const std::string& path) override { return m_real.Unlink(path); }

  private:
    IFileOps& m_real = GetSystemFileOps();
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_bOpen = true;
    int m_nArrivals = 0;
    int m_nRenames = 0;
};

}  // namespace kestrel::testing
