/*
 * Keeps two pictures of one size: a background holding the grid, and the image, where each trace
 * is drawn over a fresh copy of the background. Rebuild makes both white, marks the grid dirty and
 * starts a one-shot timer that draws it. Frames go to the model, which averages them and tells
 * when a trace is due. RedrawBackground clears the dirty mark, whether the timer or an early frame
 * called it.
 */
#include "display/ui/SpectrumPane.h"

#include <QPainter>
#include <QPolygon>
#include <cstring>

namespace kestrel {
namespace {

// Does nothing if the source is null or the pictures differ in size or format; equal size and
// format make the byte counts match for the memcpy.
void CopyPixels(const QImage& from, QImage& to) {
    // Two null pictures (a pane that never had a size) have the same size and format too.
    if (!from.isNull() && from.size() == to.size() && from.format() == to.format()) {
        std::memcpy(to.bits(), from.constBits(), static_cast<std::size_t>(from.sizeInBytes()));
    }
}

}  // namespace

CSpectrumPane::CSpectrumPane(QWidget* parent, MonotonicClock clock)
    : CDisplayPane(parent), m_model(std::move(clock)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kGridDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &CSpectrumPane::RedrawBackground);
}

void CSpectrumPane::resizeEvent(QResizeEvent* event) {
    CDisplayPane::resizeEvent(event);
    Rebuild();
}

void CSpectrumPane::Rebuild() {
    m_background = MakePicture(true);
    m_image = MakePicture(true);
    // The fonts are planned from the new picture's height, so the pictures have to be made first.
    m_fonts = PlanGridFonts(m_image.height(), m_nTitleHeight);
    m_tenDbFont = SansFont(m_fonts.tenDbPixels);
    m_fiveDbFont = SansFont(m_fonts.fiveDbPixels);
    m_titleFont = SansFont(m_fonts.titlePixels, true);
    m_background.fill(0xFFFFFFFFU);
    m_bDirty = true;
    // Starting a running timer restarts it, so a series of quick resizes draws the grid once, 25
    // ms after the last, unless a frame comes sooner.
    m_timer.start();
    CopyPixels(m_background, m_image);
    update();
}

void CSpectrumPane::SetHighQuality(bool on) {
    m_bHighQuality = on;
    // Before the first size there is nothing to rebuild; the flag is kept and DrawTrace reads it
    // later.
    if (!m_image.isNull()) {
        Rebuild();
    }
}

void CSpectrumPane::RedrawBackground() {
    if (!m_bDirty || m_background.isNull()) {
        return;
    }
    // When a frame gets here before the timeout, the pending timer has nothing left to do.
    m_timer.stop();
    m_background.fill(0xFFFFFFFFU);
    {
        // The block ends the painter before CopyPixels reads the background.
        QPainter painter(&m_background);
        DrawGrid(painter);
    }
    CopyPixels(m_background, m_image);
    update();
    m_bDirty = false;
}

void CSpectrumPane::DrawGrid(QPainter& painter) {
    const int w = m_background.width();
    const int h = m_background.height();
    const int labelHeight =
        m_fonts.tenDbPixels > 0 ? MeasureText("100dB", m_tenDbFont).height() : 0;
    const QPen solid(QColor::fromRgba(0xFFD3D3D3U), 1, Qt::SolidLine);
    const QPen dashed(QColor::fromRgba(0xFFD3D3D3U), 1, Qt::DashDotDotLine);
    for (const GridLine& line : PlanGrid(w, h, labelHeight)) {
        const QFont& font = line.tenDb ? m_tenDbFont : m_fiveDbFont;
        const bool text = (line.tenDb ? m_fonts.tenDbPixels : m_fonts.fiveDbPixels) > 0;
        const QString label = QString::fromStdString(GridLabelText(line.dB));
        const int textWidth = text ? MeasureText(label, font).width() : 0;
        if (line.line) {
            painter.setPen(line.dashed ? dashed : solid);
            // The line stops 3 px short of the label at each end: with a 30 px label and a width
            // of 400 it runs from x 33 to x 367.
            painter.drawLine(textWidth + 3, line.y, w - textWidth - 3, line.y);
        }
        if (line.labels && text) {
            // Centred vertically on the line, at both ends.
            const QRect box(1, line.y - 50, w - 2, 100);
            painter.setPen(QColor::fromRgba(0xFF000000U));
            painter.setFont(font);
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, label);
            painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, label);
        }
    }
    if (!m_strTitle.isEmpty() && m_fonts.titlePixels > 0) {
        const int th = MeasureText("100dB", m_titleFont).height();
        painter.setPen(QColor::fromRgba(0xFF708090U));
        painter.setFont(m_titleFont);
        painter.drawText(QRect(0, th / 2, w, h), Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
                         m_strTitle);
    }
}

void CSpectrumPane::AddFrame(std::span<const float> values) {
    if (m_bUnseen) {
        return;
    }
    // A frame that beats the timer draws the grid now, so its trace does not land on a blank
    // background.
    if (m_bDirty) {
        RedrawBackground();
    }
    // A frame joins the average even when no drawing is due yet.
    if (m_model.AddFrame(values, m_image.isNull() ? 0 : m_image.width())) {
        DrawTrace(m_model.BuildTrace(m_image.width(), m_image.height()));
    }
}

void CSpectrumPane::SetUnseen(bool unseen) {
    if (unseen == m_bUnseen) {
        return;
    }
    m_bUnseen = unseen;
    if (!unseen) {
        // Without this, frames from before the gap would be averaged with the new ones.
        m_model.RestartAverage();
        Refresh();
    }
}

void CSpectrumPane::Refresh() {
    CopyPixels(m_background, m_image);
    update();
}

void CSpectrumPane::RedrawMarkers() {
    if (!m_image.isNull()) {
        // Reuses the stored points, so a moved marker neither changes the average nor waits for
        // the next due frame.
        DrawTrace(m_model.LastTrace());
    }
}

// Paints from the bottom up: grid, dotted decode and hover lines, trace, then the solid decode
// line, which stays visible over the trace. With no points the grid and markers are still drawn.
void CSpectrumPane::DrawTrace(const std::vector<TracePoint>& points) {
    CopyPixels(m_background, m_image);
    const int w = m_image.width();
    const int h = m_image.height();
    QPainter painter(&m_image);
    const QPen dotted(QColor::fromRgba(0xFF808080U), 1, Qt::DotLine);
    for (const std::int64_t hz : {m_frequencies.decodeHz, m_frequencies.hoverHz}) {
        if (m_frequencies.InsideWindow(hz)) {
            if (const auto x = FrequencyToX(hz, m_frequencies.window, w)) {
                painter.setPen(dotted);
                painter.drawLine(*x, 0, *x, h);
            }
        }
    }
    if (!points.empty()) {
        QPolygon polyline(static_cast<int>(points.size()));
        for (std::size_t i = 0; i < points.size(); ++i) {
            polyline.setPoint(static_cast<int>(i), points[i].x, points[i].y);
        }
        // Smoothing is on for the trace alone.
        painter.setRenderHint(QPainter::Antialiasing, m_bHighQuality);
        painter.setPen(QPen(QColor::fromRgba(0xFF000000U), 1));
        painter.drawPolyline(polyline);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    if (const auto x = m_frequencies.DecodeX(w)) {
        painter.setPen(QPen(QColor::fromRgba(0xFF00008BU), 1));
        painter.drawLine(*x, 0, *x, h);
    }
    update();
}

}  // namespace kestrel
