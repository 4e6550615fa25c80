#pragma once
// The spectrum as a black trace over a white dB grid, 0 dB at the top and -160 dB at the
// bottom. Frames are averaged as they come and drawn at most every 200 ms; the grid is drawn
// once per size (25 ms after it) into a background that each drawn frame starts from. While
// nobody can see it (the window is minimised) frames are passed over; once it can be seen again
// the trace starts afresh from the next frame.
#include <QFont>
#include <QString>
#include <QTimer>
#include <span>

#include "display/SpectrumModel.h"
#include "display/ui/DisplayPane.h"

namespace kestrel {

class CSpectrumPane : public CDisplayPane {
    Q_OBJECT

  public:
    static constexpr int kGridDelayMs = 25;

    explicit CSpectrumPane(QWidget* parent = nullptr, MonotonicClock clock = SteadyMilliseconds);

    // One frame, in display units; the pane may lend it from a larger record: it copies nothing.
    void AddFrame(std::span<const float> values);
    // The background again: the trace and markers go until the next drawn frame.
    void Refresh();
    // The last trace again, with the decode and hover markers where they are now.
    void RedrawMarkers();
    // Pictures and fonts again for the current size (the trace returns with the next frame).
    void Rebuild();
    // Anti-aliased trace; rebuilds the pictures when it changes.
    void SetHighQuality(bool on);
    bool HighQuality() const { return m_bHighQuality; }
    // Unseen: frames are passed over; seen again: the old trace goes and the next frame starts
    // the average again and is drawn at once.
    void SetUnseen(bool unseen);

    // The title shows once the grid is drawn again: mark it dirty.
    void SetTitle(const QString& title) { m_strTitle = title; }
    void SetTitleHeight(int pixels) { m_nTitleHeight = pixels; }
    void MarkDirty() { m_bDirty = true; }
    bool Dirty() const { return m_bDirty; }
    // Draws the grid now when it is marked dirty.
    void RedrawBackground();

    const CSpectrumModel& Model() const { return m_model; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void DrawGrid(QPainter& painter);
    void DrawTrace(const std::vector<TracePoint>& points);

    CSpectrumModel m_model;
    QImage m_background;
    QFont m_tenDbFont;
    QFont m_fiveDbFont;
    QFont m_titleFont;
    GridFonts m_fonts;
    QString m_strTitle;
    int m_nTitleHeight = 0;
    bool m_bHighQuality = false;
    bool m_bDirty = false;
    bool m_bUnseen = false;
    QTimer m_timer;
};

}  // namespace kestrel
