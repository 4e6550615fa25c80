/*
 * Tests the conversion between UTF-8 text and UTF-16LE frame bodies, and the reader that cuts
 * frames out of a byte stream. Frame() builds complete frames and Header() bare ones with chosen
 * fields; Read() feeds such bytes to a fresh reader in chosen pieces and drains its events after
 * each piece. With these the tests show that the outcome does not depend on how the stream is cut,
 * that a malformed header costs one lost-step event before the next good frame is read, and that
 * the buffer stays bounded.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/ConsoleFrame.h"

namespace kestrel {
namespace {

// The total in the header counts the header as well as the body, and the body ends in a two-byte
// NUL: "<a/>" gives 24 + 2 * 5 = 34.
std::string Frame(const std::string& text) {
    const std::string body = Utf8ToUtf16Le(text);
    const auto header =
        BuildFrameHeader(static_cast<std::uint32_t>(kFrameHeaderBytes + body.size()));
    return std::string(header.begin(), header.end()) + body;
}

// The total lies at offset 0 and the marks at 8 and 12; the remaining bytes stay zero. memcpy uses
// the host's byte order, so this matches the wire format on a little-endian machine.
std::string Header(std::uint32_t total, std::uint32_t mark1 = kFrameMark,
                   std::uint32_t mark2 = kFrameMark) {
    std::string header(kFrameHeaderBytes, '\0');
    std::memcpy(header.data(), &total, 4);
    std::memcpy(header.data() + 8, &mark1, 4);
    std::memcpy(header.data() + 12, &mark2, 4);
    return header;
}

// Feeds the stream in pieces of the given sizes (the last size repeats) and collects events.
struct Outcome {
    std::vector<std::string> frames;
    int lostSteps = 0;
};

Outcome Read(const std::string& stream, std::vector<std::size_t> pieces) {
    CFrameReader reader;
    Outcome outcome;
    std::size_t at = 0;
    std::size_t k = 0;
    while (at < stream.size()) {
        // k sticks at the last entry and the piece is cut to what is left: {10, 14} over 30 bytes
        // gives 10, 14 and 6. The list must not be empty, and its last size must not be 0, or the
        // loop would not end.
        const std::size_t piece =
            std::min(pieces[std::min(k++, pieces.size() - 1)], stream.size() - at);
        reader.Append(reinterpret_cast<const std::uint8_t*>(stream.data()) + at, piece);
        at += piece;
        std::string text;
        // One piece can complete several frames and Next() hands out one event a call, so it is
        // asked until it needs more bytes.
        for (;;) {
            const auto event = reader.Next(text);
            if (event == CFrameReader::Event::kNeedMore) {
                break;
            }
            if (event == CFrameReader::Event::kFrame) {
                outcome.frames.push_back(text);
            } else {
                ++outcome.lostSteps;
            }
        }
    }
    EXPECT_LE(reader.Buffered(), kMaxFrameBytes + 24);
    return outcome;
}

TEST(ConsoleFrameTest, HeaderAndTextAreLittleEndianUtf16WithOneNul) {
    const std::string frame = Frame("Aé€😀");
    // 1 + 1 + 1 + 2 code units and the NUL.
    ASSERT_EQ(frame.size(), 24U + 2U * 6U);
    // The total is 36 = 24 + 12. The emoji, U+1F600, takes the surrogate pair D83D DE00, stored
    // low byte first.
    const std::uint8_t expected[] = {
        36, 0, 0, 0, 0, 0, 0,   0, 0xED, 0xFE, 0xDE, 0xC0, 0xED, 0xFE, 0xDE, 0xC0, 0, 0,
        0,  0, 0, 0, 0, 0, 'A', 0, 0xE9, 0,    0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE, 0, 0};
    EXPECT_EQ(std::memcmp(frame.data(), expected, sizeof expected), 0);
    EXPECT_EQ(Utf16LeToUtf8(reinterpret_cast<const std::uint8_t*>(frame.data()) + 24, 12), "Aé€😀");
}

TEST(ConsoleFrameTest, BrokenTextIsReplacedNotPassedOn) {
    // A high surrogate followed by 'x' and a low one with nothing before it: each becomes U+FFFD,
    // EF BF BD in UTF-8, and the 'x' between them survives.
    const std::uint8_t lone[] = {0x00, 0xD8, 'x', 0, 0x00, 0xDC};
    EXPECT_EQ(Utf16LeToUtf8(lone, sizeof lone), "\xEF\xBF\xBDx\xEF\xBF\xBD");
    // 0xC3 opens a two-byte sequence that never completes. The expected string needs its explicit
    // length of 6 because it contains zero bytes.
    const std::string fromBad = Utf8ToUtf16Le("a\xC3");
    EXPECT_EQ(fromBad, std::string("a\0\xFD\xFF\0\0", 6));
    const std::uint8_t early[] = {'a', 0, 0, 0, 'b', 0};
    EXPECT_EQ(Utf16LeToUtf8(early, sizeof early), "a") << "the text ends at its first NUL";
}

TEST(ConsoleFrameTest, FramesSurviveAnySplitAndCoalescing) {
    const std::string stream = Frame("<a/>") + Frame(std::string(30000, 'x')) + Frame("<b/>");
    // The splits cover everything at once, single bytes, a cut exactly at the end of the first
    // 24-byte header (10 + 14), and a header completed by its last byte alone (23 + 1).
    for (const std::vector<std::size_t>& pieces :
         {std::vector<std::size_t>{stream.size()}, {1}, {10, 14}, {7}, {23, 1, 4096}}) {
        const Outcome outcome = Read(stream, pieces);
        ASSERT_EQ(outcome.frames.size(), 3U) << "first piece " << pieces[0];
        EXPECT_EQ(outcome.frames[0], "<a/>");
        EXPECT_EQ(outcome.frames[1].size(), 30000U);
        EXPECT_EQ(outcome.frames[2], "<b/>");
        EXPECT_EQ(outcome.lostSteps, 0);
    }
}

TEST(ConsoleFrameTest, MalformedHeadersLoseStepOnceAndTheNextFrameIsRead) {
    struct Case {
        const char* name;
        std::string junk;
        int frames;  // frames read in total, the good one after the junk included
    };
    // The first row has its full 40 bytes and is wrong in a single mark bit. The garbage ends in
    // the four bytes of a mark, so finding one mark is not enough to be back in step. The empty
    // frame is well formed: it is consumed without any event.
    const Case cases[] = {
        {"mark differs in one bit", Header(40, kFrameMark ^ 0x100) + std::string(16, 'z'), 1},
        {"second mark differs", Header(40, kFrameMark, kFrameMark ^ 1), 1},
        {"total below 24", Header(20), 1},
        {"total zero", Header(0), 1},
        {"total 65537", Header(65537) + std::string(500, 'q'), 1},
        {"garbage", std::string("\x01\x02\x03 not a frame at all \xED\xFE\xDE\xC0", 27), 1},
        {"empty frame", Header(24), 1},
    };
    for (const Case& c : cases) {
        const std::string stream = c.junk + Frame("<ok/>");
        for (const std::vector<std::size_t>& pieces :
             {std::vector<std::size_t>{stream.size()}, {5}}) {
            const Outcome outcome = Read(stream, pieces);
            ASSERT_EQ(outcome.frames.size(), static_cast<std::size_t>(c.frames)) << c.name;
            EXPECT_EQ(outcome.frames.back(), "<ok/>") << c.name;
            // One loss of step is one event, however many junk bytes follow and however many
            // pieces they arrive in.
            const bool malformed = std::string(c.name) != "empty frame";
            EXPECT_EQ(outcome.lostSteps, malformed ? 1 : 0) << c.name;
        }
    }
}

TEST(ConsoleFrameTest, HeaderOf65536IsAcceptedAndIncompleteFramesWait) {
    // With a limit of 65536 this is (65536 - 24) / 2 - 1 = 32755 characters; with the NUL they
    // take 65512 bytes, and the header fills the frame to the limit exactly.
    const std::string big = Frame(std::string((kMaxFrameBytes - 24) / 2 - 1, 'y'));
    ASSERT_EQ(big.size(), kMaxFrameBytes);
    CFrameReader reader;
    reader.Append(reinterpret_cast<const std::uint8_t*>(big.data()), big.size() - 1);
    std::string text;
    EXPECT_EQ(reader.Next(text), CFrameReader::Event::kNeedMore);
    EXPECT_EQ(reader.ReceivedOfCurrent(), kMaxFrameBytes - 1);
    EXPECT_EQ(reader.WantedOfCurrent(), kMaxFrameBytes);
    reader.Append(reinterpret_cast<const std::uint8_t*>(big.data()) + big.size() - 1, 1);
    EXPECT_EQ(reader.Next(text), CFrameReader::Event::kFrame);
    EXPECT_EQ(text.size(), (kMaxFrameBytes - 24) / 2 - 1);
}

TEST(ConsoleFrameTest, EndlessGarbageKeepsTheBufferSmall) {
    CFrameReader reader;
    // 0xED is the first byte of a mark, so any position could be the start of one. The reader may
    // keep only a tail shorter than a header, and all 20 rounds belong to the same single loss of
    // step.
    std::string garbage(100000, '\xED');
    int lost = 0;
    for (int i = 0; i < 20; ++i) {
        reader.Append(reinterpret_cast<const std::uint8_t*>(garbage.data()), garbage.size());
        std::string text;
        for (auto e = reader.Next(text); e != CFrameReader::Event::kNeedMore;
             e = reader.Next(text)) {
            lost += e == CFrameReader::Event::kLostStep ? 1 : 0;
        }
        EXPECT_LT(reader.Buffered(), 24U);
    }
    EXPECT_EQ(lost, 1);
}

}  // namespace
}  // namespace kestrel
