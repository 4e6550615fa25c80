#pragma once
// Process-wide state that workers read before the application object exists: the application's
// running and closing flags and its main window. The application object owns and sets them.
#include <atomic>

#include "core/WindowMessage.h"

namespace kestrel {

std::atomic<bool>& AppRunningFlag();
std::atomic<bool>& AppClosingFlag();

inline bool IsAppRunning() {
    return AppRunningFlag().load(std::memory_order_acquire);
}
inline bool IsAppClosing() {
    return AppClosingFlag().load(std::memory_order_acquire);
}

// The window that receives the workers' messages (the main frame), or null.
IMessageWindow* GetMainWindow();
void SetMainWindow(IMessageWindow* window);

// The one way workers post to the main window, from any thread:
// PostToMainWindow({.id = RegMsgZUZ::nMsgCommsStatus, .lParam = 1}). Returns false when there is
// no main window or it refused the message; the payload is freed then.
bool PostToMainWindow(WindowMessage message);

}  // namespace kestrel
