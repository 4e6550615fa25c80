#pragma once
// The program's one log. Any thread writes (source, text) lines; they go to the attached log
// window, or wait (up to a cap) until one attaches.
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Format.h"
#include "core/WindowMessage.h"

namespace kestrel {

class CLogfile {
  public:
    static constexpr std::size_t kMaxPendingLines = 100000;

    CLogfile() = default;
    CLogfile(const CLogfile&) = delete;
    CLogfile& operator=(const CLogfile&) = delete;
    ~CLogfile() = default;

    // Formats printf-style, then writes the line.
    void Write(std::string_view source, const char* format, ...) KESTREL_PRINTF(3, 4);
    // Writes a finished text unchanged; it is never read as a format.
    void WriteText(std::string_view source, std::string_view text);

    // Attaches the window (or detaches with null) and replays the pending lines to it,
    // bracketed by the begin and end markers. With nothing pending only the window is stored.
    void SetWindow(IMessageWindow* window);

    std::size_t PendingCount() const;

  private:
    void PostToWindow(std::string_view source, std::string_view text);  // lock held
    void PostMarker(LogReplayMarker marker);                            // lock held

    mutable std::mutex m_lock;
    IMessageWindow* m_pWindow = nullptr;
    std::vector<std::pair<std::string, std::string>> m_pending;
    std::size_t m_nDropped = 0;
};

CLogfile& GetLogfile();

}  // namespace kestrel
