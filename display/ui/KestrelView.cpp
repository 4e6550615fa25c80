#include "display/ui/KestrelView.h"

#include <span>

#include "controls/ui/RangeSlider.h"
#include "core/RegistryOptions.h"
#include "display/ContextMenuModel.h"
#include "display/ViewCommands.h"
#include "display/ui/DecoderPane.h"
#include "display/ui/GridContextMenu.h"
#include "engine/SoundcardList.h"

namespace kestrel {

CKestrelView::CKestrelView(IChannelEngine& engine, IConsolePort& console, CChannelDefns& defns,
                           std::string definitionsPath, QWidget* parent)
    : QWidget(parent),
      m_model(engine, console, defns, std::move(definitionsPath)),
      m_pMenu(new CGridContextMenu(this)) {
    m_model.LoadSettings();
    for (int i = 0; i < kMaxPanes; ++i) {
        auto* pane = new CDecoderPane(i, m_model.Pane(i), this);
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
    m_model.SetPanes(this);
}

CKestrelView::~CKestrelView() {
    m_model.SetPanes(nullptr);
}

void CKestrelView::InitialUpdate() {
    m_model.SetClientSize(width(), height());
    m_panes[0]->RedrawHeader();
    m_model.SelectChannelSet(0);
}

void CKestrelView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_model.SetClientSize(width(), height());
}

bool CKestrelView::ExecuteCommand(int id) {
    return m_model.ExecuteCommand(id);
}

void CKestrelView::ToggleAudio(int pane) {
    m_model.SelectPane(pane);
    m_model.ExecuteCommand(ViewCommand::kAudioEnable);
}

void CKestrelView::OpenContextMenu(int pane, QPoint globalPos) {
    m_model.SelectPane(pane);
    const CDefnChannel& channel = m_model.Pane(pane).channel;
    // Values outside the range are clamped and reported at once, which sets the pane's filter.
    m_pMenu->FilterSlider().SetRange(channel.m_nFilterLow, channel.m_nFilterHigh, 0,
                                     channel.m_nFilterWidth);
    CSoundcardList soundcards;
    std::vector<SoundcardEntry> entries;
    for (std::size_t s = 0; s < soundcards.GetOutputNames().size(); ++s) {
        entries.push_back({soundcards.GetOutputNames()[s], soundcards.GetOutputIds()[s]});
    }
    m_model.SetSoundcards(std::move(entries));
    m_pMenu->Open(BuildContextMenu(m_model, pane), globalPos);
}

void CKestrelView::OnFilterSlider() {
    int left = 0;
    int right = 0;
    const CRangeSlider& slider = m_pMenu->FilterSlider();
    slider.GetRange(left, right);
    m_model.OnFilterChanged(left, right, slider.Min(), slider.Max());
}

void CKestrelView::SetWaterfallPalette(int palette) {
    for (CDecoderPane* pane : m_panes) {
        pane->SetPalette(palette);
    }
}

void CKestrelView::SetHighQuality(bool on) {
    for (CDecoderPane* pane : m_panes) {
        pane->SetHighQuality(on);
    }
}

void CKestrelView::OnSpectrumFrame(const FftFrameRecord& frame) {
    m_model.OnSpectrum({frame.centreFrequency, frame.sampleRate, frame.n, frame.values.data(),
                        frame.values.size()});
}

void CKestrelView::OnConsoleSignal(const ConsoleSignalRecord& signal) {
    m_model.OnConsoleSignal(signal);
}

void CKestrelView::OnStreamReport(std::uint32_t /*centreFrequency*/, std::uint32_t /*sampleRate*/) {
    m_model.OnStreamReport();
}

void CKestrelView::PaneUpdated(int pane) {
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
    Pane(pane).Feed(std::span<const float>(bins, slice.count), waterfall);
}

void CKestrelView::GridLaidOut(const GridCells& cells) {
    for (int i = 0; i < kMaxPanes; ++i) {
        CDecoderPane& pane = Pane(i);
        if (i < cells.count) {
            const PaneRect& cell = cells.cells[static_cast<std::size_t>(i)];
            pane.setGeometry(cell.x, cell.y, cell.width, cell.height);
            pane.show();
        } else {
            pane.hide();
        }
    }
}

void CKestrelView::SetTitleShown(const std::string& title) {
    emit titleChanged(QString::fromStdString(title));
}

}  // namespace kestrel
