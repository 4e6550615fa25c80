#pragma once
// What the main frame does with the workers' messages, without its windows: log lines to the
// log; spectrum frames and the console's signal reports lent to the views, then frames posted on
// to the spectrum panel; centre frequency and sample rate kept, reported to the views and posted
// on; and the spectrum's transform size and overlap derived from each sample-rate report and
// sent to Data Main only when they change.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/SampleSink.h"
#include "core/WindowMessage.h"
#include "display/FrameView.h"
#include "shell/FftSizeRule.h"

namespace kestrel {

class CFrameMessageRouter {
  public:
    static constexpr int kDefaultWaterfallSpeed = 1;  // "Medium"

    explicit CFrameMessageRouter(ISampleSink* dataMain) : m_pDataMain(dataMain) {}

    void SetSpectrumPanel(IMessageWindow* panel) { m_pSpectrumPanel = panel; }
    void AddView(IFrameView* view) { m_views.push_back(view); }
    void RemoveView(IFrameView* view);

    // Stored only; they take effect at the next sample-rate report.
    void SetWaterfallSpeed(int speed) { m_nWaterfallSpeed = speed; }
    void SetEnhanced(bool enhanced) { m_bEnhanced = enhanced; }
    int WaterfallSpeed() const { return m_nWaterfallSpeed; }
    bool Enhanced() const { return m_bEnhanced; }

    // Handles one of the workers' messages; returns false for any other message, which the
    // caller handles (or ignores) itself. Payloads that arrive here end here or at the panel.
    bool Handle(WindowMessage& message);

    // The size and overlap last sent to Data Main (65536 and 0 before the first report); the
    // console link's Connect step hands this pair to Data Main again.
    std::pair<std::int32_t, std::int32_t> CurrentFft() const { return {m_nFftSize, m_nFftOverlap}; }
    double ResolutionBw() const { return m_dResBw; }
    std::uint32_t CentreFrequency() const { return m_nCentreFrequency; }
    std::uint32_t SampleRate() const { return m_nSampleRate; }

  private:
    void OnSampleRate(std::uint32_t sampleRate);
    void ReportStream();
    void OnSpectrumFrame(WindowMessage& message);
    void PostToPanel(WindowMessage& message);

    ISampleSink* m_pDataMain;
    IMessageWindow* m_pSpectrumPanel = nullptr;
    std::vector<IFrameView*> m_views;
    int m_nWaterfallSpeed = kDefaultWaterfallSpeed;
    bool m_bEnhanced = false;
    std::int32_t m_nFftSize = kInitialFftSize;
    std::int32_t m_nFftOverlap = 0;
    double m_dResBw = 0.0;
    std::uint32_t m_nCentreFrequency = 0;
    std::uint32_t m_nSampleRate = 0;
};

}  // namespace kestrel
