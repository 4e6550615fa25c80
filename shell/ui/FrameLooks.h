#pragma once
// The main window's looks and pictures: the theme commands and the theme's application to the
// bars, the splash while the window is made, the About box, the home and support pages, and
// the screen capture with its folder. The frame makes one while it is created (which shows the
// splash) and enters its commands in its table.
#include <QString>
#include <functional>

class QWidget;

namespace kestrel {

class CCommandRegistry;
class CMainFrame;

class CFrameLooks {
  public:
    explicit CFrameLooks(CMainFrame& frame);

    void RegisterCommands(CCommandRegistry& commands);

    // Dresses the ribbon, the docks' title bars, the MDI tab strip and the status bar in the
    // theme (a number outside the table looks like theme 0) and saves the number as it is.
    void ApplyTheme(int theme);
    // The saved theme, once the frame's bars exist.
    void ApplySavedTheme() { ApplyTheme(m_nTheme); }
    int Theme() const { return m_nTheme; }

    // The Screen Capture command: the window's picture into the capture folder, then the file
    // opened in the desktop's viewer; a failure shows an "Error" box and opens nothing.
    void CaptureWindowToPng();

  private:
    void OnTheme(unsigned id);
    void OnWebPage(bool home);
    void OnBrowseScreenCaptures();

    CMainFrame& m_frame;
    int m_nTheme;
};

}  // namespace kestrel
