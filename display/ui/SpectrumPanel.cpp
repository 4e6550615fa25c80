#include "display/ui/SpectrumPanel.h"

#include <QContextMenuEvent>
#include <span>

#include "core/RegisteredMessages.h"
#include "display/ui/ChannelHeaderPane.h"
#include "platform/QtMessageWindow.h"

namespace kestrel {

CSpectrumPanel::CSpectrumPanel(QWidget* parent)
    : QWidget(parent), m_stack(*this), m_pMessageWindow(std::make_unique<CQtMessageWindow>(this)) {
    // The spectrum and waterfall keep the panes' own window (low edge 0, decode 0): the
    // spectrum's decode marker stands at x = 0 and the waterfall's band is never drawn.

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
    m_stack.Place(LayOutPanel(width(), height()));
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
    Header().SetFrequency(hz);
    Header().DrawContents();
}

void CSpectrumPanel::OnCurrSampleRate(std::uint32_t hz) {
    Header().SetWidthHz(hz);
    Header().DrawContents();
    if (const auto window = m_scaleRule.SetSampleRate(hz)) {
        m_stack.ShowScaleWindow(*window);
        m_stack.ClearPictures(false);
    }
}

void CSpectrumPanel::OnFftData(const SpectrumFrame& frame) {
    // Its count is its number of values, whatever the header field says.
    const std::span<const float> values(frame.values);
    if (values.empty()) {
        return;
    }
    m_stack.Feed(values, true);
}

}  // namespace kestrel
