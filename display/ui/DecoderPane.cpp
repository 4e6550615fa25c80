/*
 * Joins four stacked panes to one channel state that it reads through a reference and never
 * changes. Update and Tune push that state into the panes, and mouse input goes the other way: the
 * event filter turns it into hover markers or into signals carrying the cell's index. Whoever
 * receives a signal has to change the state and then call Update, Tune or RedrawHeader, because
 * nothing here notices a change by itself.
 */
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

// Presses are not listed, so they pass the filter untouched and reach the widgets as usual.
bool IsMouseEvent(QEvent::Type type) {
    return type == QEvent::MouseMove || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick;
}

}  // namespace

// The state is kept by reference, so it must outlive the pane.
CDecoderPane::CDecoderPane(int index, const DecoderPaneState& state, QWidget* parent)
    : QWidget(parent), m_nIndex(index), m_state(state), m_stack(*this) {
    m_stack.SetHighQuality(Options::Get(Options::kMainHighQuality));
    Waterfall().SetCentreLine(false);
    Waterfall().SetPalette(Options::Get(Options::kMainPalette));
    Header().SetShowIcons(true);
    Header().SetColour(state.headerColour);
    Header().SetUseColour(true);
    // Without tracking, moves arrive only while a button is held and the hover marker would not
    // follow the pointer.
    setMouseTracking(true);
    // The pane filters its own events too, so they take the same path as those of its children.
    installEventFilter(this);
    for (QWidget* pane : std::initializer_list<QWidget*>{&Header(), &Spectrum(), &Scale()}) {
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

// Runs after a resize and at the end of Update, because the split depends on the state's ratio as
// well as on the size.
void CDecoderPane::LayoutChildren() {
    const DecoderPaneRects rects = ComputeDecoderPaneRects(width(), height(), m_state.ratio);
    Spectrum().SetTitleHeight(rects.sharedHeight);
    Waterfall().setVisible(rects.showWaterfall);
    m_stack.Place(rects);
}

// The scale gets the new band here, but spectrum and waterfall get theirs in Tune, so a change of
// band needs both calls.
void CDecoderPane::Update() {
    const CDefnChannel& channel = m_state.channel;
    Header().SetAudioFlag(m_state.SpeakerOn());
    Header().SetShowIcons(channel.m_bEnable);
    Header().SetMode(QString::fromUtf8(ModeName(channel.m_nMode).data(),
                                       static_cast<qsizetype>(ModeName(channel.m_nMode).size())));
    Header().SetFrequency(m_state.centre);
    Header().SetWidthHz(m_state.span);
    RedrawHeader();
    Spectrum().SetTitle(QString::fromStdString(m_state.title));
    Spectrum().MarkDirty();
    Spectrum().Rebuild();
    Spectrum().RedrawBackground();
    m_stack.ShowScaleWindow({m_state.LowEdge(), m_state.span});
    LayoutChildren();
}

void CDecoderPane::Tune() {
    for (CDisplayPane* pane : std::initializer_list<CDisplayPane*>{&Spectrum(), &Waterfall()}) {
        pane->SetWindow(m_state.LowEdge(), m_state.span);
        pane->SetDecodeHz(m_state.centre);
    }
    // The stored lines belong to the former band and would stand at wrong frequencies under the
    // new one.
    Waterfall().ClearHistory();
    Waterfall().Refresh();
}

// Reads the flag and the colour from the state again, so after changing either the owner needs no
// other call.
void CDecoderPane::RedrawHeader() {
    Header().SetAudioFlag(m_state.SpeakerOn());
    Header().SetColour(m_state.headerColour);
    Header().DrawContents();
}

void CDecoderPane::SetHoverFrequency(std::uint32_t hz) {
    for (CDisplayPane* pane :
         std::initializer_list<CDisplayPane*>{&Spectrum(), &Header(), &Waterfall()}) {
        pane->SetHoverHz(hz);
    }
    Spectrum().RedrawMarkers();
    Header().DrawContents();
    Waterfall().update();
}

std::optional<std::uint32_t> CDecoderPane::FrequencyAt(int x) const {
    return DecoderClickFrequency(x, width(), m_state.centre, m_state.span);
}

void CDecoderPane::leaveEvent(QEvent* event) {
    // Zero removes the marker, which would otherwise stay at the last position.
    SetHoverFrequency(0);
    QWidget::leaveEvent(event);
}

bool CDecoderPane::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const QEvent::Type type = event->type();
    if (widget == nullptr || !IsMouseEvent(type)) {
        return false;
    }
    // A mouse event that a child ignores is delivered again to its parent. Without this test one
    // click on a child could be handled twice.
    if (widget == this &&
        childAt(static_cast<QMouseEvent*>(event)->position().toPoint()) != nullptr) {
        return false;  // a child's event passed on to the pane: the child's turn has been seen
    }
    if (type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint own = mouse->position().toPoint();
        // Only x is mapped to the pane, because the band spans the pane's width: for a child
        // placed at x 1, its own x 99 becomes 100.
        const int x = widget->mapTo(this, own).x();
        if (type == QEvent::MouseMove && m_state.channel.m_bEnable) {
            // A position without a frequency gives 0 and so clears the marker.
            SetHoverFrequency(FrequencyAt(x).value_or(0));
        } else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton &&
                   m_state.channel.m_bEnable && own.y() > Header().height()) {
            // Each widget judges the height by its own y: the spectrum's top rows and the whole
            // scale never tune; the pane's own y stands for the waterfall below the header.
            if (const auto hz = FrequencyAt(x)) {
                // This does not use up the release, which still goes on to RouteGesture.
                Q_EMIT tuneRequested(m_nIndex, *hz);
            }
        }
    }
    return RouteGesture(widget, event);
}

// Returning true keeps the event from the widget, so its own release handler does not run; false
// lets it through.
bool CDecoderPane::RouteGesture(QWidget* widget, QEvent* event) {
    const QEvent::Type type = event->type();
    if (!m_state.active || !isVisible() ||
        (type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)) {
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    if (type == QEvent::MouseButtonDblClick) {
        if (mouse->button() == Qt::LeftButton && widget == &Header()) {
            Q_EMIT audioToggleRequested(m_nIndex);
        }
        return false;
    }
    // Comes before the header test, so a right click opens the menu over any of the watched
    // widgets.
    if (mouse->button() == Qt::RightButton) {
        Q_EMIT menuRequested(m_nIndex, global);
        return true;
    }
    if (mouse->button() != Qt::LeftButton || widget != &Header()) {
        return false;
    }
    // From here the widget is the header, so the position and the icon rectangles share its
    // coordinates and need no mapping.
    const QPoint at = mouse->position().toPoint();
    const auto icons = Header().IconRects();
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
