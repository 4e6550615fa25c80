#pragma once
// The splash: a frameless picture with the product's name and build over it, owned by the main
// window while that is made. It goes after 4 seconds, or at the first key press or mouse click
// anywhere in the program, which it takes for itself: while it is up, an application-wide filter
// eats key presses, shortcut keys and left, right and middle button presses (in a window or on
// its frame), hides the splash and lets nothing else see them. Only one is ever shown.
#include <QImage>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace kestrel {

class CBrandingLibrary;

class CSplashScreenWnd : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kShowMs = 4000;

    ~CSplashScreenWnd() override;
    Q_DISABLE_COPY_MOVE(CSplashScreenWnd)

    // The start-up enables it before the main window is made.
    static void EnableSplashScreen(bool enable);
    // Shows the splash over parent, when enabled and none is up.
    static void ShowSplashScreen(QWidget* parent);
    static void HideSplashScreen();
    // The splash on show, or null.
    static CSplashScreenWnd* Current();

    // The splash picture: the branding's when it names one, else the program's own, with the
    // frame and the two texts drawn over it. Null when no picture loads.
    static QImage Compose(const CBrandingLibrary& branding);
    // Whether a picture file decodes and is at most CBrandingLibrary::kMaxPictureSide a side.
    static bool PictureDecodes(const QString& path);

    const QImage& Picture() const { return m_picture; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    CSplashScreenWnd(QWidget* parent, QImage picture);

    QImage m_picture;
    QTimer m_timer;
};

}  // namespace kestrel
