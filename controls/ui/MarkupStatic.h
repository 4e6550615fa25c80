#pragma once
// A caption drawn from layout markup (a bordered box with a gradient background holding a text)
// in place of plain text. Text that does not parse leaves only the window-coloured background.
#include <QString>
#include <QWidget>
#include <optional>

#include "controls/MarkupElement.h"

namespace kestrel {

class CMarkupStatic : public QWidget {
    Q_OBJECT

  public:
    explicit CMarkupStatic(QWidget* parent = nullptr);

    // Replaces the drawing at the next paint; may be called before the widget is shown.
    void SetMarkupText(const QString& markup);
    // Whether the last markup parsed.
    bool HasElement() const { return m_element.has_value(); }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<MarkupElement> m_element;
};

}  // namespace kestrel
