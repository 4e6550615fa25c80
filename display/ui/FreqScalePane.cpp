/*
 * Draws a frequency axis in two steps: a background at once, then ticks and labels. A resize
 * leaves the second step to a short timer, while Redraw does both immediately. DrawScale erases
 * nothing, so it has to follow a fresh background, and it draws nothing until SetRangeSet has been
 * turned on.
 */
#include "display/ui/FreqScalePane.h"

#include <QPainter>
#include <algorithm>

#include "display/ScalePlan.h"

namespace kestrel {

CFreqScalePane::CFreqScalePane(QWidget* parent) : CDisplayPane(parent) {
    // Starting a running timer begins its wait again, so only the last resize of a burst leads to
    // a drawing.
    m_timer.setSingleShot(true);
    m_timer.setInterval(kRedrawDelayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        DrawScale();
        update();
    });
}

void CFreqScalePane::resizeEvent(QResizeEvent* event) {
    CDisplayPane::resizeEvent(event);
    // The picture already fits, so the finished scale in it is kept.
    if (!m_image.isNull() && m_image.size() == size()) {
        return;
    }
    m_image = QImage();
    if (height() < 1 || width() < 1) {
        return;
    }
    m_image = MakePicture(false);
    const QSize probe = MeasureText(kScaleProbeText, SansFont(100));
    m_nFontPixels = ScaleFontPixels(height(), probe.height());
    m_font = SansFont(m_nFontPixels);
    DrawBackground();
    // A burst of resizes (a splitter drag) ends before the scale is drawn.
    m_timer.start();
    update();
}

void CFreqScalePane::Redraw() {
    if (m_image.isNull()) {
        return;
    }
    DrawBackground();
    DrawScale();
    update();
}

void CFreqScalePane::DrawBackground() {
    QPainter painter(&m_image);
    painter.fillRect(m_image.rect(), QColor::fromRgba(0xFF000000U));
    DrawGlassOverlay(painter, m_image.rect());
}

void CFreqScalePane::DrawScale() {
    // A null picture has width 0, so this may be read ahead of the check. The check matters
    // because the timer can fire after the pane has shrunk to nothing.
    const int w = m_image.width();
    if (m_image.isNull() || !m_bRangeSet) {
        return;
    }
    QPainter painter(&m_image);
    painter.setPen(QPen(QColor::fromRgba(0xFFFFFFFFU), 1));
    painter.drawLine(0, 0, w, 0);
    // The widest probe text decides the room for a label; starting at 1 keeps the width passed to
    // PlanScale above zero.
    int labelWidth = 1;
    for (const char* probe : kScaleLabelProbes) {
        labelWidth = std::max(labelWidth, MeasureText(probe, m_font).width());
    }
    const ScalePlan plan = PlanScale(m_frequencies.window, w, labelWidth);
    painter.setFont(m_font);
    for (const ScaleTick& tick : plan.ticks) {
        painter.drawLine(tick.x, 0, tick.x, tick.length);
        if (tick.labelled && m_nFontPixels > 0) {
            const QString text = QString::fromStdString(
                ScaleLabelText(tick.hz, plan.labelStep, m_frequencies.kHzLabels));
            // Centred on the tick with its top 4 pixels down.
            constexpr int kHalfBox = 500;
            // For a tick at x 300 the box runs from -200 to 799, which centres the text on 300;
            // what passes the picture's edge is cut off.
            painter.drawText(QRect(tick.x - kHalfBox, 4, 2 * kHalfBox, height()),
                             Qt::AlignHCenter | Qt::AlignTop, text);
        }
    }
}

}  // namespace kestrel
