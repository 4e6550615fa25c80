#pragma once
// The channel grid's command ids and the tables its context menu and mini bar are built from:
// the mode and bandwidth submenus, the tuning-step buttons and the ratio items, and the
// lookups from a command id back to what it stands for. Ids outside a table map to nothing.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

namespace ViewCommand {
inline constexpr int kAddConsole = 32771;
inline constexpr int kAutoPopulate = 32772;
inline constexpr int kChannelDefinitions = 32773;
inline constexpr int kEnable = 32780;
inline constexpr int kEdit = 32785;
inline constexpr int kLayout = 32788;
inline constexpr int kShowConsole = 32813;
inline constexpr int kAudioEnable = 32823;
inline constexpr int kRecordMp3 = 32827;
inline constexpr int kRecordIq = 32828;
inline constexpr int kSetSelector = 25;  // the ribbon's set-selection control
inline constexpr int kModeFirst = 5060;
inline constexpr int kModeLast = 5099;
inline constexpr int kSetFirst = 5100;
inline constexpr int kSetLast = 5199;
inline constexpr int kBandwidthFirst = 5200;
inline constexpr int kBandwidthLast = 5299;
inline constexpr int kSoundcardFirst = 5320;
inline constexpr int kSoundcardLast = 5349;
inline constexpr int kStepFirst = 5350;
inline constexpr int kStepLast = 5369;
inline constexpr int kFilterSlider = 1007;
}  // namespace ViewCommand

inline constexpr std::string_view kRecordingUnavailableTip = "Recording is not available";

struct ModeMenuItem {
    int mode;
    const char* caption;
};
// The Mode submenu, in order; item ids are 5060 + mode.
inline constexpr std::array<ModeMenuItem, 12> kModeMenu{{{0, "LSB"},
                                                         {1, "USB"},
                                                         {2, "DSB"},
                                                         {4, "CW-L"},
                                                         {5, "CW-U"},
                                                         {6, "AM"},
                                                         {7, "FM"},
                                                         {8, "WFM"},
                                                         {10, "Sync: AM"},
                                                         {11, "ECSS: DSB"},
                                                         {12, "ECSS: LSB"},
                                                         {13, "ECSS: USB"}}};

// The Bandwidth submenu: groups of up to ten items of whole kHz, 1 .. 64 kHz, ids 5200 + kHz.
inline constexpr int kBandwidthMaxKhz = 64;
inline constexpr int kBandwidthGroupSize = 10;
inline constexpr std::array<int, 7> kBandwidthGroupStarts{1, 11, 21, 31, 41, 51, 61};
inline int BandwidthGroupLast(int first) {
    return first + kBandwidthGroupSize - 1 < kBandwidthMaxKhz ? first + kBandwidthGroupSize - 1
                                                              : kBandwidthMaxKhz;
}

enum class StepImage { kNone, kUp, kDown };
struct StepButton {
    int id;
    const char* caption;
    std::int32_t stepHz;
    StepImage image;  // the first button of each group shows its arrow with the caption
};
// The mini bar's tuning-step buttons, in order: upward steps, then downward.
inline constexpr std::array<StepButton, 12> kStepButtons{{
    {5364, "1", 1, StepImage::kUp},
    {5365, "10", 10, StepImage::kNone},
    {5366, "100", 100, StepImage::kNone},
    {5367, "1,000", 1000, StepImage::kNone},
    {5368, "10,000", 10000, StepImage::kNone},
    {5369, "100,000", 100000, StepImage::kNone},
    {5355, "1", -1, StepImage::kDown},
    {5354, "10", -10, StepImage::kNone},
    {5353, "100", -100, StepImage::kNone},
    {5352, "1,000", -1000, StepImage::kNone},
    {5351, "10,000", -10000, StepImage::kNone},
    {5350, "100,000", -100000, StepImage::kNone},
}};

struct RatioItem {
    int id;
    const char* caption;
    int ratio;
};
// The Ratio items, as the menu shows them.
inline constexpr std::array<RatioItem, 6> kRatioItems{{{32803, "1:1", 3},
                                                       {32804, "1:2", 4},
                                                       {32805, "1:3", 5},
                                                       {32806, "2:1", 2},
                                                       {32807, "3:1", 1},
                                                       {32808, "Scope Only", 0}}};

// What a command id stands for; none for ids outside the table. A step id without a button
// (5356 .. 5363) is a step of 0.
std::optional<std::int32_t> StepForCommand(int id);
std::optional<int> ModeForCommand(int id);
std::optional<int> BandwidthKhzForCommand(int id);
std::optional<int> RatioForCommand(int id);
// Entries of lists that change (soundcards, channel sets): the index when it is within count.
std::optional<std::size_t> SoundcardForCommand(int id, std::size_t count);
std::optional<std::size_t> SetForCommand(int id, std::size_t count);

// A text shown literally as a menu caption: every "&" doubled, so none becomes a mnemonic.
std::string LiteralMenuText(std::string_view text);

}  // namespace kestrel
