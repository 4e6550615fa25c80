// Any byte stream from the console through the frame reader, in pieces whose sizes come from the
// input, and every frame's text through the reply parser.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/ConsoleFrame.h"
#include "console/ConsoleXml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::size_t piece = 1 + data[0] % 97;
    ++data;
    --size;
    kestrel::CFrameReader reader;
    std::string text;
    for (std::size_t at = 0; at < size; at += piece) {
        reader.Append(data + at, piece < size - at ? piece : size - at);
        for (auto event = reader.Next(text); event != kestrel::CFrameReader::Event::kNeedMore;
             event = reader.Next(text)) {
            if (event == kestrel::CFrameReader::Event::kFrame) {
                const kestrel::ConsoleReply reply = kestrel::ParseConsoleReply(text);
                if (reply.command.size() > text.size()) {
                    std::abort();
                }
            }
        }
        if (reader.Buffered() > kestrel::kMaxFrameBytes + piece) {
            std::abort();
        }
    }
    return 0;
}
