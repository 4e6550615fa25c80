#include "shell/ui/FramePlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include "controls/ui/ThemedButton.h"
#include "core/CommandRegistry.h"
#include "core/Logfile.h"
#include "core/RegistryOptions.h"
#include "shell/CommandIds.h"
#include "shell/ui/FullScreenDlg.h"

namespace kestrel {
namespace {

ScreenRect ToScreenRect(const QRect& rect) {
    return {rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()};
}

QRect ToQRect(const ScreenRect& rect) {
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// Every screen's full rectangle in listing order.
std::vector<ScreenRect> ListedScreens() {
    std::vector<ScreenRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.push_back(ToScreenRect(screen->geometry()));
    }
    return ListMonitors(std::move(screens));
}

}  // namespace

CFramePlacement::WindowSystem CFramePlacement::CurrentWindowSystem() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
               ? WindowSystem::Wayland
               : WindowSystem::X11;
}

CFramePlacement::CFramePlacement(QMainWindow& frame, CCommandRegistry& commands,
                                 WindowSystem system)
    : m_frame(frame), m_system(system) {
    m_monitors = EnumerateMonitors();
    m_nMonitorCount = static_cast<int>(m_monitors.size());
    RegisterCommands(commands);
    m_frame.installEventFilter(this);
}

CFramePlacement::~CFramePlacement() = default;

void CFramePlacement::RegisterCommands(CCommandRegistry& commands) {
    commands.SetText(CommandId::kFullScreen, "\nFull Screen");
    commands.Add(
        MonitorCommand::kFirst, MonitorCommand::kLast, [this](unsigned id) { MoveToMonitor(id); },
        [this](unsigned id, CommandState& state) {
            state.checked = IsMonitorCommandChecked(id, m_frame.isMaximized(),
                                                    ToScreenRect(m_frame.geometry()), m_monitors);
        });
    commands.Add(
        CommandId::kFullScreen, [this](unsigned) { ToggleFullScreen(); },
        [this](unsigned, CommandState& state) { state.checked = m_bFullScreen; });
}

std::vector<ScreenRect> CFramePlacement::EnumerateMonitors() const {
    if (m_system == WindowSystem::Wayland) {
        return {};
    }
    return ListedScreens();
}

bool CFramePlacement::RestoreWindowPlacement() {
    const QScreen* screen = m_frame.screen();
    const int colourBits = screen != nullptr ? screen->depth() : 0;
    const ScreenRect saved = GetRegistryOptions().GetRect(Options::kMainWindowRect, {});
    const bool zoomed = Options::Get(Options::kMainWindowZoom) != 0;
    // The log names every screen, also where the window system keeps their places to itself.
    for (const PlacementLogLine& line :
         DescribePlacement(ListedScreens(), colourBits, saved, zoomed)) {
        GetLogfile().WriteText(line.source, line.text);
    }
    m_monitors = EnumerateMonitors();
    // Nothing saved yet, or nothing a window can take: the window keeps its first size.
    if (IsRestorableSize(saved)) {
        if (m_system != WindowSystem::X11) {
            m_frame.resize(saved.right - saved.left, saved.bottom - saved.top);
        } else if (FirstMonitorMet(saved, m_monitors) >= 0) {
            m_frame.setGeometry(ToQRect(saved));
        }
    }
    m_rcNormal = m_frame.geometry();
    m_rcPrevNormal = QRect();
    m_bRestored = true;
    return zoomed;
}

void CFramePlacement::SaveWindowPlacement() const {
    if (!m_bRestored) {
        return;
    }
    const bool maximised = m_bFullScreen ? m_normalLayout.windowState.testFlag(Qt::WindowMaximized)
                                         : m_frame.isMaximized();
    CRegistryOptions& options = GetRegistryOptions();
    options.WriteRect(Options::kMainWindowRect, ToScreenRect(m_rcNormal));
    options.WriteInt(Options::kMainWindowZoom.name, maximised ? 1 : 0);
}

void CFramePlacement::MoveToMonitor(unsigned id) {
    m_monitors = EnumerateMonitors();
    const int index = MonitorOfCommand(id, m_monitors.size());
    if (index < 0) {
        return;
    }
    if (m_bFullScreen) {
        LeaveFullScreen();
    }
    // The monitor's rectangle, less the window's frame, becomes the normal one, so that also a
    // window manager that does not maximise (or none at all) leaves the window covering it.
    const QRect frame = m_frame.frameGeometry();
    const QRect client = m_frame.geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    m_bPlacing = true;
    m_frame.showNormal();
    m_rcNormal = ToQRect(m_monitors[static_cast<std::size_t>(index)]).marginsRemoved(margins);
    m_frame.setGeometry(m_rcNormal);
    m_frame.showMaximized();
    m_bPlacing = false;
}

void CFramePlacement::ToggleFullScreen() {
    if (m_bFullScreen) {
        LeaveFullScreen();
    } else {
        EnterFullScreen();
    }
}

QRect CFramePlacement::FullScreenTarget() const {
    const std::vector<ScreenRect> monitors = EnumerateMonitors();
    const int index = MonitorOfWindow(ToScreenRect(m_frame.geometry()), monitors);
    if (index >= 0) {
        return ToQRect(monitors[static_cast<std::size_t>(index)]);
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary != nullptr ? primary->geometry() : m_frame.geometry();
}

void CFramePlacement::EnterFullScreen() {
    m_normalLayout.state = m_frame.saveState();
    const QWidget* commandBar = m_frame.menuWidget();
    m_normalLayout.commandBarShown = commandBar != nullptr && !commandBar->isHidden();
    m_normalLayout.statusBarShown = !m_frame.statusBar()->isHidden();
    m_normalLayout.windowState =
        m_frame.windowState() & ~(Qt::WindowFullScreen | Qt::WindowMinimized);
    const QRect target = FullScreenTarget();

    SetCommandBarsShown(false);
    m_frame.statusBar()->hide();
    m_bFullScreen = true;
    if (m_system == WindowSystem::X11) {
        // Also without a window manager the window then covers its monitor.
        m_frame.setGeometry(target);
    }
    m_frame.showFullScreen();

    if (m_pFullScreenDlg == nullptr) {
        m_pFullScreenDlg = new CFullScreenDlg(&m_frame, &m_frame);
        if (m_system == WindowSystem::Wayland) {
            // No client may place a window of its own there: "Close" lives in the frame.
            m_pFullScreenDlg->setWindowFlags(Qt::Widget);
        }
        m_pFullScreenDlg->adjustSize();
    }
    PlaceCloseButton(m_system == WindowSystem::X11 ? target : m_frame.rect());
    m_pFullScreenDlg->show();
    m_pFullScreenDlg->raise();
    // "Close" takes the keyboard as it shows, so that Esc leaves full screen at once.
    if (m_system == WindowSystem::X11) {
        m_pFullScreenDlg->activateWindow();
    } else {
        m_pFullScreenDlg->CloseButton()->setFocus();
    }
}

void CFramePlacement::LeaveFullScreen() {
    m_bFullScreen = false;
    m_pFullScreenDlg->hide();
    m_bPlacing = true;
    m_frame.showNormal();
    if (m_system == WindowSystem::X11) {
        m_frame.setGeometry(m_rcNormal);
    } else {
        m_frame.resize(m_rcNormal.size());
    }
    if (m_normalLayout.windowState.testFlag(Qt::WindowMaximized)) {
        m_frame.showMaximized();
    }
    m_bPlacing = false;
    m_frame.restoreState(m_normalLayout.state);
    SetCommandBarsShown(m_normalLayout.commandBarShown);
    m_frame.statusBar()->setVisible(m_normalLayout.statusBarShown);
    // "Close" had the keyboard; it goes back to the frame, as to the owner of a dialog that
    // closes, also where no window manager hands it on.
    if (m_system == WindowSystem::X11) {
        m_frame.activateWindow();
    }
}

void CFramePlacement::PlaceCloseButton(const QRect& screen) {
    m_pFullScreenDlg->move(screen.x() + screen.width() - m_pFullScreenDlg->width() - kCloseMargin,
                           screen.y() + kCloseMargin);
}

void CFramePlacement::SetCommandBarsShown(bool shown) {
    // The tool bars come back with the frame's saved state; the ribbon (the menu widget) by its
    // own flag.
    if (QWidget* commandBar = m_frame.menuWidget()) {
        commandBar->setVisible(shown);
    }
    if (!shown) {
        for (QToolBar* bar : m_frame.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
            bar->hide();
        }
    }
}

bool CFramePlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &m_frame || !m_bRestored) {
        return QObject::eventFilter(watched, event);
    }
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize && m_bFullScreen && m_system == WindowSystem::Wayland) {
        PlaceCloseButton(m_frame.rect());
    } else if ((type == QEvent::Resize || type == QEvent::Move) && !m_bFullScreen &&
               m_frame.windowState() == Qt::WindowNoState && m_frame.geometry() != m_rcNormal) {
        // The user moved or sized the normal window.
        m_rcPrevNormal = m_rcNormal;
        m_rcNormal = m_frame.geometry();
    } else if (type == QEvent::WindowStateChange && !m_bPlacing && !m_bFullScreen &&
               m_frame.isMaximized() && m_frame.geometry() == m_rcNormal &&
               m_rcPrevNormal.isValid() && m_frame.screen() != nullptr &&
               m_frame.frameGeometry().contains(m_frame.screen()->availableGeometry())) {
        // A window manager that maximised the window sized it before it said so: the rectangle
        // taken for the normal one was the maximised one.
        m_rcNormal = m_rcPrevNormal;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kestrel
