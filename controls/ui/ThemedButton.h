#pragma once
// A push button that draws its icon and caption centred, with an 8-pixel gap between its border
// and its contents; without a caption there is no gap between the icon and the (empty) text.
#include <QIcon>
#include <QPushButton>

namespace kestrel {

class CThemedButton : public QPushButton {
    Q_OBJECT

  public:
    explicit CThemedButton(QWidget* parent = nullptr);

    // Sets the button up for its centred contents; a given icon becomes its icon at the icon's
    // own size.
    void Setup(const QIcon& icon = QIcon());

    // The gap between the border and the contents, and between the icon and the caption.
    int BorderGap() const { return m_nBorderGap; }
    int ImageGap() const { return m_nImageGap; }

    QSize sizeHint() const override;

  private:
    static constexpr int kDefaultGap = 4;

    int m_nBorderGap = kDefaultGap;
    int m_nImageGap = kDefaultGap;
};

}  // namespace kestrel
