#pragma once
// The program's own settings: single values in the section "Options" of the settings store, in
// five forms (integer, boolean, string, number list, rectangle). Numbers are stored as decimal
// text and read back by the shared number parser, so every 32-bit pattern round-trips. A
// missing value yields the caller's default. A failed write is returned and logged once (until
// a write succeeds again), so a read-only settings file does not flood the log.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/SettingsStore.h"

namespace kestrel {

struct SettingsRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const SettingsRect&) const = default;
};

class CRegistryOptions {
  public:
    static constexpr std::string_view kSection = "Options";

    CRegistryOptions() = default;
    CRegistryOptions(const CRegistryOptions&) = delete;
    CRegistryOptions& operator=(const CRegistryOptions&) = delete;
    ~CRegistryOptions() = default;

    // The store every value goes to; none (the start) reads defaults and fails writes.
    void SetStore(ISettingsStore* store);

    int GetInt(std::string_view name, int fallback);
    bool WriteInt(std::string_view name, int value);

    // True only when the stored number is exactly 1 (a missing value: the default, by the same
    // test).
    bool GetBool(std::string_view name, bool fallback);
    bool WriteBool(std::string_view name, bool value);

    std::string GetString(std::string_view name, std::string_view fallback);
    bool WriteString(std::string_view name, std::string_view value);

    // Numbers joined by "," (each as signed decimal); an empty list is the empty text. A part
    // without digits reads as 0.
    std::vector<std::uint32_t> GetUIntArray(std::string_view name);
    bool WriteUIntArray(std::string_view name, const std::vector<std::uint32_t>& values);

    // Stored under "<name> rect" as the list top,bottom,left,right; anything but exactly four
    // numbers reads as the default.
    SettingsRect GetRect(std::string_view name, const SettingsRect& fallback);
    bool WriteRect(std::string_view name, const SettingsRect& rect);

  private:
    bool Write(std::string_view name, std::string_view value);

    std::mutex m_lock;
    ISettingsStore* m_pStore = nullptr;
    bool m_bWriteFailureLogged = false;
};

CRegistryOptions& GetRegistryOptions();

// Every value name of the program with its form and default, in one place.
namespace Options {

struct IntOption {
    const char* name;
    int fallback;
};
struct BoolOption {
    const char* name;
    bool fallback;
};
struct StringOption {
    const char* name;
    const char* fallback;
};

inline constexpr StringOption kConnectAddress{"CConnectDlg::m_strAddress", "localhost"};
inline constexpr StringOption kConnectPort{"CConnectDlg::m_strPort", "50009"};
inline constexpr StringOption kConnectUdp{"CConnectDlg::m_strUDP", "50009"};
inline constexpr StringOption kConnectPassword{"CConnectDlg::m_strPassword", ""};
inline constexpr BoolOption kConnectAutoConnect{"CConnectDlg::m_bAutoConnect", false};
inline constexpr BoolOption kMainAutoConnect{"CMainFrame::AutoConnect", false};
inline constexpr BoolOption kMainDemodEnable{"CMainFrame::DemodEnable", false};
inline constexpr BoolOption kMainEnhanced{"CMainFrame::Enhanced", false};
inline constexpr BoolOption kMainHighQuality{"CMainFrame::HighQuality", false};
inline constexpr IntOption kMainPalette{"CMainFrame::Palette", 4};
inline constexpr IntOption kMainTheme{"CMainFrame::Theme", 3};
inline constexpr IntOption kMainWaterfallSpeed{"CMainFrame::WaterfallSpeed", 1};
inline constexpr const char* kMainWindowRect = "CMainFrame::windowRect";  // default all 0
inline constexpr IntOption kMainWindowZoom{"CMainFrame::windowZoom", 1};
inline constexpr IntOption kViewDecoderRows{"CKestrelView::m_nDecoderRows", 1};
inline constexpr IntOption kViewDecoderColumns{"CKestrelView::m_nDecoderColumns", 3};
inline constexpr IntOption kViewRatio{"CKestrelView::Ratio", 3};
inline constexpr BoolOption kViewShowConsole{"CKestrelView::m_bShowConsole", true};
inline constexpr StringOption kViewSelectionTitle{"CKestrelView::ChannelSelection::Title", ""};

inline int Get(const IntOption& option) {
    return GetRegistryOptions().GetInt(option.name, option.fallback);
}
inline bool Get(const BoolOption& option) {
    return GetRegistryOptions().GetBool(option.name, option.fallback);
}
inline std::string Get(const StringOption& option) {
    return GetRegistryOptions().GetString(option.name, option.fallback);
}

// Each returns whether the value was written.
inline bool Set(const IntOption& option, int value) {
    return GetRegistryOptions().WriteInt(option.name, value);
}
inline bool Set(const BoolOption& option, bool value) {
    return GetRegistryOptions().WriteBool(option.name, value);
}
inline bool Set(const StringOption& option, std::string_view value) {
    return GetRegistryOptions().WriteString(option.name, value);
}

}  // namespace Options

}  // namespace kestrel
