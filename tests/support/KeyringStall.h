#pragma once
// The private keyring of scripts/with-test-services.sh, stopped (SIGSTOP) for the life of a
// CKeyringStall and resumed after, so that tests see a Secret Service that does not answer; and
// a loop runner for code that answers through GLib's main context.
// GLib's headers use a member named like Qt's "signals" keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "console/ConnectSettings.h"

namespace kestrel::testing {

inline bool KeyringAnswers() {
    return std::getenv("KESTREL_TEST_KEYRING") != nullptr;
}

// The process that owns the Secret Service's name on the session bus, or 0.
inline pid_t SecretServicePid() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        g_clear_error(&error);
        return 0;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixProcessID", g_variant_new("(s)", "org.freedesktop.secrets"),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    g_object_unref(bus);
    if (reply == nullptr) {
        g_clear_error(&error);
        return 0;
    }
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    return static_cast<pid_t>(pid);
}

class CKeyringStall {
  public:
    CKeyringStall() : m_pid(SecretServicePid()) {
        if (m_pid > 0) {
            kill(m_pid, SIGSTOP);
        }
    }
    CKeyringStall(const CKeyringStall&) = delete;
    CKeyringStall& operator=(const CKeyringStall&) = delete;
    ~CKeyringStall() { Resume(); }

    bool Stalled() const { return m_pid > 0; }
    void Resume() {
        if (m_pid > 0) {
            kill(m_pid, SIGCONT);
            m_pid = 0;
        }
    }

  private:
    pid_t m_pid;
};

// Runs the thread's GLib main context until done() holds; false if limit passed first.
inline bool RunGlibUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        if (g_main_context_iteration(nullptr, FALSE) == FALSE) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

// A store's answers, waited for on the GLib main context.
inline IPasswordStore::Reading ReadNow(IPasswordStore& store, std::string_view value) {
    std::optional<IPasswordStore::Reading> answer;
    store.Read(value, [&answer](const IPasswordStore::Reading& reading) { answer = reading; });
    RunGlibUntil([&answer] { return answer.has_value(); });
    return answer.value_or(IPasswordStore::Reading{});
}
inline IPasswordStore::Protection ProtectNow(IPasswordStore& store, std::string_view password) {
    std::optional<IPasswordStore::Protection> answer;
    store.Protect(password,
                  [&answer](const IPasswordStore::Protection& stored) { answer = stored; });
    RunGlibUntil([&answer] { return answer.has_value(); });
    return answer.value_or(IPasswordStore::Protection{});
}

}  // namespace kestrel::testing
