#pragma once
// The main frame's MDI area, shown as tabs: tabs neither closable nor movable, none wider than a
// fixed width, inner margins of 6, 3, 6, 3 around each caption, navigation arrows grey (dark red
// under the mouse) on light faces, and a background of the tiled bitmap with the logo and version
// lines centred on it. The tab strip and its navigation buttons carry their own style, so a style
// sheet on the strip leaves the sizes and the arrows' colours.
#include <QMdiArea>
#include <QProxyStyle>

namespace kestrel {

class CMDITabStyle : public QProxyStyle {
  public:
    static constexpr int kMarginLeft = 6;
    static constexpr int kMarginTop = 3;
    static constexpr int kMarginRight = 6;
    static constexpr int kMarginBottom = 3;

    void SetFixedTabWidth(int width) { m_nFixedTabWidth = width; }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override;

  private:
    int m_nFixedTabWidth = 0;  // 0: no limit
};

class CMDITabClient : public QMdiArea {
    Q_OBJECT
  public:
    explicit CMDITabClient(QWidget* parent = nullptr);

    // The largest width of a tab in pixels (0: no limit).
    void SetFixedTabWidth(int width);
    int FixedTabWidth() const { return m_nFixedTabWidth; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

  private:
    void DrawBackground(QPainter& painter, const QRect& rect);
    void AdoptTabBar();

    int m_nFixedTabWidth = 0;
    CMDITabStyle* m_pTabStyle;  // owned by this widget
};

}  // namespace kestrel
