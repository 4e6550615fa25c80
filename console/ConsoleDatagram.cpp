/*
 * Converts datagram headers and signal records to and from little-endian bytes, and turns a run of
 * datagrams into calls on the sink. Handle reads the header, then either passes a signal record on
 * or checks the sequence, reports the stream and stages the payload. Stage gathers payloads in one
 * block, which HandOver gives away only when the next payload does not fit or has another width.
 * The last staged bytes therefore wait until another payload pushes them out or DiscardStaged
 * drops them.
 */
#include "console/ConsoleDatagram.h"

#include <algorithm>
#include <cstring>

#include "console/LittleEndian.h"
#include "core/Format.h"

namespace kestrel {

bool ReadDatagramHeader(const std::uint8_t* data, std::size_t size, ConsoleDatagramHeader& header) {
    if (size < kDatagramHeaderBytes) {
        return false;
    }
    header.kind = ReadLe16(data);
    header.reserved = ReadLe16(data + 2);
    header.centreFrequency = ReadLe32(data + 4);
    header.sampleRate = ReadLe32(data + 8);
    header.valueCount = ReadLe32(data + 12);
    header.sequence = ReadLe32(data + 16);
    return true;
}

void WriteDatagramHeader(const ConsoleDatagramHeader& header, std::uint8_t* out) {
    WriteLe16(out, header.kind);
    WriteLe16(out + 2, header.reserved);
    WriteLe32(out + 4, header.centreFrequency);
    WriteLe32(out + 8, header.sampleRate);
    WriteLe32(out + 12, header.valueCount);
    WriteLe32(out + 16, header.sequence);
}

ConsoleSignalRecord ReadSignalRecord(const std::uint8_t* data) {
    ConsoleSignalRecord record;
    record.frequency = static_cast<std::int32_t>(ReadLe32(data));
    record.bandwidth = static_cast<std::int32_t>(ReadLe32(data + 4));
    record.mode = static_cast<std::int32_t>(ReadLe32(data + 8));
    return record;
}

void WriteSignalRecord(const ConsoleSignalRecord& record, std::uint8_t* out) {
    WriteLe32(out, static_cast<std::uint32_t>(record.frequency));
    WriteLe32(out + 4, static_cast<std::uint32_t>(record.bandwidth));
    WriteLe32(out + 8, static_cast<std::uint32_t>(record.mode));
}

int BytesPerValue(std::uint16_t kind) {
    if ((kind & kKind16Bit) != 0) {
        return 2;
    }
    if ((kind & kKind24Bit) != 0) {
        return 3;
    }
    return 0;
}

CDatagramStream::CDatagramStream(IDatagramSink& sink, const CMsgThread* log)
    : m_sink(sink), m_pLog(log) {}

CDatagramStream::Result CDatagramStream::Handle(const std::uint8_t* data, std::size_t size,
                                                bool& reported) {
    ConsoleDatagramHeader header;
    if (!ReadDatagramHeader(data, size, header)) {
        return Result::kTooShort;
    }
    // The whole kind is compared, not one bit: 0x000A goes on as 16-bit samples. Signal datagrams
    // return before the sequence check and so never move the expected number.
    if (header.kind == kKindSignal) {
        if (size < kSignalDatagramBytes) {
            return Result::kTooShort;
        }
        m_sink.OnSignal(ReadSignalRecord(data + kDatagramHeaderBytes));
        return Result::kSignal;
    }

    CheckSequence(header.sequence);
    if (!reported) {
        reported = true;
        m_sink.OnStreamReport(header.centreFrequency, header.sampleRate);
    }

    const int width = BytesPerValue(header.kind);
    // A kind without samples has still been counted in the sequence and may have made the pass's
    // report.
    if (width == 0) {
        return Result::kSamples;
    }
    // The count may claim more than arrived: only the whole pairs that arrived are staged.
    const std::uint64_t claimed = std::uint64_t{header.valueCount} * static_cast<unsigned>(width);
    // Cannot wrap, because ReadDatagramHeader has already refused sizes below 20.
    const std::uint64_t arrived = size - kDatagramHeaderBytes;
    const std::size_t pairBytes = 2 * static_cast<std::size_t>(width);
    const std::size_t bytes =
        static_cast<std::size_t>(std::min(claimed, arrived)) / pairBytes * pairBytes;
    Stage(data + kDatagramHeaderBytes, bytes, width);
    return Result::kSamples;
}

void CDatagramStream::CheckSequence(std::uint32_t sequence) {
    // Zero restarts the count without a loss report, so 1 is expected next.
    if (sequence == 0) {
        m_nExpected = 0;
        return;
    }
    ++m_nExpected;
    // A gap is reported once, however long it is: after 5, an 8 meets the expected 6, gives one
    // OnSyncLost and sets the count to 8, so 9 is in step again.
    if (m_nExpected != sequence) {
        m_sink.OnSyncLost();
        m_nExpected = sequence;
    }
}

void CDatagramStream::Stage(const std::uint8_t* payload, std::size_t bytes, int bytesPerValue) {
    if (bytes == 0) {
        return;
    }
    // A block never mixes widths: what is staged goes out with its own width first.
    if (m_nStaged > 0 &&
        (bytesPerValue != m_nStagedWidth || m_nStaged + bytes > kStagingCapacity)) {
        HandOver();
    }
    if (m_pStaging == nullptr) {
        // Needed for the first payload and after each HandOver, which leaves the pointer empty.
        // After DiscardStaged the old block is still here and is filled again from its start.
        m_pStaging = RawSampleBlock::Allocate(kStagingCapacity);
        if (m_pStaging == nullptr) {
            LogVia(m_pLog, "UDP Listener",
                   StrFormat("Out of memory: %zu staged bytes dropped", m_nStaged + bytes));
            m_nStaged = 0;
            return;
        }
    }
    m_nStagedWidth = bytesPerValue;
    std::memcpy(m_pStaging->Data() + m_nStaged, payload, bytes);
    m_nStaged += bytes;
}

// Needs a block, which m_nStaged > 0 ensures in Stage. Payloads of 4072 bytes go out 16 at a time,
// as 65152 bytes, because a seventeenth would pass 65536.
void CDatagramStream::HandOver() {
    // The staged bytes go as they lie, without a copy.
    m_pStaging->Shorten(m_nStaged);
    m_sink.OnBlock(std::move(m_pStaging), m_nStaged, m_nStagedWidth);
    m_nStaged = 0;
}

}  // namespace kestrel
