#pragma once
// What core code needs of a window: somewhere to post a registered message with owned
// parameters, from any thread. The user interface implements it on its event loop; tests and
// headless tools implement it on a queue or a stream.
#include <cstdint>
#include <string>
#include <utility>

#include "core/Payload.h"

namespace kestrel {

struct WindowMessage {
    unsigned id = 0;          // a registered message number
    std::int64_t wParam = 0;  // plain numbers only; heap data travels in the payload
    std::int64_t lParam = 0;
    PayloadPtr payload = nullptr;
};

class IMessageWindow {
  public:
    IMessageWindow() = default;
    IMessageWindow(const IMessageWindow&) = delete;
    IMessageWindow& operator=(const IMessageWindow&) = delete;
    virtual ~IMessageWindow() = default;

    // Thread-safe and non-blocking. Returns false when the message could not be queued; its
    // payload is freed in that case.
    virtual bool PostMessage(WindowMessage message) = 0;
};

// A log line travelling to a window: (source, text).
class LogLinePayload final : public Payload {
  public:
    LogLinePayload(std::string source_, std::string text_)
        : source(std::move(source_)), text(std::move(text_)) {}
    std::string source;
    std::string text;
};

// The two markers that bracket the replay of lines logged before the log window attached. They
// travel in wParam of "RegMsgZUZ::nMsgAddText" without a payload; lines always carry one.
enum class LogReplayMarker : std::int64_t { kEnd = 1, kBegin = 2 };

}  // namespace kestrel
