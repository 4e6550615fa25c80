/*
 * Gives the main window its theme, About box, web pages and screen captures, reached through the
 * commands that RegisterCommands enters in the table. The theme number is the only state besides
 * the frame: it is read from the options at construction, replaced by ApplyTheme, and compared
 * when the theme commands' marks are updated. Web pages and captures end in the desktop's own
 * programs.
 */
#include "shell/ui/FrameLooks.h"

#include <QDir>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTabBar>
#include <ctime>

#include "controls/ui/MDITabClient.h"
#include "core/CommandRegistry.h"
#include "core/FolderPaths.h"
#include "core/Logfile.h"
#include "core/RegistryOptions.h"
#include "platform/ShellOpener.h"
#include "shell/Branding.h"
#include "shell/CommandIds.h"
#include "shell/ThemeTable.h"
#include "shell/ui/AboutDlg.h"
#include "shell/ui/MainFrame.h"
#include "shell/ui/MainStatusBar.h"
#include "shell/ui/ScreenCapture.h"
#include "shell/ui/SplashScreenWnd.h"
#include "shell/ui/ThemeStyle.h"

namespace kestrel {

CFrameLooks::CFrameLooks(CMainFrame& frame)
    : m_frame(frame), m_nTheme(Options::Get(Options::kMainTheme)) {
    CSplashScreenWnd::ShowSplashScreen(&frame);
}

void CFrameLooks::RegisterCommands(CCommandRegistry& commands) {
    using namespace CommandId;
    // Leaves the state as it was handed over, for commands that have nothing to mark or disable.
    const auto always = [](unsigned, CommandState&) {};
    commands.SetText(kScreenCapture, "Take a copy of the display, save to a file\nScreen Capture");
    commands.SetText(kBrowseScreenCaptures,
                     "Browse the folder containing the screen captures\nScreen Captures");
    commands.SetText(kHomePage, "Visit the home page for this program\nHome");
    commands.SetText(kSupportPage, "Visit the support page for this program\nSupport");

    // One entry serves the whole range of theme commands, and the id tells both handlers which
    // theme is meant. The handlers capture this object, so it must live as long as the commands
    // can run or be queried.
    commands.Add(
        CThemeTable::kFirstCommand, CThemeTable::kLastCommand, [this](unsigned id) { OnTheme(id); },
        [this](unsigned id, CommandState& state) {
            state.checked = CThemeTable::IsChecked(id, m_nTheme);
        });
    commands.Add(
        kAppAbout,
        [this](unsigned) {
            CAboutDlg dialog(&m_frame);
            dialog.exec();
        },
        always);
    commands.Add(
        kHomePage, [this](unsigned) { OnWebPage(true); }, always);
    commands.Add(
        kSupportPage, [this](unsigned) { OnWebPage(false); }, always);
    commands.Add(
        kScreenCapture, [this](unsigned) { CaptureWindowToPng(); }, always);
    commands.Add(
        kBrowseScreenCaptures, [this](unsigned) { OnBrowseScreenCaptures(); }, always);
}

void CFrameLooks::OnTheme(unsigned id) {
    // The theme is the command's offset in its range: kFirstCommand gives 0, kFirstCommand + 2
    // gives 2.
    ApplyTheme(static_cast<int>(id - CThemeTable::kFirstCommand));
}

void CFrameLooks::ApplyTheme(int theme) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_nTheme = theme;
    // The ribbon, the tab area and the status bar are each skipped while the frame has none.
    if (QWidget* ribbon = m_frame.menuWidget()) {
        CThemeStyle::Apply(theme, *ribbon, true);
    }
    for (QDockWidget* dock : m_frame.findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly)) {
        CThemeStyle::Apply(theme, *dock, false);
    }
    if (CMDITabClient* tabs = m_frame.TabClient()) {
        // No name is given, so the strip is found by its type; direct children only, which keeps
        // out tab bars deeper inside the child windows.
        if (auto* strip = tabs->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)) {
            CThemeStyle::Apply(theme, *strip, true);
        }
        tabs->viewport()->update();
    }
    if (CMainStatusBar* status = m_frame.StatusBar()) {
        CThemeStyle::Apply(theme, *status, true);
    }
    Options::Set(Options::kMainTheme, theme);
    QGuiApplication::restoreOverrideCursor();
}

void CFrameLooks::OnWebPage(bool home) {
    // Built afresh for each call, with the test for a usable picture passed in as a function.
    const CBrandingLibrary branding(
        GetFolderPaths().GetProgramFolder(), [](const std::string& path) {
            return CSplashScreenWnd::PictureDecodes(QString::fromStdString(path));
        });
    const std::string address =
        home ? ChooseWebAddress(branding.GetHomeUrl(), BuiltInHomeUrl(), "home")
             : ChooseWebAddress(branding.GetSupportUrl(), BuiltInSupportUrl(), "support");
    ShellOpen(&m_frame, QString::fromStdString(address));
}

void CFrameLooks::CaptureWindowToPng() {
    const std::time_t now = std::time(nullptr);
    // localtime_r fills this function's own struct, not the shared one that localtime returns.
    std::tm local{};
    localtime_r(&now, &local);
    const CaptureResult result =
        CScreenCapture::CaptureWindow(m_frame, CScreenCapture::CaptureFolder(), local);
    if (!result.ok()) {
        GetLogfile().Write("Screen Capture", "\"%s\" not saved: %s",
                           result.path.toStdString().c_str(), result.error.toStdString().c_str());
        // Both texts go in through one arg() call: a path containing "%2" stays as it is, where
        // chained calls would put the error text into it.
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"),
                        QStringLiteral("The screen capture could not be saved as \"%1\" -\n%2")
                            .arg(QDir::toNativeSeparators(result.path), result.error),
                        QMessageBox::Ok, &m_frame);
        // Keeps Qt from reading a path or error text that contains something like "<b>" as markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return;
    }
    GetLogfile().Write("Screen Capture", "Saved \"%s\"", result.path.toStdString().c_str());
    OpenWithShell(&m_frame, result.path);
}

void CFrameLooks::OnBrowseScreenCaptures() {
    const QString folder = CScreenCapture::CaptureFolder();
    // Makes the folder and its missing parents, so that browsing works before the first capture;
    // an existing folder is left alone.
    QDir().mkpath(folder);
    ShellOpen(&m_frame, folder);
}

}  // namespace kestrel
