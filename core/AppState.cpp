/*
 * Keeps the running flag, the closing flag and the main window pointer as atomics that threads
 * share without a lock.
 */
#include "core/AppState.h"

#include <utility>

namespace kestrel {
namespace {
std::atomic<IMessageWindow*> g_mainWindow{nullptr};
}  // namespace

std::atomic<bool>& AppRunningFlag() {
    static std::atomic<bool> running{false};
    return running;
}

std::atomic<bool>& AppClosingFlag() {
    static std::atomic<bool> closing{false};
    return closing;
}

IMessageWindow* GetMainWindow() {
    return g_mainWindow.load(std::memory_order_acquire);
}

void SetMainWindow(IMessageWindow* window) {
    g_mainWindow.store(window, std::memory_order_release);
}

// The pointer is loaded once, so the null test and the call use the same window even if another
// thread replaces it between them.
bool PostToMainWindow(WindowMessage message) {
    IMessageWindow* window = GetMainWindow();
    return window != nullptr && window->PostMessage(std::move(message));
}

}  // namespace kestrel
