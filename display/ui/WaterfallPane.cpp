#include "display/ui/WaterfallPane.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <optional>

namespace kestrel {

CWaterfallPane::CWaterfallPane(QWidget* parent) : CDisplayPane(parent) {}

void CWaterfallPane::resizeEvent(QResizeEvent* event) {
    CDisplayPane::resizeEvent(event);
    m_image = MakePicture(true);
    ReplayHistory();
}

std::span<std::uint32_t> CWaterfallPane::RingRow(int row) {
    auto* pixels = reinterpret_cast<std::uint32_t*>(m_image.scanLine(row));  // NOLINT: ARGB32
    return {pixels, static_cast<std::size_t>(m_image.width())};
}

void CWaterfallPane::DrawBackground() {
    const int h = m_image.height();
    for (int y = 0; y < h; ++y) {
        const std::span<std::uint32_t> row = RingRow(y);
        std::fill(row.begin(), row.end(), BackgroundColour(m_model.CurrentPalette(), y, h));
    }
    m_nTop = 0;
}

void CWaterfallPane::Refresh() {
    if (m_image.isNull()) {
        return;
    }
    DrawBackground();
    update();
}

void CWaterfallPane::ReplayHistory() {
    if (m_image.isNull()) {
        return;
    }
    DrawBackground();
    const CWaterfallHistory& history = m_model.History();
    // Only the newest lines that fit can show.
    const std::size_t shown = std::min<std::size_t>(history.Size(), m_image.height());
    for (std::size_t age = history.Size() - shown; age < history.Size(); ++age) {
        const int top = NextTop();
        if (m_model.ReplayLine(age, RingRow(top))) {
            m_nTop = top;
        }
    }
    update();
}

void CWaterfallPane::AddLine(std::span<const float> values) {
    if (m_image.isNull() || values.empty()) {
        return;
    }
    const int top = NextTop();
    const auto maxLines = static_cast<std::size_t>(m_image.height());
    if (m_model.AddLine(values, maxLines, RingRow(top))) {
        m_nTop = top;
        update();
    }
}

void CWaterfallPane::paintEvent(QPaintEvent* event) {
    if (m_image.isNull()) {
        return;
    }
    QPainter painter(this);
    for (const QRect& rect : event->region()) {
        PaintRows(painter, rect);
        if (m_bPassband) {
            PaintBands(painter, rect);
        }
    }
}

void CWaterfallPane::PaintRows(QPainter& painter, const QRect& rect) const {
    const QRect clipped = rect.intersected(m_image.rect());
    const int h = m_image.height();
    // Shown rows y .. y + n - 1 come from ring rows (top + y) mod h: at most two runs.
    int y = clipped.top();
    while (y <= clipped.bottom()) {
        const int ringRow = (m_nTop + y) % h;
        const int run = std::min(clipped.bottom() - y + 1, h - ringRow);
        const QRect source(clipped.left(), ringRow, clipped.width(), run);
        painter.drawImage(QPoint(clipped.left(), y), m_image, source);
        y += run;
    }
}

void CWaterfallPane::PaintBands(QPainter& painter, const QRect& rect) const {
    const int w = m_image.width();
    const int h = m_image.height();
    std::optional<PassbandBand> bands[] = {PassbandAt(m_frequencies.decodeHz, m_frequencies, w),
                                           m_frequencies.hoverHz != 0
                                               ? PassbandAt(m_frequencies.hoverHz, m_frequencies, w)
                                               : std::nullopt};
    for (const auto& band : bands) {
        if (!band) {
            continue;
        }
        const QRect area = QRect(band->left - 1, 0, band->right - band->left + 2, h)
                               .intersected(rect)
                               .intersected(m_image.rect());
        if (area.isEmpty()) {
            continue;
        }
        QImage lightened(area.size(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < area.height(); ++y) {
            const int ringRow = (m_nTop + area.top() + y) % h;
            const auto* from =
                reinterpret_cast<const std::uint32_t*>(m_image.constScanLine(ringRow));  // NOLINT
            auto* to = reinterpret_cast<std::uint32_t*>(lightened.scanLine(y));          // NOLINT
            for (int x = 0; x < area.width(); ++x) {
                to[x] = LightenPixel(from[area.left() + x]);
            }
        }
        painter.drawImage(area.topLeft(), lightened);
        painter.setPen(QPen(QColor::fromRgba(0xFFFFFFFFU), 1));
        painter.setClipRect(rect);
        for (const int x : {band->left, band->centre, band->right}) {
            if (x != band->centre || m_bCentreLine) {
                painter.drawLine(x, 0, x, h - 1);
            }
        }
        painter.setClipping(false);
    }
}

QImage CWaterfallPane::Picture() const {
    if (m_image.isNull()) {
        return {};
    }
    QImage picture(m_image.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    PaintRows(painter, picture.rect());
    if (m_bPassband) {
        PaintBands(painter, picture.rect());
    }
    return picture;
}

}  // namespace kestrel
