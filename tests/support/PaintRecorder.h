#pragma once
// Records the paint events of one widget: how many arrived, the region they covered since the
// last reset, and their areas summed in whole widgets.
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

namespace kestrel::testing {

class CPaintRecorder : public QObject {
  public:
    explicit CPaintRecorder(QWidget* widget) : m_widget(widget) {
        widget->installEventFilter(this);
    }
    ~CPaintRecorder() override { m_widget->removeEventFilter(this); }
    CPaintRecorder(const CPaintRecorder&) = delete;
    CPaintRecorder& operator=(const CPaintRecorder&) = delete;

    int paints = 0;
    QRegion painted;
    double areas = 0.0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget && event->type() == QEvent::Paint) {
            const QRect bounds = static_cast<QPaintEvent*>(event)->rect();
            ++paints;
            painted += static_cast<QPaintEvent*>(event)->region();
            areas += static_cast<double>(bounds.width()) * bounds.height() /
                     (static_cast<double>(m_widget->width()) * m_widget->height());
        }
        return false;
    }

  private:
    QWidget* m_widget;
};

}  // namespace kestrel::testing
