/*
 * Holds log lines back until a window is attached, then posts them to it as messages. m_lock
 * guards the window, the pending lines and the drop count and stays held during each post, so the
 * window's PostMessage must not write to this log itself.
 */
#include "core/Logfile.h"

#include "core/AppState.h"
#include "core/RegisteredMessages.h"

namespace kestrel {

CLogfile& GetLogfile() {
    static CLogfile logfile;
    return logfile;
}

void CLogfile::Write(std::string_view source, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = StrFormatV(format, args);
    va_end(args);
    WriteText(source, text);
}

void CLogfile::WriteText(std::string_view source, std::string_view text) {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_pWindow != nullptr) {
        PostToWindow(source, text);
        return;
    }
    // When full, the newest lines are lost, not the oldest; SetWindow reports their number.
    if (m_pending.size() >= kMaxPendingLines) {
        ++m_nDropped;
        return;
    }
    m_pending.emplace_back(source, text);
}

void CLogfile::SetWindow(IMessageWindow* window) {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_pWindow = window;
    if (window == nullptr || (m_pending.empty() && m_nDropped == 0)) {
        return;
    }
    // The lock is held for the whole replay, so a line written meanwhile by another thread arrives
    // after the end marker.
    PostMarker(LogReplayMarker::kBegin);
    for (const auto& [source, text] : m_pending) {
        PostToWindow(source, text);
    }
    if (m_nDropped != 0) {
        PostToWindow("Log", StrFormat("%zu further lines were dropped before the log window opened",
                                      m_nDropped));
    }
    PostMarker(LogReplayMarker::kEnd);
    m_pending.clear();
    m_pending.shrink_to_fit();
    m_nDropped = 0;
}

std::size_t CLogfile::PendingCount() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_pending.size();
}

void CLogfile::PostToWindow(std::string_view source, std::string_view text) {
    // Lines are discarded once the program is closing, including pending ones during a replay.
    if (IsAppClosing()) {
        return;
    }
    WindowMessage message;
    message.id = RegMsgZUZ::nMsgAddText;
    message.payload = std::make_unique<LogLinePayload>(std::string(source), std::string(text));
    m_pWindow->PostMessage(std::move(message));  // a failed post frees the line with the message
}

void CLogfile::PostMarker(LogReplayMarker marker) {
    WindowMessage message;
    message.id = RegMsgZUZ::nMsgAddText;
    // wParam tells begin from end; the missing payload tells a marker from a line.
    message.wParam = static_cast<std::int64_t>(marker);
    m_pWindow->PostMessage(std::move(message));
}

}  // namespace kestrel
