#pragma once
// A block of raw sample bytes handed from the UDP listener to Data Main with TM_RAW_DATA
// (p1: byte count, p2: bytes per value). The bytes are 64-byte aligned for the vector
// conversion that reads them; the block is freed by whoever holds it last.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/Payload.h"

namespace kestrel {

class RawSampleBlock final : public Payload {
  public:
    static constexpr std::size_t kAlignment = 64;

    // Returns null when the memory cannot be had.
    static std::unique_ptr<RawSampleBlock> Allocate(std::size_t size) {
        const std::size_t rounded = (size + kAlignment - 1) / kAlignment * kAlignment;
        auto* bytes = static_cast<std::uint8_t*>(
            std::aligned_alloc(kAlignment, rounded == 0 ? kAlignment : rounded));
        if (bytes == nullptr) {
            return nullptr;
        }
        return std::unique_ptr<RawSampleBlock>(new RawSampleBlock(bytes, size));
    }

    std::uint8_t* Data() { return m_bytes.get(); }
    const std::uint8_t* Data() const { return m_bytes.get(); }
    std::size_t Size() const { return m_nSize; }
    // A block filled only in part: its first size bytes (size at most the allocated size).
    void Shorten(std::size_t size) { m_nSize = size < m_nSize ? size : m_nSize; }

  private:
    struct FreeBytes {
        void operator()(std::uint8_t* bytes) const { std::free(bytes); }
    };

    RawSampleBlock(std::uint8_t* bytes, std::size_t size) : m_bytes(bytes), m_nSize(size) {}

    std::unique_ptr<std::uint8_t, FreeBytes> m_bytes;
    std::size_t m_nSize;
};

}  // namespace kestrel
