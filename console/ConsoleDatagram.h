#pragma once
// The console's UDP datagrams and what the listener does with each one: the sequence check, the
// once-a-pass report of centre frequency and sample rate, signal reports, and the staging of
// sample payloads into 65536-byte blocks for Data Main. No sockets here, so every rule can be
// driven directly by tests and fuzzers.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/MsgThread.h"
#include "core/Payload.h"
#include "core/RawSampleBlock.h"

namespace kestrel {

inline constexpr std::size_t kDatagramHeaderBytes = 20;
inline constexpr std::size_t kSignalRecordBytes = 12;
inline constexpr std::size_t kSignalDatagramBytes = kDatagramHeaderBytes + kSignalRecordBytes;
inline constexpr std::size_t kMaxDatagramBytes = 4095;  // the receive size
inline constexpr std::uint16_t kKindSignal = 8;
inline constexpr std::uint16_t kKind16Bit = 0x0002;
inline constexpr std::uint16_t kKind24Bit = 0x0004;
inline constexpr std::size_t kStagingCapacity = 65536;

// The first 20 bytes of every datagram, little-endian on the wire.
struct ConsoleDatagramHeader {
    std::uint16_t kind = 0;
    std::uint16_t reserved = 0;
    std::uint32_t centreFrequency = 0;  // Hz
    std::uint32_t sampleRate = 0;       // complex pairs per second
    std::uint32_t valueCount = 0;       // I and Q each counted
    std::uint32_t sequence = 0;
};

// The console's own channel, as reported by a kind-8 datagram.
struct ConsoleSignalRecord {
    std::int32_t frequency = 0;  // Hz
    std::int32_t bandwidth = 0;  // Hz
    std::int32_t mode = 0;       // the console's mode code, passed on unchanged
};

// A signal record travelling with "RegMsgZUZ::nMsgCurrSignal"; its last receiver frees it.
class ConsoleSignalPayload final : public Payload {
  public:
    explicit ConsoleSignalPayload(const ConsoleSignalRecord& record_) : record(record_) {}
    ConsoleSignalRecord record;
};

// Reads the header; false when fewer than 20 bytes are given.
bool ReadDatagramHeader(const std::uint8_t* data, std::size_t size, ConsoleDatagramHeader& header);
// Writes the 20 header bytes.
void WriteDatagramHeader(const ConsoleDatagramHeader& header, std::uint8_t* out);
// Reads the 12 record bytes.
ConsoleSignalRecord ReadSignalRecord(const std::uint8_t* data);
void WriteSignalRecord(const ConsoleSignalRecord& record, std::uint8_t* out);

// Bytes per value of a sample datagram's kind: 2 (0x0002 set, also when both are), 3 (0x0004),
// or 0 when it carries no samples.
int BytesPerValue(std::uint16_t kind);

// Where the stream's results go. Called on the listener's thread, one datagram at a time.
class IDatagramSink {
  public:
    IDatagramSink() = default;
    IDatagramSink(const IDatagramSink&) = delete;
    IDatagramSink& operator=(const IDatagramSink&) = delete;
    virtual ~IDatagramSink() = default;

    virtual void OnSignal(const ConsoleSignalRecord& record) = 0;
    virtual void OnSyncLost() = 0;
    // The first sample datagram of a receive pass.
    virtual void OnStreamReport(std::uint32_t centreFrequency, std::uint32_t sampleRate) = 0;
    // A staged block, bytes long, of values bytesPerValue wide; ownership passes to the sink.
    virtual void OnBlock(std::unique_ptr<RawSampleBlock> block, std::size_t bytes,
                         int bytesPerValue) = 0;
};

class CDatagramStream {
  public:
    enum class Result { kSignal, kSamples, kTooShort };

    // log: the thread the stream runs on, whose Log carries its lines; without one (tools,
    // tests) they go straight to the log.
    explicit CDatagramStream(IDatagramSink& sink, const CMsgThread* log = nullptr);

    // Handles one whole datagram. reported is the receive pass's flag: the first sample datagram
    // of a pass sets it and reports frequency and rate. A datagram shorter than its header (or a
    // signal datagram shorter than its record) is dropped untouched and gives kTooShort.
    Result Handle(const std::uint8_t* data, std::size_t size, bool& reported);

    // Forgets the staged bytes (a new session must not start with old samples). The expected
    // sequence number stays.
    void DiscardStaged() { m_nStaged = 0; }

    std::size_t Staged() const { return m_nStaged; }
    std::uint32_t ExpectedSequence() const { return m_nExpected; }

  private:
    void CheckSequence(std::uint32_t sequence);
    void HandOver();
    void Stage(const std::uint8_t* payload, std::size_t bytes, int bytesPerValue);

    IDatagramSink& m_sink;
    const CMsgThread* m_pLog;
    std::uint32_t m_nExpected = 0;
    std::size_t m_nStaged = 0;
    int m_nStagedWidth = 0;
    // The block being filled, kStagingCapacity bytes: handed over as it is, the next one made
    // when the next payload arrives.
    std::unique_ptr<RawSampleBlock> m_pStaging;
};

}  // namespace kestrel
