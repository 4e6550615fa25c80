#pragma once
// Buffers that go back where they came from. A thread that hands large buffers to other threads
// many times a second (Data Main: sample blocks to the channels, frames to the main window)
// takes them from its pool; whoever lets go of one last gives it back, on whatever thread that
// is. Memory that is used again stays mapped and warm: no fresh pages to fault in and clear on
// every hand-over.
//
// Threads: Take and Give may be called from any thread (one lock, held for a move). The pool is
// shared: a buffer given back after its maker has gone still finds it.
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace kestrel {

template <typename Buffer>
class CBufferPool {
  public:
    // Keeps at most keep buffers; any more given back are freed.
    static std::shared_ptr<CBufferPool> Make(std::size_t keep) {
        return std::shared_ptr<CBufferPool>(new CBufferPool(keep));
    }

    // A buffer given back earlier, or an empty one.
    Buffer Take() {
        const std::lock_guard<std::mutex> lock(m_lock);
        if (m_kept.empty()) {
            return Buffer{};
        }
        Buffer buffer = std::move(m_kept.back());
        m_kept.pop_back();
        return buffer;
    }

    void Give(Buffer&& buffer) {
        Buffer freed;  // freed outside the lock when the pool is full
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            if (m_kept.size() < m_nKeep) {
                m_kept.push_back(std::move(buffer));
                return;
            }
            freed = std::move(buffer);
        }
    }

    std::size_t Kept() const {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_kept.size();
    }

  private:
    explicit CBufferPool(std::size_t keep) : m_nKeep(keep) { m_kept.reserve(keep); }

    mutable std::mutex m_lock;
    std::vector<Buffer> m_kept;
    const std::size_t m_nKeep;
};

}  // namespace kestrel
