#pragma once
// The main frame's two children, "Channels" and "Logfile": always maximised under their tabs,
// without caption buttons or system menu (so a right click on the tab strip shows nothing, and
// nothing offers to minimise or restore them), and deaf to every close request, Ctrl+F4
// included.
#include <QMdiSubWindow>

namespace kestrel {

class CFixedChildFrame : public QMdiSubWindow {
    Q_OBJECT
  public:
    CFixedChildFrame(QWidget* contents, const QString& caption);

  protected:
    void closeEvent(QCloseEvent* event) override;
};

// The multi-channel document's frame: the channel grid lives in it, under the tab "Channels"
// until a channel set retitles it.
class CChildFrame : public CFixedChildFrame {
    Q_OBJECT
  public:
    explicit CChildFrame(QWidget* contents);
};

}  // namespace kestrel
