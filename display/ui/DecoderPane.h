#pragma once
// One cell of the channel grid: a header, a spectrum, a waterfall and a frequency scale stacked
// inside a 1-px grey border, showing the state the grid keeps for the cell. Over its band the
// mouse shows a hover marker and a left click asks for the frequency under it; the header's
// menu arrow, its speaker and a right click ask the grid for the menu or the audio switch.
#include <QWidget>
#include <cstdint>
#include <span>

#include "display/DecoderPaneState.h"
#include "display/ui/PaneStack.h"

namespace kestrel {

class CDecoderPane : public QWidget {
    Q_OBJECT

  public:
    CDecoderPane(int index, const DecoderPaneState& state, QWidget* parent = nullptr);

    int Index() const { return m_nIndex; }

    // The header, the spectrum's title, the scale and the split show the state.
    void Update();
    // The band moved: spectrum and waterfall take it, the waterfall starts again empty.
    void Tune();
    // The header alone is drawn again (its colour or Audio flag).
    void RedrawHeader();
    // The trace and the waterfall picture cleared; with history, the stored lines too.
    void ClearSpectrum(bool history) { m_stack.ClearPictures(history); }
    // A slice of the stream's spectrum; the waterfall takes it as a line when it shows.
    void Feed(std::span<const float> values, bool waterfall) { m_stack.Feed(values, waterfall); }
    void SetPalette(int palette) { m_stack.SetPalette(palette); }
    void SetHighQuality(bool on) { m_stack.SetHighQuality(on); }
    void SetUnseen(bool unseen) { m_stack.SetUnseen(unseen); }
    // The hover marker at f (0: none) in the spectrum, the header and the waterfall.
    void SetHoverFrequency(std::uint32_t hz);

    CChannelHeaderPane& Header() { return m_stack.Header(); }
    CSpectrumPane& Spectrum() { return m_stack.Spectrum(); }
    CWaterfallPane& Waterfall() { return m_stack.Waterfall(); }
    CFreqScalePane& Scale() { return m_stack.Scale(); }

  Q_SIGNALS:
    // A left click over the band of an enabled channel: the frequency under the pointer.
    void tuneRequested(int index, std::uint32_t hz);
    // A right click, or a click on the header's menu arrow, at a global position.
    void menuRequested(int index, QPoint globalPos);
    // A double click on the header or a click on its speaker.
    void audioToggleRequested(int index);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void LayoutChildren();
    // The frequency under a position in the pane's own coordinates, by the band on screen.
    std::optional<std::uint32_t> FrequencyAt(int x) const;
    // The grid's mouse gestures; true when the event was used up.
    bool RouteGesture(QWidget* widget, QEvent* event);

    int m_nIndex;
    const DecoderPaneState& m_state;
    CPaneStack m_stack;
};

}  // namespace kestrel
