#pragma once
// The small tool window with one "Close" button that floats at the top right of the screen
// while the main frame is in full-screen mode; the button posts the Full Screen command to the
// main window, which leaves the mode and hides this window. Closing the window any other way
// (Esc, the window manager's close) does the same, so the frame never stays full screen without
// its way out; the frame's own hiding of the window is no close and posts nothing.
#include <QDialog>

class QPushButton;

namespace kestrel {

class CThemedButton;

class CFullScreenDlg : public QDialog {
    Q_OBJECT
  public:
    // commandTarget receives the posted command (the main frame).
    CFullScreenDlg(QWidget* parent, QObject* commandTarget);

    CThemedButton* CloseButton() const { return m_pBtnClose; }

    // Every way of closing the dialog (reject, accept, a close event) leaves full screen as
    // "Close" does, rather than hiding the dialog.
    void done(int result) override;

  private:
    void OnClose();

    QObject* m_pCommandTarget;
    CThemedButton* m_pBtnClose;
};

}  // namespace kestrel
