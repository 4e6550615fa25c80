/*
 * Builds and checks frame headers, converts text between UTF-8 and UTF-16LE, and cuts a received
 * byte stream into frames. Append puts new bytes behind the unconsumed ones, and Next is then
 * called until it gives kNeedMore, since one Append can complete several frames. Next consumes by
 * moving m_nRead forward; the bytes themselves are removed only by the following Append. A refused
 * header sets m_bLost, and from then on Next goes through Resynchronise until that finds a valid
 * header.
 */
#include "console/ConsoleFrame.h"

#include <algorithm>
#include <cstring>

#include "console/LittleEndian.h"

namespace kestrel {
namespace {

// The total and one zero word, four bytes each, come before the marks.
constexpr std::size_t kMarkOffset = 8;
// kFrameMark twice as it lies on the wire, low byte first, so that it can be searched for as
// bytes.
constexpr std::uint8_t kMarkPair[8] = {0xED, 0xFE, 0xDE, 0xC0, 0xED, 0xFE, 0xDE, 0xC0};

// Takes a single 16-bit unit; code points from 0x10000 up must be split into surrogates first.
void AppendUtf16(std::string& out, std::uint32_t unit) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
}

// The lead byte tells the length and each further byte carries six bits: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

constexpr std::uint32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[i]; advances i. Malformed input gives U+FFFD.
std::uint32_t DecodeUtf8(std::string_view text, std::size_t& i) {
    // The lead byte is consumed even when it is bad, so a caller's loop always moves on.
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) {
        return lead;
    }
    int extra = 0;
    std::uint32_t cp = 0;
    std::uint32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return kReplacement;
    }
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks the sequence is not consumed but decoded afresh: C3 41 gives U+FFFD
        // and then "A".
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            return kReplacement;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    // Refuses overlong forms, surrogates and values beyond Unicode. Without the minimum, C0 80
    // would decode to 0 and put a NUL inside the text, where Utf16LeToUtf8 stops reading.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return kReplacement;
    }
    return cp;
}

}  // namespace

ConsoleFrameHeader BuildFrameHeader(std::uint32_t total) {
    // The braces zero the whole array, so the words not written below go out as 0.
    ConsoleFrameHeader header{};
    WriteLe32(header.data(), total);
    WriteLe32(header.data() + 8, kFrameMark);
    WriteLe32(header.data() + 12, kFrameMark);
    return header;
}

bool ReadFrameHeader(const std::uint8_t* header, std::uint32_t& total) {
    total = ReadLe32(header);
    return std::memcmp(header + kMarkOffset, kMarkPair, sizeof kMarkPair) == 0 &&
           total >= kFrameHeaderBytes && total <= kMaxFrameBytes;
}

std::string Utf8ToUtf16Le(std::string_view text) {
    std::string out;
    // Enough for any input: no UTF-8 byte yields more than one 16-bit unit, and the NUL adds one.
    out.reserve(2 * (text.size() + 1));
    for (std::size_t i = 0; i < text.size();) {
        const std::uint32_t cp = DecodeUtf8(text, i);
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
            const std::uint32_t v = cp - 0x10000;
            AppendUtf16(out, 0xD800 | (v >> 10));
            AppendUtf16(out, 0xDC00 | (v & 0x3FF));
        } else {
            AppendUtf16(out, cp);
        }
    }
    AppendUtf16(out, 0);
    return out;
}

std::string Utf16LeToUtf8(const std::uint8_t* data, std::size_t size) {
    std::string out;
    const std::size_t units = size / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t unit = data[2 * i] | (data[2 * i + 1] << 8);
        if (unit == 0) {
            break;
        }
        // The i + 1 test keeps the read of the second unit inside the data. If that unit is no low
        // surrogate, only the first is replaced and the second is decoded on its own.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const std::uint32_t low = data[2 * i + 2] | (data[2 * i + 3] << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, (unit >= 0xD800 && unit <= 0xDFFF) ? kReplacement : unit);
    }
    return out;
}

void CFrameReader::Append(const std::uint8_t* data, std::size_t size) {
    Compact();
    m_buffer.insert(m_buffer.end(), data, data + size);
}

bool CFrameReader::HeaderAt(std::size_t pos, std::uint32_t& total) const {
    return ReadFrameHeader(m_buffer.data() + pos, total);
}

CFrameReader::Event CFrameReader::Next(std::string& text) {
    for (;;) {
        if (m_bLost && !Resynchronise()) {
            return Event::kNeedMore;
        }
        if (Buffered() < kFrameHeaderBytes) {
            return Event::kNeedMore;
        }
        std::uint32_t total = 0;
        if (!HeaderAt(m_nRead, total)) {
            // Only the step out of sync is reported here; the search starts with the next call, so
            // later calls give kNeedMore or a frame but no second kLostStep for the same loss.
            m_bLost = true;
            ++m_nRead;
            return Event::kLostStep;
        }
        // HeaderAt has limited the total to 65536, so a bad length cannot make the reader wait
        // without end.
        if (Buffered() < total) {
            return Event::kNeedMore;
        }
        const std::uint8_t* body = m_buffer.data() + m_nRead + kFrameHeaderBytes;
        const std::size_t bodyBytes = total - kFrameHeaderBytes;
        // Moves an index, not the bytes, so body stays valid for the conversion below.
        m_nRead += total;
        if (bodyBytes == 0) {
            continue;  // an empty frame carries nothing
        }
        text = Utf16LeToUtf8(body, bodyBytes);
        return Event::kFrame;
    }
}

bool CFrameReader::Resynchronise() {
    const std::uint8_t* begin = m_buffer.data();
    const std::uint8_t* end = begin + m_buffer.size();
    // Starting at the mark offset means a match can never give a frame start before m_nRead.
    const std::uint8_t* search = begin + m_nRead + kMarkOffset;
    while (search + sizeof kMarkPair <= end) {
        const void* found =
            memmem(search, static_cast<std::size_t>(end - search), kMarkPair, sizeof kMarkPair);
        if (found == nullptr) {
            break;
        }
        const std::size_t start =
            static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - begin) - kMarkOffset;
        std::uint32_t total = 0;
        // Needs only the 16 bytes up to the end of the marks; Next waits for the rest of the
        // header itself.
        if (HeaderAt(start, total)) {
            m_nRead = start;
            m_bLost = false;
            return true;
        }
        // One byte on, not eight, because matches can overlap: of three marks in a row, the last
        // two may be the real pair.
        search = static_cast<const std::uint8_t*>(found) + 1;
    }
    // No frame start yet: only the last 15 bytes can still begin one whose marks are incomplete.
    const std::size_t keepFrom = m_buffer.size() >= sizeof kMarkPair + kMarkOffset - 1
                                     ? m_buffer.size() - (sizeof kMarkPair + kMarkOffset - 1)
                                     : 0;
    // With 100 bytes buffered the search resumes from 85; the maximum keeps bytes already given up
    // from coming back.
    m_nRead = std::max(m_nRead, keepFrom);
    return false;
}

std::size_t CFrameReader::ReceivedOfCurrent() const {
    return Buffered();
}

std::size_t CFrameReader::WantedOfCurrent() const {
    std::uint32_t total = 0;
    // Until a valid header is complete the frame's length is unknown, so the header's own size is
    // what is wanted.
    if (Buffered() >= kFrameHeaderBytes && HeaderAt(m_nRead, total)) {
        return total;
    }
    return kFrameHeaderBytes;
}

void CFrameReader::Reset() {
    m_buffer.clear();
    m_nRead = 0;
    m_bLost = false;
}

void CFrameReader::Compact() {
    if (m_nRead == 0) {
        return;
    }
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_nRead));
    m_nRead = 0;
}

}  // namespace kestrel
