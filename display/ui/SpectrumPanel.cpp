#include "display/ui/SpectrumPanel.h"

#include <QContextMenuEvent>
#include <span>

#include "core/RegisteredMessages.h"
#include "display/ui/ChannelHeaderPane.h"
#include "display/ui/FreqScalePane.h"
#include "display/ui/SpectrumPane.h"
#include "display/ui/WaterfallPane.h"
#include "platform/QtMessageWindow.h"

namespace kestrel {
namespace {

void Place(QWidget& pane, const PaneRect& rect) {
    pane.setGeometry(rect.x, rect.y, rect.width, rect.height);
}

}  // namespace

CSpectrumPanel::CSpectrumPanel(QWidget* parent)
    : QWidget(parent),
      m_pScale(new CFreqScalePane(this)),
      m_pWaterfall(new CWaterfallPane(this)),
      m_pSpectrum(new CSpectrumPane(this)),
      m_pHeader(new CChannelHeaderPane(this)),
      m_pMessageWindow(std::make_unique<CQtMessageWindow>(this)) {
    m_pScale->SetKHzLabels(true);
    m_pWaterfall->SetKHzLabels(true);
    // Mouse input over the waterfall goes to the panel.
    m_pWaterfall->SetMouseTransparent(true);
    // The spectrum and waterfall keep the panes' own window (low edge 0, decode 0): the
    // spectrum's decode marker stands at x = 0 and the waterfall's band is never drawn.
    m_pWaterfall->SetPassband(true);
    // The panes' types are registered before any worker can post.
    for (const unsigned id :
         {RegMsgZUZ::nMsgCurrFrequency, RegMsgZUZ::nMsgCurrSampleRate, RegMsgZUZ::nMsgFFTData}) {
        EventTypeForMessage(id);
    }
}

CSpectrumPanel::~CSpectrumPanel() {
    m_pMessageWindow->Detach();
}

IMessageWindow& CSpectrumPanel::MessageWindow() {
    return *m_pMessageWindow;
}

void CSpectrumPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const PanelLayout layout = LayOutPanel(width(), height());
    Place(*m_pHeader, layout.header);
    Place(*m_pSpectrum, layout.spectrum);
    Place(*m_pWaterfall, layout.waterfall);
    Place(*m_pScale, layout.scale);
}

void CSpectrumPanel::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();  // no menu opens on the panel
}

bool CSpectrumPanel::event(QEvent* event) {
    auto* posted = dynamic_cast<CWindowMessageEvent*>(event);
    if (posted == nullptr) {
        return QWidget::event(event);
    }
    WindowMessage& message = posted->Message();
    if (message.id == RegMsgZUZ::nMsgCurrFrequency) {
        OnCurrFrequency(static_cast<std::uint32_t>(message.lParam));
    } else if (message.id == RegMsgZUZ::nMsgCurrSampleRate) {
        OnCurrSampleRate(static_cast<std::uint32_t>(message.lParam));
    } else if (message.id == RegMsgZUZ::nMsgFFTData) {
        // The panel is the frame's last receiver: it ends here whatever the panes did with it.
        if (const auto frame = TakePayload<SpectrumFrame>(message.payload)) {
            OnFftData(*frame);
        }
    }
    message.payload.reset();
    return true;
}

void CSpectrumPanel::OnCurrFrequency(std::uint32_t hz) {
    m_scaleRule.SetCentreFrequency(hz);
    m_pHeader->SetFrequency(hz);
    m_pHeader->DrawContents();
}

void CSpectrumPanel::OnCurrSampleRate(std::uint32_t hz) {
    m_pHeader->SetWidthHz(hz);
    m_pHeader->DrawContents();
    if (const auto window = m_scaleRule.SetSampleRate(hz)) {
        m_pScale->SetRangeSet(true);
        m_pScale->SetWindow(window->lowHz, window->spanHz);
        m_pScale->Redraw();
        m_pSpectrum->Refresh();
        m_pWaterfall->Refresh();
    }
}

void CSpectrumPanel::OnFftData(const SpectrumFrame& frame) {
    // Its count is its number of values, whatever the header field says.
    const std::span<const float> values(frame.values);
    if (values.empty()) {
        return;
    }
    m_pSpectrum->AddFrame(values);
    m_pWaterfall->AddLine(values);
}

void CSpectrumPanel::SetPalette(int index) {
    m_pWaterfall->Refresh();
    m_pWaterfall->SetPalette(index);
    m_pWaterfall->ReplayHistory();
}

void CSpectrumPanel::SetHighQuality(bool on) {
    m_pSpectrum->SetHighQuality(on);
}

void CSpectrumPanel::SetUnseen(bool unseen) {
    m_pSpectrum->SetUnseen(unseen);
    m_pWaterfall->SetUnseen(unseen);
}

}  // namespace kestrel
