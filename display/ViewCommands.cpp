/*
 * Translates menu and button command ids back into the values they stand for, and prepares text
 * for menu captions. Modes, steps and ratios are looked up in the header's tables, bandwidths are
 * computed from the id, and soundcards and sets become indices into lists whose current length the
 * caller passes.
 */
#include "display/ViewCommands.h"

#include <algorithm>

namespace kestrel {

namespace {

// The id range is fixed but the list is not: with first 5320, id 5322 is index 2, valid for three
// entries and nothing for two.
std::optional<std::size_t> IndexInRange(int id, int first, int last, std::size_t count) {
    if (id < first || id > last) {
        return std::nullopt;
    }
    const auto index = static_cast<std::size_t>(id - first);
    return index < count ? std::optional<std::size_t>(index) : std::nullopt;
}

}  // namespace

// Callers must tell an empty result from 0: id 5360 gives 0, id 5370 gives nothing.
std::optional<std::int32_t> StepForCommand(int id) {
    if (id < ViewCommand::kStepFirst || id > ViewCommand::kStepLast) {
        return std::nullopt;
    }
    const auto* button = std::find_if(kStepButtons.begin(), kStepButtons.end(),
                                      [id](const StepButton& b) { return b.id == id; });
    return button == kStepButtons.end() ? 0 : button->stepHz;
}

// The table has gaps, so an id inside the mode range can still map to nothing, as 5063 does for
// mode 3.
std::optional<int> ModeForCommand(int id) {
    const auto* item = std::find_if(
        kModeMenu.begin(), kModeMenu.end(),
        [id](const ModeMenuItem& m) { return ViewCommand::kModeFirst + m.mode == id; });
    return item == kModeMenu.end() ? std::nullopt : std::optional<int>(item->mode);
}

std::optional<int> BandwidthKhzForCommand(int id) {
    const int khz = id - ViewCommand::kBandwidthFirst;
    // 5264 gives 64 kHz; 5200 and 5265 give nothing, although both lie in the bandwidth id range.
    return khz >= 1 && khz <= kBandwidthMaxKhz ? std::optional<int>(khz) : std::nullopt;
}

std::optional<int> RatioForCommand(int id) {
    const auto* item = std::find_if(kRatioItems.begin(), kRatioItems.end(),
                                    [id](const RatioItem& r) { return r.id == id; });
    return item == kRatioItems.end() ? std::nullopt : std::optional<int>(item->ratio);
}

std::optional<std::size_t> SoundcardForCommand(int id, std::size_t count) {
    return IndexInRange(id, ViewCommand::kSoundcardFirst, ViewCommand::kSoundcardLast, count);
}

std::optional<std::size_t> SetForCommand(int id, std::size_t count) {
    return IndexInRange(id, ViewCommand::kSetFirst, ViewCommand::kSetLast, count);
}

std::string LiteralMenuText(std::string_view text) {
    std::string literal;
    literal.reserve(text.size());
    for (const char c : text) {
        literal += c;
        if (c == '&') {
            literal += '&';
        }
    }
    return literal;
}

}  // namespace kestrel
