#include "display/ui/DecoderPane.h"

#include <QMouseEvent>
#include <QPainter>

#include "core/DemodMode.h"
#include "core/RegistryOptions.h"
#include "display/DecoderPaneLayout.h"
#include "display/ui/ChannelHeaderPane.h"
#include "display/ui/FreqScalePane.h"
#include "display/ui/SpectrumPane.h"
#include "display/ui/WaterfallPane.h"

namespace kestrel {

namespace {

bool IsMouseEvent(QEvent::Type type) {
    return type == QEvent::MouseMove || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick;
}

void Place(QWidget& pane, const PaneRect& rect) {
    pane.setGeometry(rect.x, rect.y, rect.width, rect.height);
}

}  // namespace

CDecoderPane::CDecoderPane(int index, const DecoderPaneState& state, QWidget* parent)
    : QWidget(parent),
      m_nIndex(index),
      m_state(state),
      m_pScale(new CFreqScalePane(this)),
      m_pWaterfall(new CWaterfallPane(this)),
      m_pSpectrum(new CSpectrumPane(this)),
      m_pHeader(new CChannelHeaderPane(this)) {
    m_pSpectrum->SetHighQuality(Options::Get(Options::kMainHighQuality));
    m_pScale->SetKHzLabels(true);
    m_pWaterfall->SetKHzLabels(true);
    m_pWaterfall->SetPassband(true);
    m_pWaterfall->SetCentreLine(false);
    // Mouse input over the waterfall goes to the pane itself.
    m_pWaterfall->SetMouseTransparent(true);
    m_pWaterfall->SetPalette(Options::Get(Options::kMainPalette));
    m_pHeader->SetShowIcons(true);
    m_pHeader->SetColour(state.headerColour);
    m_pHeader->SetUseColour(true);
    setMouseTracking(true);
    installEventFilter(this);
    for (QWidget* pane : std::initializer_list<QWidget*>{m_pHeader, m_pSpectrum, m_pScale}) {
        pane->setMouseTracking(true);
        pane->installEventFilter(this);
    }
}

void CDecoderPane::paintEvent(QPaintEvent* /*event*/) {
    QPainter(this).fillRect(rect(), QColor(0x80, 0x80, 0x80));
}

void CDecoderPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutChildren();
}

void CDecoderPane::LayoutChildren() {
    const DecoderPaneRects rects = ComputeDecoderPaneRects(width(), height(), m_state.ratio);
    m_pSpectrum->SetTitleHeight(rects.sharedHeight);
    m_pWaterfall->setVisible(rects.showWaterfall);
    Place(*m_pHeader, rects.header);
    Place(*m_pSpectrum, rects.spectrum);
    Place(*m_pWaterfall, rects.waterfall);
    Place(*m_pScale, rects.scale);
}

void CDecoderPane::Update() {
    const CDefnChannel& channel = m_state.channel;
    m_pHeader->SetAudioFlag(m_state.SpeakerOn());
    m_pHeader->SetShowIcons(channel.m_bEnable);
    m_pHeader->SetMode(QString::fromUtf8(ModeName(channel.m_nMode).data(),
                                         static_cast<qsizetype>(ModeName(channel.m_nMode).size())));
    m_pHeader->SetFrequency(m_state.centre);
    m_pHeader->SetWidthHz(m_state.span);
    RedrawHeader();
    m_pSpectrum->SetTitle(QString::fromStdString(m_state.title));
    m_pSpectrum->MarkDirty();
    m_pSpectrum->Rebuild();
    m_pSpectrum->RedrawBackground();
    m_pScale->SetRangeSet(true);
    m_pScale->SetWindow(m_state.LowEdge(), m_state.span);
    m_pScale->Redraw();
    LayoutChildren();
}

void CDecoderPane::Tune() {
    for (CDisplayPane* pane : std::initializer_list<CDisplayPane*>{m_pSpectrum, m_pWaterfall}) {
        pane->SetWindow(m_state.LowEdge(), m_state.span);
        pane->SetDecodeHz(m_state.centre);
    }
    m_pWaterfall->ClearHistory();
    m_pWaterfall->Refresh();
}

void CDecoderPane::RedrawHeader() {
    m_pHeader->SetAudioFlag(m_state.SpeakerOn());
    m_pHeader->SetColour(m_state.headerColour);
    m_pHeader->DrawContents();
}

void CDecoderPane::ClearSpectrum(bool history) {
    m_pSpectrum->Refresh();
    m_pWaterfall->Refresh();
    if (history) {
        m_pWaterfall->ClearHistory();
    }
}

void CDecoderPane::Feed(std::span<const float> values, bool waterfall) {
    m_pSpectrum->AddFrame(values);
    if (waterfall) {
        m_pWaterfall->AddLine(values);
    }
}

void CDecoderPane::SetPalette(int palette) {
    m_pWaterfall->Refresh();
    m_pWaterfall->SetPalette(palette);
    m_pWaterfall->ReplayHistory();
}

void CDecoderPane::SetHighQuality(bool on) {
    m_pSpectrum->SetHighQuality(on);
}

void CDecoderPane::SetUnseen(bool unseen) {
    m_pSpectrum->SetUnseen(unseen);
    m_pWaterfall->SetUnseen(unseen);
}

void CDecoderPane::SetHoverFrequency(std::uint32_t hz) {
    for (CDisplayPane* pane :
         std::initializer_list<CDisplayPane*>{m_pSpectrum, m_pHeader, m_pWaterfall}) {
        pane->SetHoverHz(hz);
    }
    m_pSpectrum->RedrawMarkers();
    m_pHeader->DrawContents();
    m_pWaterfall->update();
}

std::optional<std::uint32_t> CDecoderPane::FrequencyAt(int x) const {
    return DecoderClickFrequency(x, width(), m_state.centre, m_state.span);
}

void CDecoderPane::leaveEvent(QEvent* event) {
    SetHoverFrequency(0);
    QWidget::leaveEvent(event);
}

bool CDecoderPane::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const QEvent::Type type = event->type();
    if (widget == nullptr || !IsMouseEvent(type)) {
        return false;
    }
    if (widget == this &&
        childAt(static_cast<QMouseEvent*>(event)->position().toPoint()) != nullptr) {
        return false;  // a child's event passed on to the pane: the child's turn has been seen
    }
    if (type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint own = mouse->position().toPoint();
        const int x = widget->mapTo(this, own).x();
        if (type == QEvent::MouseMove && m_state.channel.m_bEnable) {
            SetHoverFrequency(FrequencyAt(x).value_or(0));
        } else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton &&
                   m_state.channel.m_bEnable && own.y() > m_pHeader->height()) {
            // Each widget judges the height by its own y: the spectrum's top rows and the whole
            // scale never tune; the pane's own y stands for the waterfall below the header.
            if (const auto hz = FrequencyAt(x)) {
                Q_EMIT tuneRequested(m_nIndex, *hz);
            }
        }
    }
    return RouteGesture(widget, event);
}

bool CDecoderPane::RouteGesture(QWidget* widget, QEvent* event) {
    const QEvent::Type type = event->type();
    if (!m_state.active || !isVisible() ||
        (type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)) {
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    if (type == QEvent::MouseButtonDblClick) {
        if (mouse->button() == Qt::LeftButton && widget == m_pHeader) {
            Q_EMIT audioToggleRequested(m_nIndex);
        }
        return false;
    }
    if (mouse->button() == Qt::RightButton) {
        Q_EMIT menuRequested(m_nIndex, global);
        return true;
    }
    if (mouse->button() != Qt::LeftButton || widget != m_pHeader) {
        return false;
    }
    const QPoint at = mouse->position().toPoint();
    const auto icons = m_pHeader->IconRects();
    if (icons[static_cast<int>(HeaderIcon::kMenu)].Contains(at.x(), at.y())) {
        Q_EMIT menuRequested(m_nIndex, global);
        return true;
    }
    if (icons[static_cast<int>(HeaderIcon::kAudio)].Contains(at.x(), at.y())) {
        Q_EMIT audioToggleRequested(m_nIndex);
    }
    return false;
}

}  // namespace kestrel
