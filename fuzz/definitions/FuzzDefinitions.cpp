// Any bytes as a definitions file: loading never crashes or hangs, and whatever loads is written
// as a file that loads again to the same list and the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/XMLMgr.h"
#include "definitions/ChannelDefns.h"

namespace {

kestrel::XMLHeaderFacts FixedFacts() {
    kestrel::XMLHeaderFacts facts;
    facts.computerName = "fuzz";
    facts.userName = "fuzz";
    facts.programName = "fuzz_definitions";
    facts.localTime.tm_year = 112;
    facts.localTime.tm_mday = 1;
    return facts;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    kestrel::SetXMLHeaderFactsSource(FixedFacts);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = "/nonexistent/KestrelChannelDefns.xml";
    kestrel::CChannelDefns loaded;
    if (!loaded.LoadText(std::string_view(reinterpret_cast<const char*>(data), size), path).Ok()) {
        return 0;
    }
    const std::string written = loaded.FormatFile(path);
    kestrel::CChannelDefns reloaded;
    if (!reloaded.LoadText(written, path).Ok() || reloaded.FormatFile(path) != written) {
        std::abort();
    }
    return 0;
}
