#pragma once
// The four display panes that show one band, stacked top to bottom in their owner widget: a
// channel header, the spectrum, the waterfall and the frequency scale. The main spectrum panel
// and every cell of the channel grid hold one; the owner lays it out, gives the panes the look
// that is its own and tells them what to show.
#include <cstdint>
#include <span>

#include "display/PanelLayout.h"

class QWidget;

namespace kestrel {

class CChannelHeaderPane;
class CFreqScalePane;
class CSpectrumPane;
class CWaterfallPane;

class CPaneStack {
  public:
    // The panes become children of owner, created scale, waterfall, spectrum, header. The scale
    // and the waterfall label in kHz; the waterfall draws the passband and leaves mouse input to
    // the owner.
    explicit CPaneStack(QWidget& owner);

    void Place(const PaneStackRects& rects);
    // The scale marks the window from now on.
    void ShowScaleWindow(const FrequencyWindow& window);
    // A frame for the spectrum and, with waterfall, a line for the waterfall.
    void Feed(std::span<const float> values, bool waterfall);
    // The trace and the waterfall picture cleared; with history, the stored lines too.
    void ClearPictures(bool history);
    // The waterfall cleared, given the palette, and its stored lines drawn again.
    void SetPalette(int palette);
    // Anti-aliased spectrum trace.
    void SetHighQuality(bool on);
    // While unseen the spectrum passes frames over and the waterfall only keeps its lines; both
    // are drawn again when seen again.
    void SetUnseen(bool unseen);

    CChannelHeaderPane& Header() { return *m_pHeader; }
    CSpectrumPane& Spectrum() { return *m_pSpectrum; }
    CWaterfallPane& Waterfall() { return *m_pWaterfall; }
    CFreqScalePane& Scale() { return *m_pScale; }

  private:
    CFreqScalePane* m_pScale;
    CWaterfallPane* m_pWaterfall;
    CSpectrumPane* m_pSpectrum;
    CChannelHeaderPane* m_pHeader;
};

}  // namespace kestrel
