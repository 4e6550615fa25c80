#pragma once
// Frames of the console's TCP control connection: a 24-byte header of six little-endian words
// (total length, 0, 0xC0DEFEED, 0xC0DEFEED, 0, 0) and a UTF-16LE text ending in one NUL.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

inline constexpr std::uint32_t kFrameMark = 0xC0DEFEED;
inline constexpr std::size_t kFrameHeaderBytes = 24;
inline constexpr std::size_t kMaxFrameBytes = 65536;

using ConsoleFrameHeader = std::array<std::uint8_t, kFrameHeaderBytes>;

ConsoleFrameHeader BuildFrameHeader(std::uint32_t total);
// Whether the 24 bytes at header can start a frame: both marks match and the total lies between
// 24 and 65536. The total is read in either case.
bool ReadFrameHeader(const std::uint8_t* header, std::uint32_t& total);

// UTF-8 to UTF-16LE bytes, with the terminating NUL character. Bad UTF-8 becomes U+FFFD.
std::string Utf8ToUtf16Le(std::string_view text);
// UTF-16LE bytes to UTF-8, up to the first NUL character; an odd last byte is ignored and
// unpaired surrogates become U+FFFD.
std::string Utf16LeToUtf8(const std::uint8_t* data, std::size_t size);

// Gathers the bytes of a byte stream and cuts them into frames. After a header that cannot be
// one (a mark that differs, a total below 24 or above 65536) it skips ahead to the next position
// where both marks match and the total is in range, and reports the loss of step once.
class CFrameReader {
  public:
    enum class Event { kNeedMore, kFrame, kLostStep };

    void Append(const std::uint8_t* data, std::size_t size);

    // The next complete frame's text (kFrame), kLostStep once when the stream falls out of step,
    // or kNeedMore. Frames of total 24 carry no text and are passed over.
    Event Next(std::string& text);

    // For the read-failure line: bytes of the current frame (or header) received, and wanted.
    std::size_t ReceivedOfCurrent() const;
    std::size_t WantedOfCurrent() const;

    std::size_t Buffered() const { return m_buffer.size() - m_nRead; }
    void Reset();

  private:
    bool HeaderAt(std::size_t pos, std::uint32_t& total) const;
    bool Resynchronise();  // true when a frame start was found
    void Compact();

    std::vector<std::uint8_t> m_buffer;
    std::size_t m_nRead = 0;  // start of the unconsumed bytes
    bool m_bLost = false;
};

}  // namespace kestrel
