/*
 * Keeps the state of the grid's panes and turns channel sets, menu commands and console reports
 * into calls on the engine, the console link and the view. m_CurrentDefn is the model's own copy
 * of the chosen set; ApplyChannelSet spreads it over the panes and notes in m_nPaneDefn which
 * definition each one shows, -1 for none. Most edits change the pane's channel, go back into the
 * set through CommitPane and then reach the engine. LoadSettings must precede the first layout and
 * the first set, which use the rows, columns, ratio and console flag it reads.
 */
#include "display/ChannelGridModel.h"

#include <algorithm>
#include <limits>

#include "console/ConsoleXml.h"
#include "core/DemodMode.h"
#include "core/Logfile.h"
#include "core/StringHelper.h"
#include "display/DecoderPaneLayout.h"
#include "display/ViewCommands.h"

namespace kestrel {

namespace {

// Signed 64 bits, so that comparing it with a negative target does not turn that target into a
// huge unsigned number.
constexpr std::int64_t kMaxFrequency = std::numeric_limits<std::uint32_t>::max();

// Where a tuning step lands; none when it would leave 1 Hz .. 2^32 - 1 Hz.
std::optional<std::uint32_t> SteppedFrequency(std::uint32_t frequency, std::int32_t stepHz) {
    // Widened before adding: 500 Hz minus 1000 gives -500 and is refused, where 32-bit unsigned
    // arithmetic would wrap to about 4.29 GHz.
    const std::int64_t target = std::int64_t{frequency} + stepHz;
    if (target < 1 || target > kMaxFrequency) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(target);
}

// Enabled because TunePane ignores a pane whose channel is not.
CDefnChannel ConsoleChannel() {
    CDefnChannel channel;
    channel.m_bEnable = true;
    return channel;
}

}  // namespace

CChannelGridModel::CChannelGridModel(IChannelEngine& engine, IConsolePort& console,
                                     IGridSettings& settings, CChannelDefns& defns,
                                     CDefnsWriter& writer, IUiCallQueue& ui)
    : m_engine(engine),
      m_console(console),
      m_settings(settings),
      m_defns(defns),
      m_chooser(defns, writer, settings, ui) {
    // Until a set is applied no pane maps to a definition, so CommitPane finds none to write to.
    m_nPaneDefn.fill(-1);
}

void CChannelGridModel::SetPanes(IGridPanes* panes) {
    m_pPanes = panes != nullptr ? panes : &NoGridPanes();
    m_chooser.SetPanes(*m_pPanes);
}

// Only fills in state: nothing is laid out, drawn or sent to the engine here. Rows and columns are
// clamped because a stored value may lie outside the grid's limits.
void CChannelGridModel::LoadSettings() {
    m_nRows = ClampDecoderRows(m_settings.DecoderRows());
    m_nColumns = ClampDecoderColumns(m_settings.DecoderColumns());
    m_nRatio = m_settings.Ratio();
    m_bShowConsole = m_settings.ShowConsole();
    for (DecoderPaneState& pane : m_panes) {
        pane.ratio = m_nRatio;
    }
    m_panes[0].headerColour = m_bShowConsole ? kConsoleHeaderColour : kPaneHeaderColour;
}

// ---------------------------------------------------------------------------------------------
// Layout

void CChannelGridModel::SetClientSize(int width, int height) {
    m_nClientWidth = width;
    m_nClientHeight = height;
    LayoutPanes();
}

// Silencing changes the pane's copy of the channel, not the set. A larger grid therefore does not
// bring the sound back by itself; applying the set again does, since that copies the definitions
// afresh.
void CChannelGridModel::LayoutPanes() {
    m_cells = ComputeGridCells(m_nClientWidth, m_nClientHeight, m_nRows, m_nColumns);
    // A client too small for any cell (a window on its way to its size, a tab in the background)
    // hides every pane but changes nothing that is heard. Only a grid of fewer cells silences the
    // panes it leaves out.
    const bool tooSmall = m_cells.count == 0;
    for (int i = 0; i < kMaxPanes; ++i) {
        DecoderPaneState& pane = PaneAt(i);
        pane.active = i < m_cells.count;
        if (!pane.active && !tooSmall && pane.channel.m_bAudio) {
            // The hidden pane goes silent; its definition and its soundcard stay as they are.
            pane.channel.m_bAudio = false;
            m_pPanes->PaneHeaderChanged(i);
        }
    }
    // Reported for a client that is too small as well, so the view can hide its panes; the return
    // after it leaves the engine's flags as they were.
    m_pPanes->GridLaidOut(m_cells);
    if (tooSmall) {
        return;
    }
    for (int i = 0; i < kMaxPanes; ++i) {
        m_engine.SetChannelActive(i, PaneAt(i).channel.m_bAudio);
    }
}

// Polled on each update pass, so it must stay cheap: the view hears of a pane only when the
// speaker it shows changes, not at each change of the soundcard.
void CChannelGridModel::RefreshSoundcardStates() {
    for (int i = 0; i < kMaxPanes; ++i) {
        DecoderPaneState& pane = PaneAt(i);
        const bool open = m_engine.IsSoundcardOpen(i);
        if (open == pane.soundcardOpen) {
            continue;
        }
        const bool speakerWas = pane.SpeakerOn();
        pane.soundcardOpen = open;
        if (pane.SpeakerOn() != speakerWas) {
            m_pPanes->PaneHeaderChanged(i);
        }
    }
}

void CChannelGridModel::SetLayoutCell(int cell) {
    if (cell < 0 || cell >= kMaxPanes) {
        return;
    }
    // Cells count along the rows from 0, and the chosen cell becomes the grid's last one. If a row
    // held 5 columns, cell 7 would give 2 rows (7 / 5 + 1) and 3 columns (7 % 5 + 1).
    m_nRows = cell / kMaxDecoderColumns + 1;
    m_nColumns = cell % kMaxDecoderColumns + 1;
    m_settings.SetDecoderLayout(m_nRows, m_nColumns);
    LayoutPanes();
}

// ---------------------------------------------------------------------------------------------
// Selecting, applying and saving a set

bool CChannelGridModel::SelectChannelSet(int id) {
    return TakeSet(m_chooser.Choose(id));
}

void CChannelGridModel::OnDefinitionsChanged() {
    TakeSet(m_chooser.OnDefinitionsChanged());
}

// Null from the chooser means there is nothing to take and the current set stays. Otherwise the
// set is copied, so later pane edits do not touch the chooser's object directly.
bool CChannelGridModel::TakeSet(const CChannelDefn* set) {
    if (set == nullptr) {
        return false;
    }
    m_CurrentDefn.Copy(*set);
    ApplyChannelSet();
    return true;
}

// Rebuilds every pane and engine channel from m_CurrentDefn, so changes not yet committed to it
// are lost. With the console shown, pane 0 is the console's and the set starts at pane 1. Skipped
// definitions take no pane: without the console, definitions 0, 1 (disabled) and 2 give panes 0
// and 1, and m_nPaneDefn[1] is 2.
void CChannelGridModel::ApplyChannelSet() {
    m_nPaneDefn.fill(-1);
    int k = 0;
    if (m_bShowConsole) {
        const CDefnChannel console = ConsoleChannel();
        ShowPaneChannel(0, console, 0, 0, kConsoleTitle, true);
        // The console pane starts with a channel that names no soundcard, so one left open by the
        // pane's previous channel is closed.
        m_engine.CloseSoundcard(0);
        m_engine.SetChannel(0, 0, kConsoleTitle);
        SendModeAndFilter(0, console);
        k = 1;
    }
    for (std::size_t i = 0; i < m_CurrentDefn.GetChannelCount() && k < kMaxPanes; ++i) {
        const CDefnChannel& channel = *m_CurrentDefn.GetChannel(i);
        if (!channel.m_bEnable || channel.m_nFrequency == 0) {
            continue;
        }
        ShowPaneChannel(k, channel, channel.m_nBandwidthHz, channel.m_nFrequency,
                        channel.m_strTitle, true);
        m_engine.SetChannel(k, k, EngineTitle(channel.m_strTitle));
        SendModeAndFilter(k, channel);
        FollowSoundcard(k, channel);
        m_engine.SetChannelActive(k, channel.m_bAudio);
        // Sends nothing while the centre is unknown; OnStreamReport sends the offsets once the
        // console reports it.
        SetDecodeOffset(k, channel.m_nFrequency);
        // Records the definition's index, not the pane's, so that an edit finds its way back past
        // skipped definitions.
        m_nPaneDefn[static_cast<std::size_t>(k)] = static_cast<int>(i);
        ++k;
    }
    // Panes left over are emptied and their soundcards closed; otherwise a shorter set would leave
    // channels of the previous one sounding.
    for (; k < kMaxPanes; ++k) {
        ShowPaneChannel(k, CDefnChannel{}, 0, 0, {}, false);
        m_engine.SetChannel(k, k, {});
        m_engine.SetChannelActive(k, false);
        m_engine.CloseSoundcard(k);
    }
    // With the link closed the request waits for OnLinkOpened. Applying another set first replaces
    // it, so only the latest centre is sent.
    m_bSetFrequencyPending = m_CurrentDefn.m_bEnableCenter && m_CurrentDefn.m_nCenterFrequency != 0;
    if (m_console.IsLinkOpen()) {
        SendSetFrequency();
    }
}

void CChannelGridModel::ShowPaneChannel(int pane, const CDefnChannel& channel, std::uint32_t span,
                                        std::uint32_t centre, const std::string& title,
                                        bool active) {
    // The pane gets its own copy of the channel. The view is told of the tuning first and of the
    // full update last, when all fields are in place.
    DecoderPaneState& state = PaneAt(pane);
    state.ratio = m_nRatio;
    state.channel.Copy(channel);
    state.active = active;
    state.span = span;
    state.title = title;
    SetPaneFrequency(pane, centre);
    UpdatePane(pane);
}

void CChannelGridModel::FollowSoundcard(int pane, const CDefnChannel& channel) {
    // A silent channel, or one without a soundcard name, holds no device open.
    if (channel.m_bAudio && !channel.m_strSoundcardName.empty()) {
        m_engine.OpenSoundcard(pane, channel.m_strSoundcardName,
                               static_cast<unsigned>(channel.m_nSoundcardIndex));
    } else {
        m_engine.CloseSoundcard(pane);
    }
}

void CChannelGridModel::UpdatePane(int pane) {
    m_pPanes->PaneUpdated(pane);
}

void CChannelGridModel::SetPaneFrequency(int pane, std::uint32_t frequency) {
    // This is the centre of the picture, kept apart from the channel's own frequency: AutoPopulate
    // moves the one without the other.
    PaneAt(pane).centre = frequency;
    m_pPanes->PaneTuned(pane);
}

// Mode and filter go together because the highest edge depends on the mode's sample rate. The
// channel keeps its stored edges; only the engine gets the limited ones.
void CChannelGridModel::SendModeAndFilter(int pane, const CDefnChannel& channel) {
    m_engine.SetMode(pane, channel.m_nMode);
    const auto [first, second] =
        EngineFilterEdges(channel.m_nMode, channel.m_nFilterLow, channel.m_nFilterHigh);
    m_engine.SetFilter(pane, first, second);
}

void CChannelGridModel::SendSetFrequency() {
    if (!m_bSetFrequencyPending) {
        return;
    }
    // Cleared before the command is built, so a set's centre is tried once and a reopened link
    // does not retune the console.
    m_bSetFrequencyPending = false;
    CConsoleXml xml;
    const std::string text = xml.SetFrequency(m_CurrentDefn.m_nCenterFrequency);
    if (text.empty()) {
        GetLogfile().WriteText("Set Frequency", "The command could not be built");
        return;
    }
    GetLogfile().WriteText("Set Frequency", text);
    m_console.SendCommand(text);
}

void CChannelGridModel::OnLinkOpened() {
    SendSetFrequency();
}

// The limit counts bytes, not characters. If it falls on the second byte of a two-byte letter, the
// cut moves back one and the whole letter goes, so the result stays valid UTF-8. title[cut] exists
// because the title is longer than the limit.
std::string CChannelGridModel::EngineTitle(const std::string& title) {
    if (title.size() <= kMaxTitleBytes) {
        return title;
    }
    std::size_t cut = kMaxTitleBytes;
    // Back up over continuation bytes (10xxxxxx) to the start of the character that would be cut.
    while (cut > 0 && (static_cast<unsigned char>(title[cut]) & 0xC0U) == 0x80U) {
        --cut;
    }
    return title.substr(0, cut);
}

// Keeps the upper edge below half the sample rate and the lower at least 1 Hz under it. At 8000
// samples a second the highest edge is 3999: 300 to 5000 becomes 300 to 3999, and 4500 to 5000
// becomes 3998 to 3999.
std::pair<int, int> CChannelGridModel::EngineFilterEdges(int mode, int first, int second) {
    const int highest = ModeSampleRate(mode) / 2 - 1;
    const int upper = std::min(second, highest);
    const int lower = std::min(first, upper - 1);
    return {lower, upper};
}

int CChannelGridModel::OffsetHz(std::uint32_t frequency, std::uint32_t centre) {
    // Negative below the centre: 14,074,000 against 14,100,000 gives -26,000. Two 32-bit values
    // can differ by more than an int holds, hence the 64-bit subtraction and the clamp.
    const std::int64_t offset = std::int64_t{frequency} - std::int64_t{centre};
    return static_cast<int>(std::clamp<std::int64_t>(offset, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

void CChannelGridModel::SetDecodeOffset(int pane, std::uint32_t frequency) {
    const std::uint32_t centre = m_console.CentreFrequency();
    // 0 means the console has not reported a centre, and an offset from 0 would be the full
    // frequency.
    if (centre == 0) {
        return;
    }
    m_nOffsetCentre = centre;
    m_engine.SetOffset(pane, OffsetHz(frequency, centre));
}

// Tells which panes have an engine channel worth tuning: those showing a definition, and the
// console's once its frequency is known. Emptied panes get no offset.
bool CChannelGridModel::FeedsEngine(int pane) const {
    if (IsConsolePane(pane)) {
        return Pane(pane).channel.m_nFrequency != 0;  // the console has reported its receiver
    }
    return PaneDefn(pane) >= 0;
}

void CChannelGridModel::SendOffsets() {
    for (int i = 0; i < kMaxPanes; ++i) {
        if (FeedsEngine(i)) {
            SetDecodeOffset(i, Pane(i).channel.m_nFrequency);
        }
    }
}

void CChannelGridModel::OnStreamReport() {
    const std::uint32_t centre = m_console.CentreFrequency();
    // Reports may repeat the same centre; the offsets go out only when it differs from the one
    // last used.
    if (centre != 0 && centre != m_nOffsetCentre) {
        m_nOffsetCentre = centre;
        SendOffsets();
    }
}

// Writes the pane's channel back into the set before the set is saved; the other way round the
// save would miss the edit. A pane without a definition, such as the console's, leaves the set's
// channels as they are, and its change lasts only until the set is next applied.
void CChannelGridModel::CommitPane(int pane, Redraw redraw) {
    if (redraw == Redraw::kPane) {
        UpdatePane(pane);
    }
    const int index = PaneDefn(pane);
    CDefnChannel* definition =
        index < 0 ? nullptr : m_CurrentDefn.GetChannel(static_cast<std::size_t>(index));
    if (definition != nullptr) {
        definition->Copy(Pane(pane).channel);
    }
    m_chooser.Save(m_CurrentDefn);
}

// Builds a new set with pane 0's channel in front of the current ones and keeps the title and
// centre. m_CurrentDefn does not change here; AcceptEditedSet takes over the result of an edit.
CChannelDefn CChannelGridModel::SetForAddConsole() const {
    CChannelDefn set;
    set.m_strTitle = m_CurrentDefn.m_strTitle;
    set.m_bEnableCenter = m_CurrentDefn.m_bEnableCenter;
    set.m_nCenterFrequency = m_CurrentDefn.m_nCenterFrequency;
    CDefnChannel console = Pane(0).channel;
    console.m_bEnable = true;
    set.AddChannel(console);
    for (std::size_t i = 0; i < m_CurrentDefn.GetChannelCount(); ++i) {
        set.AddChannel(*m_CurrentDefn.GetChannel(i));
    }
    return set;
}

void CChannelGridModel::AcceptEditedSet(const CChannelDefn& edited) {
    m_CurrentDefn.Copy(edited);
    m_chooser.SaveEdited(m_CurrentDefn);
    // The edit may have added, removed or reordered channels, so the mapping from panes to
    // definitions has to be rebuilt.
    ApplyChannelSet();
}

// ---------------------------------------------------------------------------------------------
// Spectrum and console pane

void CChannelGridModel::OnSpectrum(const SpectrumFrameView& frame) {
    // Only panes with a cell are fed. Each gets a pointer into the frame at its slice, not a copy.
    for (int i = 0; i < m_cells.count; ++i) {
        DecoderPaneState& pane = PaneAt(i);
        const SpectrumSlice slice = LocateSlice(frame, pane.centre, pane.span);
        if (slice.inside) {
            m_pPanes->PaneFed(i, frame.values + slice.start, slice, ShowsWaterfall(pane.ratio));
            pane.hasSpectrum = true;
        } else if (pane.hasSpectrum) {
            pane.hasSpectrum = false;
            m_pPanes->PaneSpectrumCleared(i, false);
        }
    }
}

void CChannelGridModel::OnConsoleSignal(const ConsoleSignalRecord& signal) {
    // Tested while still signed: cast to unsigned, -1 would pass as 4294967295.
    if (!m_bShowConsole || signal.frequency <= 0 || signal.bandwidth <= 0) {
        return;
    }
    DecoderPaneState& pane = PaneAt(0);
    const auto frequency = static_cast<std::uint32_t>(signal.frequency);
    const auto bandwidth = static_cast<std::uint32_t>(signal.bandwidth);
    CDefnChannel& channel = pane.channel;
    const bool sameBand = channel.m_nFrequency == frequency && channel.m_nBandwidthHz == bandwidth;
    // A report that repeats the known band and mode ends here, which spares the redraw and the
    // picture.
    if (sameBand && channel.m_nMode == signal.mode) {
        return;
    }
    if (!sameBand) {
        m_pPanes->PaneSpectrumCleared(0, true);
    }
    channel.m_nBandwidthHz = bandwidth;
    channel.m_nFrequency = frequency;
    channel.m_nMode = signal.mode;
    pane.active = true;
    pane.span = bandwidth;
    if (!sameBand) {
        // Tuning starts the waterfall afresh: a change of mode alone keeps the picture.
        SetPaneFrequency(0, frequency);
    }
    UpdatePane(0);
    SetDecodeOffset(0, frequency);
}

// ---------------------------------------------------------------------------------------------
// Commands

void CChannelGridModel::SelectPane(int pane) {
    if (pane >= 0 && pane < kMaxPanes) {
        // An index out of range is ignored, so m_nSelectedPane stays valid and the commands use it
        // unchecked.
        m_nSelectedPane = pane;
    }
}

// The result tells whether the id belongs here, not whether anything changed: a step out of range
// or a set that is not found still gives true.
bool CChannelGridModel::ExecuteCommand(int id) {
    switch (id) {
        case ViewCommand::kEnable:
            ToggleEnable();
            return true;
        case ViewCommand::kAudioEnable:
            ToggleAudio();
            return true;
        case ViewCommand::kShowConsole:
            ToggleShowConsole();
            return true;
        case ViewCommand::kAutoPopulate:
            AutoPopulate();
            return true;
        case ViewCommand::kRecordMp3:
        case ViewCommand::kRecordIq:
            return true;  // recording is not available: the items stay disabled
        default:
            break;
    }
    if (const auto step = StepForCommand(id)) {
        Step(*step);
    } else if (const auto mode = ModeForCommand(id)) {
        SetMode(*mode);
    } else if (const auto khz = BandwidthKhzForCommand(id)) {
        SetBandwidth(*khz);
    } else if (const auto ratio = RatioForCommand(id)) {
        SetRatio(*ratio);
    } else if (id >= ViewCommand::kSoundcardFirst && id <= ViewCommand::kSoundcardLast) {
        // The id range is wider than the list may be, so an id with no soundcard behind it is
        // accepted and does nothing.
        if (const auto soundcard = SoundcardForCommand(id, m_soundcards.size())) {
            SelectSoundcard(*soundcard);
        }
    } else if (id >= ViewCommand::kSetFirst && id <= ViewCommand::kSetLast) {
        SelectChannelSet(id);
    } else {
        // An id between the modes and the bandwidths that matched no command above still counts as
        // handled; other ids are left to the caller.
        return id >= ViewCommand::kModeFirst && id <= ViewCommand::kBandwidthLast;
    }
    return true;
}

// Gives whether the command is enabled and whether it is ticked, for the selected pane.
ViewCommandState CChannelGridModel::StateOf(int id) const {
    const bool linkOpen = m_console.IsLinkOpen();
    const int k = m_nSelectedPane;
    const CDefnChannel& channel = Pane(k).channel;
    // The console's own band and mode come from the console.
    const bool console = IsConsolePane(k);
    switch (id) {
        case ViewCommand::kAddConsole:
            return {linkOpen && m_bShowConsole, false};
        case ViewCommand::kEnable:
            // Only a channel of the set can be switched: re-applying the set gives any other
            // pane its channel back as it was.
            return {PaneDefn(k) >= 0, channel.m_bEnable};
        case ViewCommand::kAudioEnable:
            return {true, channel.m_bAudio};
        case ViewCommand::kAutoPopulate:
            return {linkOpen && m_console.CentreFrequency() != 0 && m_console.SampleRate() != 0,
                    false};
        case ViewCommand::kShowConsole:
            return {true, m_bShowConsole};
        case ViewCommand::kRecordMp3:
        case ViewCommand::kRecordIq:
            return {false, false};
        case ViewCommand::kSetSelector:
            return {m_defns.GetCount() > 0, false};
        default:
            break;
    }
    if (const auto ratio = RatioForCommand(id)) {
        return {true, *ratio == m_nRatio};
    }
    if (const auto step = StepForCommand(id)) {
        // Uses the same test as Step, so a step that would be refused is already greyed out.
        return {SteppedFrequency(channel.m_nFrequency, *step).has_value(), false};
    }
    if (const auto mode = ModeForCommand(id)) {
        return {!console, *mode == channel.m_nMode};
    }
    if (const auto khz = BandwidthKhzForCommand(id)) {
        return {!console, static_cast<std::uint32_t>(*khz) * 1000U == channel.m_nBandwidthHz};
    }
    if (id >= ViewCommand::kSoundcardFirst && id <= ViewCommand::kSoundcardLast) {
        const auto soundcard = SoundcardForCommand(id, m_soundcards.size());
        // m_soundcards is as the last TakeSoundcards left it; the check before the index keeps an
        // id past its end from reading beyond it.
        return {soundcard.has_value(), soundcard && m_soundcards[*soundcard].chosen};
    }
    return {};
}

void CChannelGridModel::ToggleEnable() {
    const int k = m_nSelectedPane;
    DecoderPaneState& pane = PaneAt(k);
    pane.channel.m_bEnable = !pane.channel.m_bEnable;
    // Must precede ApplyChannelSet, which rebuilds the panes from the set and would undo the
    // toggle. Switching a channel off frees its pane: the channels after it move up by one, while
    // the selected pane number stays.
    CommitPane(k, Redraw::kPane);
    ApplyChannelSet();
}

void CChannelGridModel::ToggleAudio() {
    const int k = m_nSelectedPane;
    CDefnChannel& channel = PaneAt(k).channel;
    channel.m_bAudio = !channel.m_bAudio;
    CommitPane(k, Redraw::kPane);
    m_engine.SetChannelActive(k, channel.m_bAudio);
    // Opens the named soundcard when sound goes on and closes it when it goes off.
    FollowSoundcard(k, channel);
}

// Call it for the selected pane before its soundcard commands are shown or run: StateOf and
// SelectSoundcard look up ids by position in this list.
void CChannelGridModel::TakeSoundcards(int pane) {
    const CDefnChannel& channel = Pane(pane).channel;
    m_soundcards = m_engine.Soundcards(channel.m_strSoundcardName,
                                       static_cast<unsigned>(channel.m_nSoundcardIndex));
}

void CChannelGridModel::SelectSoundcard(std::size_t index) {
    const int k = m_nSelectedPane;
    CDefnChannel& channel = PaneAt(k).channel;
    // index must lie within m_soundcards; ExecuteCommand passes only what SoundcardForCommand
    // accepted for the list's size.
    channel.m_strSoundcardName = m_soundcards[index].name;
    channel.m_nSoundcardIndex = static_cast<std::int32_t>(m_soundcards[index].deviceId);
    CommitPane(k, Redraw::kNothing);
    if (channel.m_bAudio) {
        FollowSoundcard(k, channel);  // a silent channel opens nothing
    }
}

void CChannelGridModel::SetMode(int mode) {
    const int k = m_nSelectedPane;
    CDefnChannel& channel = PaneAt(k).channel;
    channel.m_nMode = mode;
    CommitPane(k, Redraw::kPane);
    // The filter is sent again because the new mode may allow a different highest edge.
    SendModeAndFilter(k, channel);
}

void CChannelGridModel::SetBandwidth(int khz) {
    const int k = m_nSelectedPane;
    DecoderPaneState& pane = PaneAt(k);
    const auto bandwidth = static_cast<std::uint32_t>(khz) * 1000U;
    pane.channel.m_nBandwidthHz = bandwidth;
    pane.span = bandwidth;
    // Tunes to the channel's own frequency again: the waterfall starts afresh for the new span,
    // and a centre moved by AutoPopulate returns to the channel.
    SetPaneFrequency(k, pane.channel.m_nFrequency);
    CommitPane(k, Redraw::kPane);
}

void CChannelGridModel::Step(std::int32_t stepHz) {
    const int k = m_nSelectedPane;
    CDefnChannel& channel = PaneAt(k).channel;
    const auto target = SteppedFrequency(channel.m_nFrequency, stepHz);
    // A step beyond the range is dropped whole, not shortened to the limit.
    if (!target) {
        return;
    }
    channel.m_nFrequency = *target;
    SetPaneFrequency(k, channel.m_nFrequency);
    CommitPane(k, Redraw::kPane);
    if (FeedsEngine(k)) {
        SetDecodeOffset(k, channel.m_nFrequency);
    }
}

// Unlike Step this does not commit: the new frequency stays in the pane and reaches the set only
// with the pane's next commit. Applying the set before that brings the old frequency back.
void CChannelGridModel::TunePane(int pane, std::uint32_t frequency) {
    if (pane < 0 || pane >= kMaxPanes || frequency == 0 || !Pane(pane).channel.m_bEnable) {
        return;
    }
    PaneAt(pane).channel.m_nFrequency = frequency;
    SetPaneFrequency(pane, frequency);
    UpdatePane(pane);
    if (FeedsEngine(pane)) {
        SetDecodeOffset(pane, frequency);
    }
}

void CChannelGridModel::OnFilterDragged(int part, int left, int right) {
    constexpr int kLeftThumb = 0;
    constexpr int kRightThumb = 1;
    const int k = m_nSelectedPane;
    CDefnChannel& channel = PaneAt(k).channel;
    // Only the dragged thumb's edge is taken from the slider; the other keeps its stored value
    // even if the slider reports another. With 300 to 2700 stored, dragging the right thumb to
    // 3000 while left reads 310 gives 300 to 3000. Any other part takes both.
    const int low = part == kRightThumb ? channel.m_nFilterLow : left;
    const int high = part == kLeftThumb ? channel.m_nFilterHigh : right;
    if (low == channel.m_nFilterLow && high == channel.m_nFilterHigh) {
        return;
    }
    channel.m_nFilterLow = low;
    channel.m_nFilterHigh = high;
    CommitPane(k, Redraw::kNothing);
    const auto [first, second] = EngineFilterEdges(channel.m_nMode, low, high);
    // The set keeps the edges as dragged; the engine gets them limited to what the mode allows.
    m_engine.SetFilter(k, first, second);
}

void CChannelGridModel::ToggleShowConsole() {
    m_bShowConsole = !m_bShowConsole;
    m_settings.SetShowConsole(m_bShowConsole);
    PaneAt(0).headerColour = m_bShowConsole ? kConsoleHeaderColour : kPaneHeaderColour;
    m_pPanes->PaneHeaderChanged(0);
    // Pane 0 changes owner, so the set's channels all shift by one pane and everything has to be
    // assigned again.
    ApplyChannelSet();
}

void CChannelGridModel::SetRatio(int ratio) {
    m_nRatio = ratio;
    m_settings.SetRatio(ratio);
    // Hidden panes get the ratio too, so they are right when a larger grid shows them.
    for (int i = 0; i < kMaxPanes; ++i) {
        PaneAt(i).ratio = ratio;
        UpdatePane(i);
    }
}

// Spreads the whole stream over the visible panes. Only the picture changes: the channels'
// frequencies, the set and the engine's offsets stay.
void CChannelGridModel::AutoPopulate() {
    const std::uint32_t rate = m_console.SampleRate();
    const std::uint32_t centre = m_console.CentreFrequency();
    const int count = m_nRows * m_nColumns;
    if (rate == 0 || centre == 0 || m_cells.count == 0) {
        return;
    }
    const std::int64_t slice = rate / count;
    // The middle of the first slice. For 192,000 Hz around 14,100,000 Hz and 2 x 3 panes a slice
    // is 32,000 Hz: the centres run from 14,100,000 - 96,000 + 16,000 = 14,020,000 to 14,180,000.
    std::int64_t f = std::int64_t{centre} - rate / 2 + slice / 2;
    CStringHelper text;
    // f advances in the loop header, so a skipped pane still uses up its slice and the later ones
    // keep their places.
    for (int i = 0; i < m_cells.count; ++i, f += slice) {
        // A band that would start below 0 Hz, or a centre beyond 32 bits, is left alone.
        if (f - slice / 2 < 0 || f > kMaxFrequency) {
            continue;
        }
        DecoderPaneState& pane = PaneAt(i);
        pane.span = static_cast<std::uint32_t>(slice);
        SetPaneFrequency(i, static_cast<std::uint32_t>(f));
        pane.title = text.FormatFrequency(static_cast<std::uint32_t>(f));
        UpdatePane(i);
    }
}

}  // namespace kestrel
