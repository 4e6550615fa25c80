#pragma once
// The main window's place among the monitors: the rectangle and maximised state kept between
// runs (put back only onto a monitor that still exists), one "Move to Monitor" command per
// monitor, and full-screen mode with its floating "Close", which takes the keyboard as it shows.
// Under X11 (XWayland included) the program places the window itself; a native Wayland session
// lets clients neither place windows nor pick an output, so there only the size and the
// maximised state are kept, no monitor is offered, and "Close" is a child of the frame.
#include <QByteArray>
#include <QObject>
#include <QRect>
#include <vector>

#include "shell/MonitorLayout.h"

class QMainWindow;

namespace kestrel {

class CCommandRegistry;
class CFullScreenDlg;

class CFramePlacement : public QObject {
    Q_OBJECT
  public:
    enum class WindowSystem { X11, Wayland };
    // Native Wayland when Qt's platform plugin is one of Wayland's, else X11.
    static WindowSystem CurrentWindowSystem();

    // "Close" keeps this distance from the right and top edges of the full screen.
    static constexpr int kCloseMargin = 20;

    // Registers the monitor and Full Screen commands in the frame's table.
    CFramePlacement(QMainWindow& frame, CCommandRegistry& commands,
                    WindowSystem system = CurrentWindowSystem());
    ~CFramePlacement() override;
    CFramePlacement(const CFramePlacement&) = delete;
    CFramePlacement& operator=(const CFramePlacement&) = delete;

    // The monitors' full rectangles in listing order (none under native Wayland).
    std::vector<ScreenRect> EnumerateMonitors() const;
    // Monitors found at start (none under native Wayland); the ribbon offers a button for each
    // when there are two or more.
    int MonitorCount() const { return m_nMonitorCount; }

    // Logs the monitors and the saved placement, puts the window onto its saved rectangle when
    // that still meets a monitor, and returns whether the window is to be shown maximised.
    bool RestoreWindowPlacement();
    // Writes the normal rectangle (from before maximising or full screen) and whether the window
    // was maximised. Does nothing before the placement was restored.
    void SaveWindowPlacement() const;

    void MoveToMonitor(unsigned id);
    void ToggleFullScreen();
    bool IsFullScreen() const { return m_bFullScreen; }
    // The window's rectangle when neither maximised nor full screen: the one saved at close.
    QRect NormalGeometry() const { return m_rcNormal; }
    // Null until full-screen mode was first entered.
    CFullScreenDlg* FullScreenDialog() const { return m_pFullScreenDlg; }

  protected:
    // Follows the user's moves of the normal window (and the window manager's maximising); under
    // Wayland keeps "Close" in its corner.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // What full screen changes, as it was before.
    struct NormalLayout {
        QByteArray state;  // docks and tool bars
        bool commandBarShown = true;
        bool statusBarShown = true;
        Qt::WindowStates windowState;
    };

    void RegisterCommands(CCommandRegistry& commands);
    void EnterFullScreen();
    void LeaveFullScreen();
    QRect FullScreenTarget() const;
    void PlaceCloseButton(const QRect& screen);
    void SetCommandBarsShown(bool shown);

    QMainWindow& m_frame;
    const WindowSystem m_system;
    std::vector<ScreenRect> m_monitors;  // as listed at the last restore or monitor command
    int m_nMonitorCount = 0;
    bool m_bRestored = false;
    bool m_bFullScreen = false;
    // Kept here rather than taken from the toolkit, which learns a new rectangle only once the
    // window system has applied it, after a following maximise may already have recorded the old.
    QRect m_rcNormal;
    QRect m_rcPrevNormal;     // the one before the user's last change
    bool m_bPlacing = false;  // while the program itself changes the window's state
    NormalLayout m_normalLayout;
    CFullScreenDlg* m_pFullScreenDlg = nullptr;
};

}  // namespace kestrel
