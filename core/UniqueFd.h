#pragma once
// A descriptor (socket or file) with one owner, closed when the owner lets go of it: by Reset,
// by taking another descriptor, or at destruction.
#include <unistd.h>

#include <utility>

namespace kestrel {

class CUniqueFd {
  public:
    CUniqueFd() = default;
    explicit CUniqueFd(int fd) : m_nFd(fd) {}
    ~CUniqueFd() { Reset(); }
    CUniqueFd(const CUniqueFd&) = delete;
    CUniqueFd& operator=(const CUniqueFd&) = delete;
    CUniqueFd(CUniqueFd&& other) noexcept : m_nFd(std::exchange(other.m_nFd, -1)) {}
    CUniqueFd& operator=(CUniqueFd&& other) noexcept {
        if (this != &other) {
            Reset(std::exchange(other.m_nFd, -1));
        }
        return *this;
    }

    int Get() const { return m_nFd; }
    bool IsOpen() const { return m_nFd >= 0; }
    // Closes the descriptor held (if any) and holds fd instead.
    void Reset(int fd = -1) {
        if (m_nFd >= 0) {
            ::close(m_nFd);
        }
        m_nFd = fd;
    }

  private:
    int m_nFd = -1;
};

}  // namespace kestrel
