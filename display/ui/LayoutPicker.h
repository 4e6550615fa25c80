#pragma once
// The layout picker: 15 cells of 40 px, five to a row and three rows deep, under a caption line.
// Hovering highlights the cells from the top-left corner to the one under the mouse and the
// caption names the resulting grid; a click on cell n chooses n / 5 + 1 rows and n % 5 + 1
// columns.
#include <QWidget>
#include <optional>

namespace kestrel {

class CLayoutPicker : public QWidget {
    Q_OBJECT

  public:
    explicit CLayoutPicker(QWidget* parent = nullptr);

    std::optional<int> HotCell() const { return m_hotCell; }
    QString Caption() const;

    // No cell highlighted and the caption's own text, as before the mouse first moves over it.
    void ClearHotCell() { SetHotCell(std::nullopt); }

    QSize sizeHint() const override;

  Q_SIGNALS:
    void cellChosen(int cell);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void SetHotCell(std::optional<int> cell);

    std::optional<int> m_hotCell;
};

}  // namespace kestrel
