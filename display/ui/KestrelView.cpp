/*
 * Joins the grid model to its Qt widgets. Commands, menu choices and pane signals go into the
 * model, and the model answers through the pane callbacks, which forward to the decoder panes. The
 * constructor attaches the view to the model last, and InitialUpdate then supplies a size and a
 * first set. ExecuteCommand handles the commands that open a definitions dialog and leaves the
 * rest to the model. RegisterCommands has to run before a context menu can open, because the menu
 * takes its item states from the command table.
 */
#include "display/ui/KestrelView.h"

#include <QCursor>
#include <QMessageBox>
#include <span>

#include "controls/ui/RangeSlider.h"
#include "core/CommandRegistry.h"
#include "core/RegistryOptions.h"
#include "definitions/ui/DefnDialogHost.h"
#include "display/ContextMenuModel.h"
#include "display/ViewCommands.h"
#include "display/ui/DecoderPane.h"
#include "display/ui/GridContextMenu.h"
#include "display/ui/LayoutPickerPopup.h"

namespace kestrel {

// The model is handed m_uiCalls, so the class declares the queue before the model: members are
// built in declaration order, whatever the order of this list.
CKestrelView::CKestrelView(IChannelEngine& engine, IConsolePort& console, IGridSettings& settings,
                           CChannelDefns& defns, CDefnsWriter& writer, QWidget* parent)
    : QWidget(parent),
      m_writer(writer),
      m_model(engine, console, settings, defns, writer, m_uiCalls),
      m_pMenu(new CGridContextMenu(this)) {
    m_model.LoadSettings();
    for (int i = 0; i < kMaxPanes; ++i) {
        auto* pane = new CDecoderPane(i, m_model.Pane(i), this);
        // Stays hidden until GridLaidOut gives it a cell.
        pane->hide();
        connect(pane, &CDecoderPane::tuneRequested, this,
                [this](int index, std::uint32_t hz) { m_model.TunePane(index, hz); });
        connect(pane, &CDecoderPane::menuRequested, this, &CKestrelView::OpenContextMenu);
        connect(pane, &CDecoderPane::audioToggleRequested, this, &CKestrelView::ToggleAudio);
        m_panes[static_cast<std::size_t>(i)] = pane;
    }
    connect(m_pMenu, &CGridContextMenu::commandTriggered, this,
            [this](int id) { ExecuteCommand(id); });
    connect(&m_pMenu->FilterSlider(), &CRangeSlider::rangeChanged, this,
            &CKestrelView::OnFilterSlider);
    // Attached only now that every entry of m_panes is filled: the callbacks dereference the
    // entries, and GridLaidOut visits all kMaxPanes of them.
    m_model.SetPanes(this);
}

CKestrelView::~CKestrelView() {
    // Both links are cut while the whole view still exists. The members are destroyed after this
    // body, and the child panes later still, in QWidget's destructor.
    m_uiCalls.Detach();
    m_model.SetPanes(nullptr);
}

void CKestrelView::InitialUpdate() {
    // The size goes in before a set is selected, so the set meets panes that are already laid out.
    m_model.SetClientSize(width(), height());
    m_panes[0]->RedrawHeader();
    m_model.SelectChannelSet(0);
}

void CKestrelView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_model.SetClientSize(width(), height());
}

bool CKestrelView::ExecuteCommand(int id) {
    // A command shown disabled does nothing, however it arrives (only the grid's commands are
    // ever disabled).
    if (!m_model.StateOf(id).enabled) {
        // True although nothing ran: the result tells whether the id is the grid's, not whether
        // the command had an effect.
        return true;
    }
    switch (id) {
        case ViewCommand::kEdit:
            EditSet(m_model.SetForEdit());
            return true;
        case ViewCommand::kAddConsole:
            // Uses the same editor as kEdit but starts from the set the model prepares with the
            // console's frequency. Cancelling the dialog drops that set.
            EditSet(m_model.SetForAddConsole());
            return true;
        case ViewCommand::kChannelDefinitions:
            if (EditChannelDefns(this, m_writer)) {
                m_model.OnDefinitionsChanged();
            }
            return true;
        default:
            return m_model.ExecuteCommand(id);
    }
}

// The dialog writes into set, which is this call's own copy, so a cancelled edit leaves nothing to
// undo in the model.
void CKestrelView::EditSet(CChannelDefn set) {
    if (EditChannelDefn(this, set)) {
        m_model.AcceptEditedSet(set);
    }
}

void CKestrelView::RegisterCommands(CCommandRegistry& commands) {
    using namespace ViewCommand;
    // OpenContextMenu refuses to open while this is null, and later queries the same table with
    // this view as the owner.
    m_pCommands = &commands;
    const auto run = [this](unsigned id) { ExecuteCommand(static_cast<int>(id)); };
    const auto state = [this](unsigned id, CommandState& command) {
        const ViewCommandState grid = m_model.StateOf(static_cast<int>(id));
        command.enabled = grid.enabled;
        command.checked = grid.checked;
    };
    // Both ends are inclusive, so a single command is a range with equal ends. An id inserted
    // between the ends of a range is registered along with it.
    const std::pair<int, int> ranges[] = {
        {kEnable, kEnable},
        {kAudioEnable, kAudioEnable},
        {kShowConsole, kShowConsole},
        {kAutoPopulate, kAutoPopulate},
        {kAddConsole, kAddConsole},
        {kEdit, kEdit},
        {kChannelDefinitions, kChannelDefinitions},
        {kRecordMp3, kRecordIq},
        {kRatioItems.front().id, kRatioItems.back().id},
        {kModeFirst, kModeLast},
        {kSetFirst, kSetLast},
        {kBandwidthFirst, kBandwidthLast},
        {kSoundcardFirst, kSoundcardLast},
        {kStepFirst, kStepLast},
    };
    for (const auto& [first, last] : ranges) {
        commands.Add(static_cast<unsigned>(first), static_cast<unsigned>(last), run, state, this);
    }
    // The selector has a state but no run handler. The sets themselves are chosen through the ids
    // from kSetFirst to kSetLast above.
    commands.Add(static_cast<unsigned>(kSetSelector), nullptr, state, this);
    // The reverse case: a run handler that opens the picker at the mouse, bypassing
    // ExecuteCommand, and no state handler.
    commands.Add(
        static_cast<unsigned>(kLayout), [this](unsigned) { ShowLayoutPicker(QCursor::pos()); },
        nullptr, this);
    // A text holds the long description, a newline and then the short name; the last two below
    // have a single part.
    commands.SetText(static_cast<unsigned>(kAddConsole),
                     "Add current console frequency to the current channel definitions\nAdd "
                     "Console");
    commands.SetText(static_cast<unsigned>(kChannelDefinitions),
                     "Define the channels - frequency, bandwidth, mode etc.\nChannel Definitions");
    commands.SetText(static_cast<unsigned>(kEdit),
                     "Edit the current channel definitions: frequency, bandwidth, mode etc.\nEdit");
    commands.SetText(static_cast<unsigned>(kAutoPopulate),
                     "Automatically populate the settings for the visible streams\nAuto-Populate");
    commands.SetText(static_cast<unsigned>(kShowConsole),
                     "Show the signal for the currently selected VFO in the Vantreco "
                     "console\nShow Console");
    commands.SetText(static_cast<unsigned>(kAudioEnable), "Enable audio output");
    commands.SetText(static_cast<unsigned>(kLayout), "Layout");
}

void CKestrelView::ShowLayoutPicker(QPoint globalPos) {
    // Connected only when created. Connecting at each opening would run OnLayoutCell several times
    // for one chosen cell.
    if (m_pLayoutPopup == nullptr) {
        m_pLayoutPopup = new CLayoutPickerPopup(this);
        connect(m_pLayoutPopup, &CLayoutPickerPopup::cellChosen, this, &CKestrelView::OnLayoutCell);
    }
    m_pLayoutPopup->popup(globalPos);
}

void CKestrelView::ToggleAudio(int pane) {
    // The audio command carries no pane number and acts on the selected pane, so the pane whose
    // speaker was clicked is selected first.
    m_model.SelectPane(pane);
    m_model.ExecuteCommand(ViewCommand::kAudioEnable);
}

void CKestrelView::OpenContextMenu(int pane, QPoint globalPos) {
    if (m_pCommands == nullptr) {
        return;  // the items have no states to show until the commands are in a table
    }
    // BuildContextMenu reads the model, so the pane must be selected and its soundcard list taken
    // before the items are built.
    m_model.SelectPane(pane);
    m_model.TakeSoundcards(pane);
    // The items are shown as the table shows their commands, the grid's own entries in front:
    // the update rules below, which hold the selected pane's rules too.
    const ContextMenuModel menu =
        BuildContextMenu(m_model, [this](unsigned id) { return m_pCommands->QueryFor(this, id); });
    // The range holds both stored edges, so the slider clamps nothing and reports nothing.
    m_pMenu->FilterSlider().SetRange(menu.filter.left, menu.filter.right, menu.filter.min,
                                     menu.filter.max);
    // Open does not wait for a choice; the chosen id arrives later through commandTriggered.
    m_pMenu->Open(menu, globalPos);
}

void CKestrelView::OnFilterSlider() {
    int left = 0;
    int right = 0;
    const CRangeSlider& slider = m_pMenu->FilterSlider();
    slider.GetRange(left, right);
    // The part dragged rather than the part reported: a drag of the right thumb whose last move
    // left it in place reports the left one.
    m_model.OnFilterDragged(slider.Model().TrackPart(), left, right);
}

void CKestrelView::SetWaterfallPalette(int palette) {
    // Hidden panes are included, so a pane that a larger layout shows later already has the
    // palette.
    for (CDecoderPane* pane : m_panes) {
        pane->SetPalette(palette);
    }
}

void CKestrelView::SetHighQuality(bool on) {
    for (CDecoderPane* pane : m_panes) {
        pane->SetHighQuality(on);
    }
}

void CKestrelView::SetUnseen(bool unseen) {
    for (CDecoderPane* pane : m_panes) {
        pane->SetUnseen(unseen);
    }
}

void CKestrelView::OnSpectrumFrame(const SpectrumFrame& frame) {
    // The model gets a pointer into frame.values rather than a copy, so it is good only while the
    // frame lives.
    m_model.OnSpectrum({frame.centreFrequency, frame.sampleRate, frame.n, frame.values.data(),
                        frame.values.size()});
}

void CKestrelView::OnConsoleSignal(const ConsoleSignalRecord& signal) {
    m_model.OnConsoleSignal(signal);
}

void CKestrelView::OnStreamReport(std::uint32_t /*centreFrequency*/, std::uint32_t /*sampleRate*/) {
    // Only the fact that a report came is passed on; its frequency and rate are dropped here.
    m_model.OnStreamReport();
}

void CKestrelView::PaneUpdated(int pane) {
    // Pane() indexes with at(), so a number outside 0 to kMaxPanes - 1 throws instead of reaching
    // a wrong pane.
    Pane(pane).Update();
}

void CKestrelView::PaneTuned(int pane) {
    Pane(pane).Tune();
}

void CKestrelView::PaneHeaderChanged(int pane) {
    Pane(pane).RedrawHeader();
}

void CKestrelView::PaneSpectrumCleared(int pane, bool history) {
    Pane(pane).ClearSpectrum(history);
}

void CKestrelView::PaneFed(int pane, const float* bins, const SpectrumSlice& slice,
                           bool waterfall) {
    // No offset from slice is added, so bins must already point at the slice's first value. The
    // span borrows the values for this call.
    Pane(pane).Feed(std::span<const float>(bins, slice.count), waterfall);
}

void CKestrelView::GridLaidOut(const GridCells& cells) {
    // With a count of 6, panes 0 to 5 are placed and shown and panes 6 to 14 are hidden.
    for (int i = 0; i < kMaxPanes; ++i) {
        CDecoderPane& pane = Pane(i);
        if (i < cells.count) {
            const PaneRect& cell = cells.cells[static_cast<std::size_t>(i)];
            // Placed before it is shown, so the pane does not appear briefly at its old position.
            pane.setGeometry(cell.x, cell.y, cell.width, cell.height);
            pane.show();
        } else {
            pane.hide();
        }
    }
}

void CKestrelView::SetTitleShown(const std::string& title) {
    Q_EMIT titleChanged(QString::fromStdString(title));
}

void CKestrelView::ShowSaveFailure(const std::string& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QString::fromStdString(text),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);  // the path and the system's text, never markup
    // Blocks the caller until the box is closed, but its event loop keeps handling other events
    // meanwhile.
    box.exec();
}

}  // namespace kestrel
