/*
 * Ties the ribbon's command numbers to the settings and window actions behind them. A setting's
 * handler works out the new value, stores it through Options and then passes it on: quality and
 * palette go to the host at once, speed and Enhanced to the router, which uses them at a later
 * sample-rate report. The update rules read this object, the host or the router each time, so a
 * control's state follows the current value. The help commands work from a list that ListItems
 * fills, so they stay disabled until that list has been opened.
 */
#include "shell/FrameCommands.h"

#include "core/CommandRegistry.h"
#include "core/RegistryOptions.h"
#include "display/ViewCommands.h"
#include "shell/CommandIds.h"
#include "shell/FrameMessageRouter.h"

namespace kestrel {

// Only the router is given stored values here. The host is not called, so quality and palette
// reach it from this class only when their commands run; until then HighQuality() and Palette()
// return the stored choice.
CFrameCommands::CFrameCommands(IFrameCommandHost& host, CFrameMessageRouter& router,
                               std::filesystem::path programFolder)
    : m_host(host),
      m_router(router),
      m_programFolder(std::move(programFolder)),
      m_bHighQuality(Options::Get(Options::kMainHighQuality)),
      m_nPalette(Options::Get(Options::kMainPalette)) {
    // The router keeps the speed and Enhanced for the spectrum's next size; the commands read
    // them back from it.
    m_router.SetWaterfallSpeed(Options::Get(Options::kMainWaterfallSpeed));
    m_router.SetEnhanced(Options::Get(Options::kMainEnhanced));
}

bool CFrameCommands::Enhanced() const {
    return m_router.Enhanced();
}

int CFrameCommands::WaterfallSpeed() const {
    return m_router.WaterfallSpeed();
}

// The handlers capture this object, so it must outlive their use by the table. In each text, the
// part before the line break is the long description and the part after it the short title.
void CFrameCommands::Register(CCommandRegistry& commands) {
    using namespace CommandId;
    using namespace RibbonId;
    const auto always = [](unsigned, CommandState&) {};
    commands.SetText(kBrowseRegistry, "Browse the registry storage\nRegistry");
    commands.SetText(kBrowseUserFiles,
                     "Browse the folder where the user files are stored\nUser File Storage");
    commands.SetText(kHighQuality, "Enable high quality graphics (uses more CPU)\nHigh Quality");
    commands.SetText(kEnhanced,
                     "Enable enhanced resolution (uses FFT overlap processing)\nEnhanced "
                     "Resolution");
    commands.SetText(kShowMain, "Show or hide the main waterfall pane\nShow Main");
    commands.SetText(kRibbonExpand,
                     "Show the Ribbon so that it is always expanded even after you click a "
                     "command.\nExpand the Ribbon");
    commands.SetText(kRibbonMinimize,
                     "Show only the tab names on the Ribbon.\nMinimize the Ribbon");

    commands.Add(
        kBrowseRegistry, [this](unsigned) { m_host.OpenSettingsFile(); }, always);
    commands.Add(
        kBrowseUserFiles, [this](unsigned) { m_host.OpenUserFolder(); }, always);
    commands.Add(
        kHighQuality, [this](unsigned) { OnHighQuality(); },
        [this](unsigned, CommandState& state) { state.checked = m_bHighQuality; });
    commands.Add(
        kEnhanced, [this](unsigned) { OnEnhanced(); },
        [this](unsigned, CommandState& state) { state.checked = Enhanced(); });
    commands.Add(
        kRestart, [this](unsigned) { m_host.RequestRestart(); }, always);
    commands.Add(
        kShowMain, [this](unsigned) { OnShowMain(); },
        [this](unsigned, CommandState& state) { state.checked = m_host.IsMainShown(); });
    // One handler serves the whole range, and the offset from its first number is the palette
    // index: kPaletteFirst + 2 is checked when m_nPalette is 2. A stored index outside the range
    // leaves no palette checked.
    commands.Add(
        kPaletteFirst, kPaletteLast, [this](unsigned id) { OnPalette(id); },
        [this](unsigned id, CommandState& state) {
            state.checked = static_cast<int>(id - kPaletteFirst) == m_nPalette;
        });
    commands.Add(
        kSpeedFirst, kSpeedLast, [this](unsigned id) { OnWaterfallSpeed(id); },
        [this](unsigned id, CommandState& state) {
            // Speeds can be chosen only while connected, yet the current one stays checked.
            state.enabled = m_host.IsConnected();
            state.checked = static_cast<int>(id - kSpeedFirst) == WaterfallSpeed();
        });
    commands.Add(
        kHelpFirst, kHelpLast, [this](unsigned id) { OnHelpDocument(id); },
        [this](unsigned id, CommandState& state) {
            // With three documents found, offsets 0 to 2 are enabled and the rest disabled; with
            // none, 0 < 0 fails and the whole range is disabled.
            state.enabled = id - kHelpFirst < m_arrPdfPaths.size();
        });
    // Either command toggles; each control shows only while it would change something.
    const auto toggle = [this](unsigned) {
        m_host.SetRibbonMinimised(!m_host.IsRibbonMinimised());
    };
    commands.Add(kRibbonExpand, toggle, [this](unsigned, CommandState& state) {
        state.visible = m_host.IsRibbonMinimised();
    });
    commands.Add(kRibbonMinimize, toggle, [this](unsigned, CommandState& state) {
        state.visible = !m_host.IsRibbonMinimised();
    });
}

std::vector<RibbonListItem> CFrameCommands::ListItems(unsigned listId, const CChannelDefns& defns) {
    switch (listId) {
        case RibbonId::kSetList:
            return ChannelSetListItems(defns);
        case RibbonId::kHelpList:
            // The order found here fixes which document each help number opens, so the member is
            // replaced together with the items shown.
            m_arrPdfPaths = FindHelpDocuments(m_programFolder);
            return HelpDocumentListItems(m_arrPdfPaths);
        default:
            return FixedListItems(listId);
    }
}

void CFrameCommands::OnHighQuality() {
    m_bHighQuality = !m_bHighQuality;
    Options::Set(Options::kMainHighQuality, m_bHighQuality);
    m_host.ApplyHighQuality(m_bHighQuality);
}

void CFrameCommands::OnEnhanced() {
    // The FFT size and overlap follow at the next sample-rate report.
    const bool enhanced = !Enhanced();
    Options::Set(Options::kMainEnhanced, enhanced);
    m_router.SetEnhanced(enhanced);
}

void CFrameCommands::OnPalette(unsigned id) {
    // Choosing the palette in use writes and applies it again.
    m_nPalette = static_cast<int>(id - RibbonId::kPaletteFirst);
    Options::Set(Options::kMainPalette, m_nPalette);
    m_host.ApplyPalette(m_nPalette);
}

void CFrameCommands::OnWaterfallSpeed(unsigned id) {
    // The speed takes effect at the next sample-rate report.
    const int speed = static_cast<int>(id - RibbonId::kSpeedFirst);
    Options::Set(Options::kMainWaterfallSpeed, speed);
    m_router.SetWaterfallSpeed(speed);
}

void CFrameCommands::OnHelpDocument(unsigned id) {
    const std::size_t index = id - RibbonId::kHelpFirst;
    // Checked again here because the list may have become shorter since the command's state was
    // last updated.
    if (index < m_arrPdfPaths.size()) {
        m_host.OpenDocument(m_arrPdfPaths[index].string());
    }
}

void CFrameCommands::OnShowMain() {
    m_host.ShowMain(!m_host.IsMainShown());
}

}  // namespace kestrel
