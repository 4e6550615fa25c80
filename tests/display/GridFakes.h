/*
 * Replaces the grid's four interfaces with in-memory objects that a test owns, steers and
 * inspects. Commands enter through the overrides and are appended to public vectors in call order.
 * Answers go the other way: the query overrides read public fields that the test fills beforehand.
 * Queries leave no trace in the vectors, so a test can compare a whole list however often the grid
 * polled. No command changes the answer to a query except in the settings class, which logs
 * nothing and returns the last value set.
 */
#pragma once
// Recording stand-ins for the channel grid's ports: every call becomes one line of text, so a
// test compares what reached the engine, the console and the panes with a list. The settings
// are kept in plain fields.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Format.h"
#include "core/RegistryOptions.h"
#include "display/ChannelEngine.h"
#include "display/GridPanes.h"
#include "display/GridSettings.h"

namespace kestrel::testing {

class CRecordingEngine : public IChannelEngine {
  public:
    void SetChannel(int k, int index, const std::string& title) override {
        calls.push_back(StrFormat("channel %d %d %s", k, index, title.c_str()));
    }
    // The call is only logged: soundcardOpen stays as it was, so a test that wants the card
    // reported open sets that flag itself.
    void OpenSoundcard(int k, const std::string& name, unsigned deviceId) override {
        calls.push_back(StrFormat("open %d %s %u", k, name.c_str(), deviceId));
    }
    void CloseSoundcard(int k) override { calls.push_back(StrFormat("close %d", k)); }
    // Not a call: the soundcards given, the one of the stored name ticked.
    std::vector<SoundcardEntry> Soundcards(const std::string& name,
                                           unsigned /*deviceId*/) const override {
        // Works on a copy, because the method is const and the ticks depend on the name asked for.
        // Any chosen flag the test stored is overwritten. Entries sharing the name are all ticked,
        // and an unmatched name leaves none ticked.
        std::vector<SoundcardEntry> entries = soundcards;
        for (SoundcardEntry& entry : entries) {
            entry.chosen = entry.name == name;
        }
        return entries;
    }
    void SetMode(int k, int mode) override { calls.push_back(StrFormat("mode %d %d", k, mode)); }
    void SetFilter(int k, int first, int second) override {
        calls.push_back(StrFormat("filter %d %d %d", k, first, second));
    }
    void SetOffset(int k, int offsetHz) override {
        calls.push_back(StrFormat("offset %d %d", k, offsetHz));
    }
    void SetChannelActive(int k, bool active) override {
        calls.push_back(StrFormat("active %d %d", k, active ? 1 : 0));
    }
    // Not a call: the grid asks on every update pass.
    bool IsSoundcardOpen(int k) const override {
        // The range check must come before the cast: a k of -1 would turn into a huge index.
        // Channels outside 0 to 14 count as closed.
        return k >= 0 && k < 15 && soundcardOpen[static_cast<std::size_t>(k)];
    }

    // The calls that start with the prefix ("offset", "filter 3", ...), in order.
    std::vector<std::string> Calls(const std::string& prefix) const {
        std::vector<std::string> matching;
        for (const std::string& call : calls) {
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a starts-with test. The prefix is plain text, so "filter 1" also picks up
            // "filter 10 ..."; a trailing space pins the channel.
            if (call.rfind(prefix, 0) == 0) {
                matching.push_back(call);
            }
        }
        return matching;
    }

    std::vector<std::string> calls;
    // The size has to agree with the bound of 15 in IsSoundcardOpen. The empty braces start every
    // flag as false.
    std::array<bool, 15> soundcardOpen{};
    std::vector<SoundcardEntry> soundcards;
};

class CFakeConsole : public IConsolePort {
  public:
    bool IsLinkOpen() const override { return linkOpen; }
    std::uint32_t CentreFrequency() const override { return centre; }
    std::uint32_t SampleRate() const override { return rate; }
    // Commands are recorded whatever linkOpen says, so a test can see what was sent while the link
    // was reported closed.
    void SendCommand(const std::string& text) override { sent.push_back(text); }

    bool linkOpen = false;
    std::uint32_t centre = 0;
    std::uint32_t rate = 0;
    std::vector<std::string> sent;
};

// The grid's settings in memory, starting from the program's defaults.
class CMemoryGridSettings : public IGridSettings {
  public:
    int DecoderRows() const override { return rows; }
    int DecoderColumns() const override { return columns; }
    // Values are stored as given, without clamping, so a test can also hand the grid a layout
    // outside its range.
    void SetDecoderLayout(int newRows, int newColumns) override {
        rows = newRows;
        columns = newColumns;
    }
    int Ratio() const override { return ratio; }
    void SetRatio(int newRatio) override { ratio = newRatio; }
    bool ShowConsole() const override { return showConsole; }
    void SetShowConsole(bool show) override { showConsole = show; }
    std::string SelectionTitle() const override { return selectionTitle; }
    void SetSelectionTitle(const std::string& title) override { selectionTitle = title; }

    int rows = Options::kViewDecoderRows.fallback;
    int columns = Options::kViewDecoderColumns.fallback;
    int ratio = Options::kViewRatio.fallback;
    bool showConsole = Options::kViewShowConsole.fallback;
    std::string selectionTitle = Options::kViewSelectionTitle.fallback;
};

class CRecordingPanes : public IGridPanes {
  public:
    void PaneUpdated(int pane) override { calls.push_back(StrFormat("updated %d", pane)); }
    void PaneTuned(int pane) override { calls.push_back(StrFormat("tuned %d", pane)); }
    void PaneHeaderChanged(int pane) override { calls.push_back(StrFormat("header %d", pane)); }
    void PaneSpectrumCleared(int pane, bool history) override {
        calls.push_back(StrFormat("cleared %d%s", pane, history ? " history" : ""));
    }
    void PaneFed(int pane, const float* bins, const SpectrumSlice& slice, bool waterfall) override {
        // The value printed is bins[0], not bins[slice.start]. It is read only when the slice
        // holds bins; an empty slice prints first=-1, so the pointer is not touched then. Pane 2
        // with start 100, count 50 and a first bin of 1.5 gives "fed 2 100 50 first=1.5".
        calls.push_back(StrFormat("fed %d %zu %zu%s first=%g", pane, slice.start, slice.count,
                                  waterfall ? " waterfall" : "",
                                  slice.count > 0 ? static_cast<double>(bins[0]) : -1.0));
    }
    void GridLaidOut(const GridCells& cells) override {
        calls.push_back(StrFormat("laid out %d", cells.count));
    }
    void SetTitleShown(const std::string& title) override {
        // Kept twice: the log shows when the title changed relative to other calls, while
        // shownTitle holds the latest one.
        calls.push_back("title " + title);
        shownTitle = title;
    }
    // Failures have their own list and do not appear in calls.
    void ShowSaveFailure(const std::string& text) override { saveFailures.push_back(text); }

    std::vector<std::string> calls;
    std::string shownTitle;
    std::vector<std::string> saveFailures;
};

}  // namespace kestrel::testing
