#pragma once
// The recent spectrum lines as a waterfall: the newest row at the top, older rows one pixel
// lower per line, each pixel's colour from the palette by its strength against the line's mean
// and maximum. The picture is a ring of rows: a line writes one row and nothing moves; painting
// reads the rows from the newest. The passband around the decode (and a hover) frequency is
// lightened as an overlay that never enters the ring. While nobody can see the pane (the window
// is minimised) lines still go into the history and the ring, but nothing is painted: the
// picture shown again is the one an unminimised run shows.
#include <QImage>
#include <span>
#include <utility>
#include <vector>

#include "display/WaterfallModel.h"
#include "display/ui/DisplayPane.h"

namespace kestrel {

class CWaterfallPane : public CDisplayPane {
    Q_OBJECT

  public:
    explicit CWaterfallPane(QWidget* parent = nullptr);

    // Stores the line and draws it as the new top row. A line before the first size is lost.
    void AddLine(std::span<const float> values);
    // Every stored line again, oldest first, over the background.
    void ReplayHistory();
    // The background only; the stored lines stay for a later replay.
    void Refresh();
    void ClearHistory() { m_model.ClearHistory(); }
    // Takes the palette; draws nothing (callers then clear and replay).
    void SetPalette(int index) { m_model.SetPalette(index); }

    void SetPassband(bool on) { m_bPassband = on; }
    // The white line at the band's centre (a decoder pane turns it off).
    void SetCentreLine(bool on) { m_bCentreLine = on; }
    // Unseen: lines are kept and nothing is painted; seen again: the whole picture is painted.
    void SetUnseen(bool unseen);

    const CWaterfallModel& Model() const { return m_model; }
    // The picture as painted: rows from the newest, with the passband overlay.
    QImage Picture() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void DrawBackground();
    // The ring row that the next line goes into.
    int NextTop() const { return (m_nTop + m_image.height() - 1) % m_image.height(); }
    std::span<std::uint32_t> RingRow(int row);
    // Rows of a ring picture (the colours or their lightened copy) in the order shown.
    void PaintRows(QPainter& painter, const QRect& rect, const QImage& ring) const;
    void PaintBands(QPainter& painter, const QRect& rect) const;
    // The columns [first, last) that the passband bands lighten now.
    std::vector<std::pair<int, int>> BandColumns() const;
    void UpdateLight() const;
    void LightenRow(int ringRow) const;

    CWaterfallModel m_model;
    int m_nTop = 0;  // ring row shown at the top
    bool m_bPassband = false;
    bool m_bCentreLine = true;
    bool m_bUnseen = false;
    // The lightened copy of the band columns, a ring like the picture; filled for the columns
    // it was made for, kept between paints.
    mutable QImage m_light;
    mutable std::vector<std::pair<int, int>> m_lightColumns;
};

}  // namespace kestrel
