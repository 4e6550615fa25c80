/*
 * Feeds hand-built datagrams to a CDatagramStream and checks what reaches its sink. Sample
 * payloads are staged until a block is handed over, while signal reports go to the sink by a path
 * of their own. The tests cover the sequence count, the value width, how many bytes are staged,
 * and when a block leaves. No sockets are involved, so the results depend only on the datagrams
 * and their order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/ConsoleDatagram.h"
#include "tests/console/ConsoleTestSupport.h"

namespace kestrel {
namespace {

struct Block {
    std::vector<std::uint8_t> bytes;
    int width = 0;
};

class CCollectingSink : public IDatagramSink {
  public:
    void OnSignal(const ConsoleSignalRecord& record) override { signals.push_back(record); }
    void OnSyncLost() override { ++syncLost; }
    void OnStreamReport(std::uint32_t centre, std::uint32_t rate) override {
        reports.emplace_back(centre, rate);
    }
    void OnBlock(std::unique_ptr<RawSampleBlock> block, std::size_t bytes, int width) override {
        // The block is owned by this call and freed when it returns, so its bytes are copied out
        // for the later checks.
        ASSERT_EQ(block->Size(), bytes);
        blocks.push_back({std::vector<std::uint8_t>(block->Data(), block->Data() + bytes), width});
    }

    std::vector<ConsoleSignalRecord> signals;
    int syncLost = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> reports;
    std::vector<Block> blocks;
};

using testing::Datagram;

class DatagramStreamTest : public ::testing::Test {
  protected:
    CDatagramStream::Result Feed(const std::vector<std::uint8_t>& datagram) {
        return stream.Handle(datagram.data(), datagram.size(), reported);
    }
    CCollectingSink sink;
    // Members are constructed in the order they are declared, so sink has to stay above the stream
    // that is given it.
    CDatagramStream stream{sink};
    // Handle sets this once the pass has had its stream report, and the caller clears it to begin
    // a new pass. Left alone, it limits a test to one report.
    bool reported = false;
};

TEST_F(DatagramStreamTest, SequenceGapIsReportedOnceAndTheStreamFollowsIt) {
    for (const std::uint32_t sequence : {3U, 4U, 5U, 6U}) {
        Feed(Datagram(kKind16Bit, sequence, 4, 8));
    }
    sink.syncLost = 0;  // the first datagram seen after start is a gap of its own
    Feed(Datagram(kKind16Bit, 8, 4, 8));
    EXPECT_EQ(sink.syncLost, 1);
    Feed(Datagram(kKind16Bit, 9, 4, 8));
    EXPECT_EQ(sink.syncLost, 1) << "9 follows 8";
    // Despite the name this is the number of the last sample datagram, 9 after 9, and not the one
    // due next.
    EXPECT_EQ(stream.ExpectedSequence(), 9U);
    sink.syncLost = 0;
    Feed(Datagram(kKind16Bit, 0, 4, 8));
    Feed(Datagram(kKind16Bit, 1, 4, 8));
    EXPECT_EQ(sink.syncLost, 0) << "sequence 0 restarts the count without a gap";
    // Every datagram is staged, gap or not.
    EXPECT_EQ(stream.Staged(), 8U * 8U);
}

TEST_F(DatagramStreamTest, WidthComesFromTheKindBits) {
    struct Case {
        std::uint16_t kind;
        std::size_t staged;  // from 12 values with 36 bytes present
    };
    // Bit 0x0002 means 2 bytes per value and 0x0004 means 3, so 12 values give 24 or 36 bytes.
    // With both set, 0x0006, the 2-byte width wins; with neither, nothing is staged.
    for (const Case c :
         {Case{0x0002, 24}, Case{0x0004, 36}, Case{0x0006, 24}, Case{0x0001, 0}, Case{0x0000, 0}}) {
        // A new stream for each case, because bytes staged at one width would be handed over when
        // the next case changes it.
        CCollectingSink fresh;
        CDatagramStream s(fresh);
        bool passReported = false;
        const auto d = Datagram(c.kind, 0, 12, 36);
        EXPECT_EQ(s.Handle(d.data(), d.size(), passReported), CDatagramStream::Result::kSamples);
        EXPECT_EQ(s.Staged(), c.staged) << "kind " << c.kind;
        EXPECT_TRUE(passReported) << "a width-less datagram still reports";
    }
}

TEST_F(DatagramStreamTest, SignalReportsTouchNeitherSequenceNorStagingNorThePassReport) {
    Feed(Datagram(kKind16Bit, 3, 4, 8));
    sink.reports.clear();
    reported = false;
    // Sequence 77 would be a gap after 3 if signal reports were counted.
    auto signal = Datagram(kKindSignal, 77, 0, kSignalRecordBytes);
    WriteSignalRecord({14200000, -2700, 1}, signal.data() + kDatagramHeaderBytes);
    EXPECT_EQ(Feed(signal), CDatagramStream::Result::kSignal);
    ASSERT_EQ(sink.signals.size(), 1U);
    EXPECT_EQ(sink.signals[0].frequency, 14200000);
    EXPECT_EQ(sink.signals[0].bandwidth, -2700);
    EXPECT_EQ(sink.signals[0].mode, 1);
    EXPECT_FALSE(reported);
    EXPECT_EQ(stream.ExpectedSequence(), 3U);
    EXPECT_EQ(stream.Staged(), 8U);
}

TEST_F(DatagramStreamTest, ShortDatagramsAreDroppedUntouched) {
    Feed(Datagram(kKind16Bit, 1, 4, 8));
    const std::size_t staged = stream.Staged();
    for (std::size_t size : {0UL, 1UL, 19UL}) {
        std::vector<std::uint8_t> bytes(size, 0xFF);
        EXPECT_EQ(Feed(bytes), CDatagramStream::Result::kTooShort);
    }
    // One byte less than a full record: a complete header alone does not make a signal report.
    auto signal = Datagram(kKindSignal, 0, 0, kSignalRecordBytes - 1);
    EXPECT_EQ(Feed(signal), CDatagramStream::Result::kTooShort);
    EXPECT_TRUE(sink.signals.empty());
    EXPECT_EQ(stream.Staged(), staged);
    EXPECT_EQ(stream.ExpectedSequence(), 1U);
    EXPECT_EQ(sink.syncLost, 0);
}

TEST_F(DatagramStreamTest, OnlyWholePairsThatArrivedAreStaged) {
    struct Case {
        std::uint16_t kind;
        std::uint32_t count;
        std::size_t present;
        std::size_t staged;
    };
    // What is staged is the smaller of the bytes claimed and the bytes present, cut down to whole
    // pairs of 4 bytes (16-bit) or 6 (24-bit). So 4075 bytes present give 1018 pairs, 4072 bytes,
    // or 679 pairs, 4074 bytes.
    const Case cases[] = {
        {kKind16Bit, 1000, 2000, 2000},        // exact
        {kKind16Bit, 1000, 1000, 1000},        // claims more than arrived
        {kKind16Bit, 0xFFFFFFFF, 4075, 4072},  // the count overflows 32 bits when multiplied
        {kKind24Bit, 0x60000000, 4075, 4074},
        {kKind24Bit, 3, 18, 6},  // an odd count: the half pair is not staged
        {kKind16Bit, 1000, 3, 0},
    };
    for (const Case& c : cases) {
        CCollectingSink fresh;
        CDatagramStream s(fresh);
        bool passReported = false;
        const auto d = Datagram(c.kind, 0, c.count, c.present);
        s.Handle(d.data(), d.size(), passReported);
        EXPECT_EQ(s.Staged(), c.staged) << c.count << " values, " << c.present << " bytes";
    }
}

// Each datagram is filled with its own index, so the bytes show where they came from. 32 of them
// at 2000 bytes make the 64000, and the 33rd stays staged.
TEST_F(DatagramStreamTest, FirstBlockOfA1000Value16BitStreamHolds64000Bytes) {
    for (std::uint32_t i = 0; i < 33; ++i) {
        Feed(Datagram(kKind16Bit, i, 1000, 2000, static_cast<std::uint8_t>(i)));
    }
    ASSERT_EQ(sink.blocks.size(), 1U);
    EXPECT_EQ(sink.blocks[0].bytes.size(), 64000U);
    EXPECT_EQ(sink.blocks[0].width, 2);
    EXPECT_EQ(sink.blocks[0].bytes[63999], 31) << "the 32nd datagram ends the block";
    EXPECT_EQ(stream.Staged(), 2000U);
    EXPECT_EQ(sink.reports.size(), 1U) << "one report per pass";
    EXPECT_EQ(sink.reports[0], std::make_pair(7100000U, 192000U));
}

// A block has a single width, so the 200 staged 16-bit bytes must leave before any 24-bit bytes
// are added. The fills 0xAA and 0xBB would show up a mixture.
TEST_F(DatagramStreamTest, AWidthChangeHandsTheStagedBytesOverWithTheirOwnWidth) {
    Feed(Datagram(kKind16Bit, 1, 100, 200, 0xAA));
    Feed(Datagram(kKind24Bit, 2, 100, 300, 0xBB));
    ASSERT_EQ(sink.blocks.size(), 1U);
    EXPECT_EQ(sink.blocks[0].width, 2);
    EXPECT_EQ(sink.blocks[0].bytes, std::vector<std::uint8_t>(200, 0xAA));
    EXPECT_EQ(stream.Staged(), 300U);
    // A width-less datagram stages nothing and does not end the block.
    Feed(Datagram(0x0001, 3, 100, 300));
    EXPECT_EQ(sink.blocks.size(), 1U);
    EXPECT_EQ(stream.Staged(), 300U);
}

// Discarding drops the bytes but not the count: 42 still follows 41, so no gap is reported for
// data thrown away on purpose.
TEST_F(DatagramStreamTest, DiscardKeepsTheExpectedSequence) {
    Feed(Datagram(kKind16Bit, 41, 100, 200));
    stream.DiscardStaged();
    EXPECT_EQ(stream.Staged(), 0U);
    sink.syncLost = 0;
    Feed(Datagram(kKind16Bit, 42, 100, 200, 0x5A));
    EXPECT_EQ(sink.syncLost, 0);
    EXPECT_EQ(stream.Staged(), 200U);
}

}  // namespace
}  // namespace kestrel
