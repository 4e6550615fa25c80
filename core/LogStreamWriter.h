#pragma once
// The log window of a program without windows: every log line is written at once, with its
// arrival time, to a stream (standard error, or a file).
#include <cstdio>
#include <mutex>

#include "core/WindowMessage.h"

namespace kestrel {

class CLogStreamWriter final : public IMessageWindow {
  public:
    explicit CLogStreamWriter(std::FILE* stream) : m_pStream(stream) {}

    // Takes the log's "RegMsgZUZ::nMsgAddText" lines; the replay markers carry no line.
    bool PostMessage(WindowMessage message) override;

  private:
    std::mutex m_lock;
    std::FILE* m_pStream;
};

}  // namespace kestrel
