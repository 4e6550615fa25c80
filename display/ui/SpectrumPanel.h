#pragma once
// The console's whole received band: a header with the centre frequency and the sample rate,
// the spectrum, the waterfall and the frequency scale, top to bottom. A plain widget that the
// main window docks; everything it shows arrives as three registered messages posted to its
// message window: the centre frequency, the sample rate and every spectrum frame, which the
// panel frees once shown.
#include <QWidget>
#include <cstdint>
#include <memory>

#include "core/SpectrumFrame.h"
#include "core/WindowMessage.h"
#include "display/PanelLayout.h"
#include "display/ui/PaneStack.h"

namespace kestrel {

class CQtMessageWindow;

class CSpectrumPanel : public QWidget {
    Q_OBJECT

  public:
    explicit CSpectrumPanel(QWidget* parent = nullptr);
    ~CSpectrumPanel() override;
    CSpectrumPanel(const CSpectrumPanel&) = delete;
    CSpectrumPanel& operator=(const CSpectrumPanel&) = delete;

    // Where the frame's router posts "RegMsgZUZ::nMsgCurrFrequency",
    // "RegMsgZUZ::nMsgCurrSampleRate" and "RegMsgZUZ::nMsgFFTData"
    // (CFrameMessageRouter::SetSpectrumPanel). Posts from any thread; after the panel is gone
    // they fail and their payloads are freed.
    IMessageWindow& MessageWindow();

    // The waterfall clears, takes the palette and repaints its stored lines in it.
    void SetPalette(int index) { m_stack.SetPalette(index); }
    // Anti-aliased spectrum trace.
    void SetHighQuality(bool on) { m_stack.SetHighQuality(on); }
    // While the window is minimised the spectrum passes frames over and the waterfall only
    // keeps its lines; both are drawn again when it is seen again.
    void SetUnseen(bool unseen) { m_stack.SetUnseen(unseen); }

    std::uint32_t CentreFrequency() const { return m_scaleRule.CentreFrequency(); }
    std::uint32_t SampleRate() const { return m_scaleRule.SampleRate(); }

    CChannelHeaderPane& Header() { return m_stack.Header(); }
    CSpectrumPane& Spectrum() { return m_stack.Spectrum(); }
    CWaterfallPane& Waterfall() { return m_stack.Waterfall(); }
    CFreqScalePane& Scale() { return m_stack.Scale(); }

  protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void OnCurrFrequency(std::uint32_t hz);
    void OnCurrSampleRate(std::uint32_t hz);
    void OnFftData(const SpectrumFrame& frame);

    CPanelScaleRule m_scaleRule;
    CPaneStack m_stack;
    std::unique_ptr<CQtMessageWindow> m_pMessageWindow;
};

}  // namespace kestrel
