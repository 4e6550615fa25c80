/*
 * Draws spectrum lines into a ring of pixel rows and unrolls that ring when painting. A new line
 * goes through the model, which fills the ring row just before the current top, and the top index
 * then steps back onto it. A resize makes a new picture and rebuilds it from the model's history.
 * The passband overlay comes from a second image with the same row order, made on demand in
 * painting and then kept up line by line. Both images are read through the same top index, so they
 * must keep equal sizes.
 */
#include "display/ui/WaterfallPane.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <optional>
#include <utility>

namespace kestrel {

CWaterfallPane::CWaterfallPane(QWidget* parent) : CDisplayPane(parent) {}

void CWaterfallPane::resizeEvent(QResizeEvent* event) {
    CDisplayPane::resizeEvent(event);
    m_image = MakePicture(true);
    ReplayHistory();
}

// The span points into the picture's own pixels, so it must not be kept once m_image is replaced.
// The cast needs a format of 32 bits per pixel.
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
    // With the top back at 0, ring row y is shown row y, which is how the loop above chose its
    // colours.
    m_nTop = 0;
    // Forgetting the columns marks the lightened copy as stale: LightenRow then does nothing, and
    // the next paint with bands rebuilds the copy whole.
    m_lightColumns.clear();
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
    // Ages count up from the oldest line: with 500 stored and 400 rows, ages 100 to 499 are drawn
    // and the newest ends at the top.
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
    // In a picture 400 rows high, a top of 0 gives row 399, then 398. The top moves only if the
    // model accepts the line; otherwise the next line reuses this row.
    const int top = NextTop();
    const auto maxLines = static_cast<std::size_t>(m_image.height());
    if (m_model.AddLine(values, maxLines, RingRow(top))) {
        m_nTop = top;
        LightenRow(top);
        if (!m_bUnseen) {
            update();
        }
    }
}

void CWaterfallPane::SetUnseen(bool unseen) {
    if (unseen == m_bUnseen) {
        return;
    }
    m_bUnseen = unseen;
    if (!unseen) {
        update();
    }
}

std::vector<std::pair<int, int>> CWaterfallPane::BandColumns() const {
    std::vector<std::pair<int, int>> columns;
    if (!m_bPassband) {
        return columns;
    }
    const int w = m_image.width();
    for (const std::int64_t hz : {m_frequencies.decodeHz, m_frequencies.hoverHz}) {
        // The test compares values, so a decode frequency of 0 is passed over too while the hover
        // frequency is 0.
        if (hz == m_frequencies.hoverHz && hz == 0) {
            continue;  // no hover band without a hover frequency
        }
        if (const auto band = PassbandAt(hz, m_frequencies, w)) {
            // The lightened rectangle starts a pixel left of the band's left edge.
            columns.emplace_back(band->left - 1, band->right + 1);
        }
    }
    return columns;
}

// Reads from the ring and writes to the copy, so columns shared by two overlapping bands are
// lightened once, not twice.
void CWaterfallPane::LightenRow(int ringRow) const {
    if (m_lightColumns.empty()) {
        return;
    }
    const auto* from =
        reinterpret_cast<const std::uint32_t*>(m_image.constScanLine(ringRow));  // NOLINT
    auto* to = reinterpret_cast<std::uint32_t*>(m_light.scanLine(ringRow));      // NOLINT
    for (const auto& [first, last] : m_lightColumns) {
        std::transform(from + first, from + last, to + first, LightenPixel);
    }
}

void CWaterfallPane::UpdateLight() const {
    // The lightened copy of the band columns follows the ring row by row; it is made whole
    // again only when the bands move or the picture is redrawn.
    std::vector<std::pair<int, int>> columns = BandColumns();
    if (m_light.size() == m_image.size() && columns == m_lightColumns) {
        return;
    }
    if (m_light.size() != m_image.size()) {
        m_light = QImage(m_image.size(), QImage::Format_ARGB32_Premultiplied);
    }
    // Must be stored before the loop, because LightenRow takes its columns from here. Pixels of
    // the copy outside these columns stay unset and must not be painted.
    m_lightColumns = std::move(columns);
    for (int row = 0; row < m_image.height(); ++row) {
        LightenRow(row);
    }
}

void CWaterfallPane::paintEvent(QPaintEvent* event) {
    if (m_image.isNull()) {
        return;
    }
    QPainter painter(this);
    for (const QRect& rect : event->region()) {
        PaintRows(painter, rect, m_image);
        if (m_bPassband) {
            PaintBands(painter, rect);
        }
    }
}

void CWaterfallPane::PaintRows(QPainter& painter, const QRect& rect, const QImage& ring) const {
    const QRect clipped = rect.intersected(m_image.rect());
    const int h = m_image.height();
    // Shown rows y .. y + n - 1 come from ring rows (top + y) mod h: at most two runs.
    int y = clipped.top();
    // With h = 400 and top = 399, a full repaint copies ring row 399 to y = 0, then rows 0 to 398
    // to y = 1. An empty intersection has its bottom above its top, so nothing is drawn.
    while (y <= clipped.bottom()) {
        const int ringRow = (m_nTop + y) % h;
        const int run = std::min(clipped.bottom() - y + 1, h - ringRow);
        const QRect source(clipped.left(), ringRow, clipped.width(), run);
        painter.drawImage(QPoint(clipped.left(), y), ring, source);
        y += run;
    }
}

void CWaterfallPane::PaintBands(QPainter& painter, const QRect& rect) const {
    UpdateLight();
    const int w = m_image.width();
    const int h = m_image.height();
    for (const auto& [first, last] : m_lightColumns) {
        PaintRows(painter, QRect(first, 0, last - first, h).intersected(rect), m_light);
    }
    // The lines come after both lightened bands, so that one band cannot cover the other's lines.
    painter.setPen(QPen(QColor::fromRgba(0xFFFFFFFFU), 1));
    // The lines run the full height; the clip confines them to the rectangle being repainted.
    painter.setClipRect(rect);
    for (const std::int64_t hz : {m_frequencies.decodeHz, m_frequencies.hoverHz}) {
        if (hz == m_frequencies.hoverHz && hz == 0) {
            continue;
        }
        if (const auto band = PassbandAt(hz, m_frequencies, w)) {
            for (const int x : {band->left, band->centre, band->right}) {
                if (x != band->centre || m_bCentreLine) {
                    painter.drawLine(x, 0, x, h - 1);
                }
            }
        }
    }
    // The caller goes on to the next rectangle with the same painter, and this clip would cut its
    // rows off.
    painter.setClipping(false);
}

// Uses the same steps as painting the widget, but over the whole picture; without a picture yet,
// the result is a null image.
QImage CWaterfallPane::Picture() const {
    if (m_image.isNull()) {
        return {};
    }
    QImage picture(m_image.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    PaintRows(painter, picture.rect(), m_image);
    if (m_bPassband) {
        PaintBands(painter, picture.rect());
    }
    return picture;
}

}  // namespace kestrel
