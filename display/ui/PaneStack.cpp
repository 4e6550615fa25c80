/*
 * Spreads the owner's calls over the four panes: frames go to the spectrum and, when asked, to the
 * waterfall, and a new frequency window goes to the scale. The stack keeps only pointers; the
 * panes are Qt children of the owner and are deleted with it.
 */
#include "display/ui/PaneStack.h"

#include "display/ui/ChannelHeaderPane.h"
#include "display/ui/FreqScalePane.h"
#include "display/ui/SpectrumPane.h"
#include "display/ui/WaterfallPane.h"

namespace kestrel {

namespace {

void PlaceAt(QWidget& pane, const PaneRect& rect) {
    pane.setGeometry(rect.x, rect.y, rect.width, rect.height);
}

}  // namespace

// Qt puts later children above earlier ones. The creation order follows the member declarations in
// the class, so reordering those changes the stacking.
CPaneStack::CPaneStack(QWidget& owner)
    : m_pScale(new CFreqScalePane(&owner)),
      m_pWaterfall(new CWaterfallPane(&owner)),
      m_pSpectrum(new CSpectrumPane(&owner)),
      m_pHeader(new CChannelHeaderPane(&owner)) {
    m_pScale->SetKHzLabels(true);
    m_pWaterfall->SetKHzLabels(true);
    m_pWaterfall->SetPassband(true);
    m_pWaterfall->SetMouseTransparent(true);
}

void CPaneStack::Place(const PaneStackRects& rects) {
    PlaceAt(*m_pHeader, rects.header);
    PlaceAt(*m_pSpectrum, rects.spectrum);
    PlaceAt(*m_pWaterfall, rects.waterfall);
    PlaceAt(*m_pScale, rects.scale);
}

void CPaneStack::ShowScaleWindow(const FrequencyWindow& window) {
    m_pScale->SetRangeSet(true);
    m_pScale->SetWindow(window.lowHz, window.spanHz);
    m_pScale->Redraw();
}

void CPaneStack::Feed(std::span<const float> values, bool waterfall) {
    m_pSpectrum->AddFrame(values);
    if (waterfall) {
        m_pWaterfall->AddLine(values);
    }
}

void CPaneStack::ClearPictures(bool history) {
    m_pSpectrum->Refresh();
    m_pWaterfall->Refresh();
    if (history) {
        m_pWaterfall->ClearHistory();
    }
}

void CPaneStack::SetPalette(int palette) {
    m_pWaterfall->Refresh();
    // The palette has to be set before the replay, because the stored lines take their colours as
    // they are drawn again.
    m_pWaterfall->SetPalette(palette);
    m_pWaterfall->ReplayHistory();
}

void CPaneStack::SetHighQuality(bool on) {
    m_pSpectrum->SetHighQuality(on);
}

void CPaneStack::SetUnseen(bool unseen) {
    m_pSpectrum->SetUnseen(unseen);
    m_pWaterfall->SetUnseen(unseen);
}

}  // namespace kestrel
