// The looks on a real X server: the splash takes a real click, the capture has the window's
// size, and the themes paint differently.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <ctime>
#include <set>

#include "shell/ThemeTable.h"
#include "shell/ui/MainStatusBar.h"
#include "shell/ui/ScreenCapture.h"
#include "shell/ui/SplashScreenWnd.h"
#include "tests/shell/ui/LooksTestSupport.h"

namespace kestrel {
namespace {

using testing::WaitFor;

// With the variable unset or naming another platform this is false, and the tests skip rather than
// fail.
bool OnX() {
    return qgetenv("QT_QPA_PLATFORM") == "xcb";
}

// Presses and releases the left button at a point of the screen through the X server's test
// extension, as a user's mouse would.
class CRealMouse {
  public:
    // The libraries are loaded at run time, so the test program starts on machines without them. A
    // missing library or symbol, or a display that does not open, leaves m_display null, which is
    // what Works() reports.
    CRealMouse() {
        m_x11 = dlopen("libX11.so.6", RTLD_NOW);
        m_xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (m_x11 == nullptr || m_xtst == nullptr) {
            return;
        }
        m_open = reinterpret_cast<OpenDisplay>(dlsym(m_x11, "XOpenDisplay"));
        m_close = reinterpret_cast<CloseDisplay>(dlsym(m_x11, "XCloseDisplay"));
        m_flush = reinterpret_cast<Flush>(dlsym(m_x11, "XFlush"));
        m_motion = reinterpret_cast<FakeMotion>(dlsym(m_xtst, "XTestFakeMotionEvent"));
        m_button = reinterpret_cast<FakeButton>(dlsym(m_xtst, "XTestFakeButtonEvent"));
        // The display is opened only once all five functions are found, so the destructor can call
        // m_close whenever m_display is set. The null name makes Xlib take the display from the
        // environment.
        if (m_open != nullptr && m_close && m_flush && m_motion && m_button) {
            m_display = m_open(nullptr);
        }
    }
    // The connection closes while libX11 is still loaded, because m_close points into it.
    ~CRealMouse() {
        if (m_display != nullptr) {
            m_close(m_display);
        }
        for (void* library : {m_xtst, m_x11}) {
            if (library != nullptr) {
                dlclose(library);
            }
        }
    }
    CRealMouse(const CRealMouse&) = delete;
    CRealMouse& operator=(const CRealMouse&) = delete;

    bool Works() const { return m_display != nullptr; }

    // Needs Works() to be true, or the function pointers may be null. Screen -1 means the one the
    // pointer is on. Button 1 goes down (1) and up (0) without delay. Xlib buffers requests, so
    // without the flush the server might not see the click until later.
    void Click(QPoint global) {
        m_motion(m_display, -1, global.x(), global.y(), 0);
        m_button(m_display, 1, 1, 0);
        m_button(m_display, 1, 0, 0);
        m_flush(m_display);
    }

  private:
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    using Flush = int (*)(void*);
    using FakeMotion = int (*)(void*, int, int, int, unsigned long);
    using FakeButton = int (*)(void*, unsigned, int, unsigned long);

    void* m_x11 = nullptr;
    void* m_xtst = nullptr;
    void* m_display = nullptr;
    OpenDisplay m_open = nullptr;
    CloseDisplay m_close = nullptr;
    Flush m_flush = nullptr;
    FakeMotion m_motion = nullptr;
    FakeButton m_button = nullptr;
};

TEST(LooksSmoke, TheSplashTakesARealClick) {
    if (!OnX()) {
        GTEST_SKIP() << "no X server from the test services";
    }
    CRealMouse mouse;
    if (!mouse.Works()) {
        GTEST_SKIP() << "no X test extension";
    }
    QPushButton button(QStringLiteral("Press"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    button.setGeometry(20, 20, 160, 60);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));

    CSplashScreenWnd::EnableSplashScreen(true);
    CSplashScreenWnd::ShowSplashScreen(&button);
    ASSERT_NE(CSplashScreenWnd::Current(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(CSplashScreenWnd::Current()));
    const QPoint centre = button.mapToGlobal(button.rect().center());
    // The point must lie outside the splash, over the bare button. Otherwise the click would land
    // on the splash itself and prove nothing about input meant for other windows.
    ASSERT_FALSE(CSplashScreenWnd::Current()->geometry().contains(centre));

    mouse.Click(centre);
    EXPECT_TRUE(WaitFor([] { return CSplashScreenWnd::Current() == nullptr; }));
    // An event that must not come cannot be waited for, so a late click gets 200 ms to arrive
    // before the count is read.
    QTest::qWait(200);
    EXPECT_EQ(clicks, 0);

    // The next click is the button's.
    mouse.Click(centre);
    EXPECT_TRUE(WaitFor([&] { return clicks == 1; }));
    CSplashScreenWnd::EnableSplashScreen(false);
}

TEST(LooksSmoke, TheCaptureHasTheWindowsSizeAndTheThemesDiffer) {
    if (!OnX()) {
        GTEST_SKIP() << "no X server from the test services";
    }
    testing::LooksFrame looks;
    CMainFrame& frame = looks.Build();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

    const QString folder = QDir::temp().filePath(QStringLiteral("smoke-captures"));
    // The month stays 0, which is January, so the time is 2 January 2026 at midnight.
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mday = 2;
    const CaptureResult result = CScreenCapture::CaptureWindow(frame, folder, time);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    // The picture is in device pixels: a 1000 x 700 frame at a ratio of 2 gives 2000 x 1400.
    EXPECT_EQ(QImage(result.path).size(), frame.size() * frame.devicePixelRatio());

    std::set<QRgb> colours;
    CMainStatusBar& status = *frame.StatusBar();
    for (unsigned id = CThemeTable::kFirstCommand;
         id < CThemeTable::kFirstCommand + CThemeTable::kCount; ++id) {
        frame.Updater().Execute(id);
        QApplication::processEvents();
        // One dot in from the left edge at half height stands for the theme's status bar colour.
        colours.insert(status.grab().toImage().pixel(1, status.height() / 2));
    }
    // The set drops duplicates, so two themes painting the same colour here would make it smaller
    // than kCount.
    EXPECT_EQ(colours.size(), std::size_t{CThemeTable::kCount});
}

}  // namespace
}  // namespace kestrel
