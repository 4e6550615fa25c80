// Any sequence of datagrams through the listener's stream rules. The input is cut into
// datagrams by two-byte length prefixes; every block handed over must be whole pairs of one
// width and fit the staging buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/ConsoleDatagram.h"

namespace {

class CCheckingSink : public kestrel::IDatagramSink {
  public:
    void OnSignal(const kestrel::ConsoleSignalRecord& /*record*/) override {}
    void OnSyncLost() override {}
    void OnStreamReport(std::uint32_t /*centre*/, std::uint32_t /*rate*/) override {}
    void OnBlock(std::unique_ptr<kestrel::RawSampleBlock> block, std::size_t bytes,
                 int width) override {
        if (block == nullptr || block->Size() != bytes || bytes == 0 ||
            bytes > kestrel::kStagingCapacity || (width != 2 && width != 3) ||
            bytes % (2 * static_cast<std::size_t>(width)) != 0) {
            std::abort();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CCheckingSink sink;
    kestrel::CDatagramStream stream(sink);
    bool reported = false;
    while (size >= 2) {
        std::size_t length = static_cast<std::size_t>(data[0] | (data[1] << 8)) % 4096;
        data += 2;
        size -= 2;
        if (length > size) {
            length = size;
        }
        stream.Handle(data, length, reported);
        if (stream.Staged() > kestrel::kStagingCapacity) {
            std::abort();
        }
        data += length;
        size -= length;
        if (length % 7 == 0) {
            reported = false;  // a new receive pass now and then
        }
    }
    return 0;
}
