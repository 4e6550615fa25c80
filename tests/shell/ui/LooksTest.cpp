// The splash's hold on input, the screen capture, the transparent blit, the About box and the
// web pages, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>
#include <functional>
#include <map>

#include "controls/ui/ThemedButton.h"
#include "controls/ui/TransparentBitmap.h"
#include "core/VersionInfo.h"
#include "platform/ShellOpener.h"
#include "shell/Branding.h"
#include "shell/CommandIds.h"
#include "shell/ui/AboutDlg.h"
#include "shell/ui/FrameLooks.h"
#include "shell/ui/FullScreenDlg.h"
#include "shell/ui/LogfileFrame.h"
#include "shell/ui/ProgramImages.h"
#include "shell/ui/ScreenCapture.h"
#include "shell/ui/SplashScreenWnd.h"
#include "tests/shell/ui/LooksTestSupport.h"

namespace kestrel {
namespace {

// A window with a text field that has the focus, a button and a shortcut Ctrl+N.
struct InputWindow {
    // The window is declared first because the members below take its address as their parent. It
    // also owns them: they go with the window and must not be deleted separately.
    QWidget window;
    QLineEdit* edit = new QLineEdit(&window);
    QPushButton* button = new QPushButton(QStringLiteral("Press"), &window);
    QAction* shortcut = new QAction(&window);
    int clicks = 0;
    int shortcuts = 0;

    // Focus and window shortcuts work only in an active window, so the constructor waits for
    // activation before it gives the field the focus. Both counters are driven by the signals a
    // user's input would raise.
    InputWindow() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(button);
        shortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
        window.addAction(shortcut);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        QObject::connect(shortcut, &QAction::triggered, [this] { ++shortcuts; });
        window.resize(300, 200);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
    }
};

// One way of giving input while the splash is up. The label names the failing case in the test's
// trace.
struct SplashInput {
    const char* what = nullptr;
    std::function<void(InputWindow&)> send;
};

TEST(Splash, TheFirstKeyOrClickClosesItAndReachesNothingElse) {
    // The keys go to the text field and two of the clicks to the button, not to the splash, so
    // these cases pass only if the splash catches input on its way to other widgets. The last case
    // covers input on the splash itself.
    const SplashInput inputs[] = {
        {"a key", [](InputWindow& w) { QTest::keyClick(w.edit, Qt::Key_A); }},
        {"a shortcut key",
         [](InputWindow& w) { QTest::keyClick(w.edit, Qt::Key_N, Qt::ControlModifier); }},
        {"a click on a button",
         [](InputWindow& w) { QTest::mouseClick(w.button, Qt::LeftButton); }},
        {"a right click", [](InputWindow& w) { QTest::mouseClick(w.button, Qt::RightButton); }},
        {"a middle click on the splash",
         [](InputWindow&) { QTest::mouseClick(CSplashScreenWnd::Current(), Qt::MiddleButton); }},
    };
    CSplashScreenWnd::EnableSplashScreen(true);
    for (const SplashInput& input : inputs) {
        SCOPED_TRACE(input.what);
        // A new window for each input starts with empty text and zero counts, so nothing carries
        // over from the case before.
        InputWindow w;
        CSplashScreenWnd::ShowSplashScreen(&w.window);
        // The offscreen platform activates every window it shows; the splash asks not to be.
        w.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
        ASSERT_NE(CSplashScreenWnd::Current(), nullptr);
        EXPECT_TRUE(CSplashScreenWnd::Current()->isVisible());
        // A second show while one is up does nothing.
        CSplashScreenWnd* first = CSplashScreenWnd::Current();
        CSplashScreenWnd::ShowSplashScreen(&w.window);
        EXPECT_EQ(CSplashScreenWnd::Current(), first);

        input.send(w);
        // Checked before any event is processed: the splash has to be gone by the time the input
        // call returns.
        EXPECT_EQ(CSplashScreenWnd::Current(), nullptr);
        // Whatever the input left in the queue is delivered now, so a key or click that was merely
        // postponed would still show in the checks below.
        QApplication::processEvents();
        EXPECT_EQ(w.edit->text(), "");
        EXPECT_EQ(w.clicks, 0);
        EXPECT_EQ(w.shortcuts, 0);

        // Afterwards input reaches the window again.
        QTest::keyClick(w.edit, Qt::Key_B);
        // Ctrl+N fires the shortcut and types nothing, which is why the text below is "b" alone.
        QTest::keyClick(w.edit, Qt::Key_N, Qt::ControlModifier);
        QTest::mouseClick(w.button, Qt::LeftButton);
        EXPECT_EQ(w.edit->text(), "b");
        EXPECT_EQ(w.shortcuts, 1);
        EXPECT_EQ(w.clicks, 1);
    }
    CSplashScreenWnd::EnableSplashScreen(false);
}

// The disabled case comes first, so that the null result cannot be due to a splash already shown
// and closed.
TEST(Splash, OnlyWhenEnabledAndItsPictureCarriesTheFrame) {
    InputWindow w;
    CSplashScreenWnd::EnableSplashScreen(false);
    CSplashScreenWnd::ShowSplashScreen(&w.window);
    EXPECT_EQ(CSplashScreenWnd::Current(), nullptr);

    CSplashScreenWnd::EnableSplashScreen(true);
    CSplashScreenWnd::ShowSplashScreen(&w.window);
    CSplashScreenWnd* splash = CSplashScreenWnd::Current();
    ASSERT_NE(splash, nullptr);
    const QImage& picture = splash->Picture();
    ASSERT_FALSE(picture.isNull());
    // The splash is exactly as large as its picture, so no border or scaling comes between them.
    // The grab below relies on this, as images of different sizes never compare equal.
    EXPECT_EQ(splash->size(), picture.size());
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(splash->parentWidget(), &w.window);
    // The silver frame one dot inside the edge, and what is drawn is what shows.
    EXPECT_EQ(picture.pixel(1, picture.height() / 2) & RGB_MASK, qRgb(192, 192, 192) & RGB_MASK);
    // The mask drops the alpha byte, so only red, green and blue are compared. This dot is the
    // corner of the frame: one in from the right edge and one down from the top.
    EXPECT_EQ(picture.pixel(picture.width() - 2, 1) & RGB_MASK, qRgb(192, 192, 192) & RGB_MASK);
    // Both sides are brought to the same format first, as equal colours in different formats need
    // not compare equal.
    EXPECT_EQ(splash->grab().toImage().convertToFormat(QImage::Format_RGB32),
              picture.convertToFormat(QImage::Format_RGB32));
    // Closing from code takes effect at once too, with no input and no timer.
    CSplashScreenWnd::HideSplashScreen();
    EXPECT_EQ(CSplashScreenWnd::Current(), nullptr);
    CSplashScreenWnd::EnableSplashScreen(false);
}

TEST(Splash, WithoutInputItGoesAfterFourSeconds) {
    InputWindow w;
    CSplashScreenWnd::EnableSplashScreen(true);
    // The clock starts before the splash does, so the measured time can be longer than the
    // splash's life but not shorter. The 100 ms taken off below allow for a timer that fires
    // slightly early.
    QElapsedTimer shown;
    shown.start();
    CSplashScreenWnd::ShowSplashScreen(&w.window);
    ASSERT_NE(CSplashScreenWnd::Current(), nullptr);
    EXPECT_TRUE(testing::WaitFor([] { return CSplashScreenWnd::Current() == nullptr; }));
    EXPECT_GE(shown.elapsed(), CSplashScreenWnd::kShowMs - 100);
    // Input is the window's again.
    QApplication::processEvents();
    QTest::keyClick(w.edit, Qt::Key_C);
    EXPECT_EQ(w.edit->text(), "c");
    CSplashScreenWnd::EnableSplashScreen(false);
}

// The folder gets a 200 x 100 picture and an ini file that names it. The library is built only
// after both are on disk, since it is asked straight away whether it is chosen.
TEST(Splash, ABrandingPictureReplacesTheProgramsOwn) {
    const QString folder = QDir::temp().filePath(QStringLiteral("branding"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage own(200, 100, QImage::Format_RGB32);
    own.fill(Qt::darkGreen);
    ASSERT_TRUE(own.save(folder + "/maker.png"));
    QFile ini(folder + "/branding.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("Splash=maker.png\n");
    ini.close();
    // The library gets its test for a usable picture as a function. It is the same PictureDecodes
    // that the last checks call directly.
    const CBrandingLibrary branding(folder.toStdString(), [](const std::string& path) {
        return CSplashScreenWnd::PictureDecodes(QString::fromStdString(path));
    });
    ASSERT_TRUE(branding.IsChosen());
    const QImage picture = CSplashScreenWnd::Compose(branding);
    EXPECT_EQ(picture.size(), QSize(200, 100));
    // Row 95 of 100 lies near the bottom but inside the edge. The maker's plain green there shows
    // that composing keeps the picture's own dots.
    EXPECT_EQ(picture.pixel(100, 95) & RGB_MASK, QColor(Qt::darkGreen).rgb() & RGB_MASK);

    // Too large a picture does not count.
    QImage wide(CBrandingLibrary::kMaxPictureSide + 1, 1, QImage::Format_RGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(wide.save(folder + "/wide.png"));
    EXPECT_FALSE(CSplashScreenWnd::PictureDecodes(folder + "/wide.png"));
    EXPECT_TRUE(CSplashScreenWnd::PictureDecodes(folder + "/maker.png"));
    // The file exists and can be read but holds text, so being there is not enough.
    EXPECT_FALSE(CSplashScreenWnd::PictureDecodes(folder + "/branding.ini"));
}

// Puts itself in as the program's shell opener for as long as it lives, so addresses are recorded
// here instead of being opened. The destructor sets the opener to null and does not restore an
// earlier one, so two of these must not overlap.
class CRecordingOpener : public IShellOpener {
  public:
    CRecordingOpener() { SetShellOpener(this); }
    ~CRecordingOpener() override { SetShellOpener(nullptr); }
    CRecordingOpener(const CRecordingOpener&) = delete;
    CRecordingOpener& operator=(const CRecordingOpener&) = delete;
    // Answering true tells the caller that the address was opened, so no failure path starts.
    bool Open(const QUrl& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<QUrl> opened;
};

// Built from the same standard Pictures location the command is expected to use. Tests delete this
// folder and what it holds, so the location must be one meant for tests.
QString CaptureFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + "/Vantreco";
}

TEST(ScreenCapture, TheCommandSavesTheWindowAsAPngAndOpensIt) {
    // Captures left by an earlier run would also match the name checked below, so the folder goes
    // first.
    QDir(CaptureFolder()).removeRecursively();
    testing::LooksFrame looks;
    CMainFrame& frame = looks.Build();
    CRecordingOpener opener;
    frame.Updater().Execute(CommandId::kScreenCapture);
    // The count is read right after Execute, without waiting: the command saves and opens before
    // it returns.
    ASSERT_EQ(opener.opened.size(), 1U);
    const QString path = opener.opened[0].toLocalFile();
    EXPECT_TRUE(path.startsWith(CaptureFolder() + "/Screenshot-")) << path.toStdString();
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), "png");
    const QImage picture = reader.read();
    // Sizes are compared in device pixels, so the check also holds on a scaled display.
    EXPECT_EQ(picture.size(), frame.size() * frame.devicePixelRatio());

    // The folder command makes the folder when it is missing, with its parents.
    QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).removeRecursively();
    frame.Updater().Execute(CommandId::kBrowseScreenCaptures);
    EXPECT_TRUE(QDir(CaptureFolder()).exists());
    // The recorder still holds the picture from the first command, so the folder is the second
    // entry.
    ASSERT_EQ(opener.opened.size(), 2U);
    EXPECT_EQ(opener.opened[1].toLocalFile(), CaptureFolder());
}

// Three captures get the same time and so the same base name. The first takes it plain, the second
// finds it taken and adds -2, the third adds -3.
TEST(ScreenCapture, CapturesInOneSecondNeverReplaceEachOther) {
    QWidget window;
    window.resize(120, 80);
    window.show();
    const QString folder = QDir::temp().filePath(QStringLiteral("captures/deep/folder"));
    QDir(QDir::temp().filePath(QStringLiteral("captures"))).removeRecursively();
    // The zeroed fields count: month 0 is January, and minutes and seconds of 0 give the 120000 in
    // the names.
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mday = 1;
    time.tm_hour = 12;
    QStringList paths;
    for (int capture = 0; capture < 3; ++capture) {
        const CaptureResult result = CScreenCapture::CaptureWindow(window, folder, time);
        EXPECT_TRUE(result.ok()) << result.error.toStdString();
        paths << QFileInfo(result.path).fileName();
        // The file is read back from disk, so a name without a complete picture behind it would
        // fail here.
        EXPECT_EQ(QImage(result.path).size(), QSize(120, 80));
    }
    EXPECT_EQ(paths,
              (QStringList{"Screenshot-2026-01-01-120000.png", "Screenshot-2026-01-01-120000-2.png",
                           "Screenshot-2026-01-01-120000-3.png"}));
}

TEST(ScreenCapture, AFolderThatCannotBeMadeGivesAnErrorBoxAndOpensNothing) {
    testing::LooksFrame looks;
    CMainFrame& frame = looks.Build();
    // The capture folder's name is taken by a file.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QDir(CaptureFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(pictures));
    // A folder cannot be made where a file of that name stands, so the command fails for a reason
    // that does not depend on the user's rights.
    QFile blocker(CaptureFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    CRecordingOpener opener;
    // The catcher has to exist before the command runs, as its results are read as soon as Execute
    // returns.
    testing::BoxCatcher box;
    frame.Updater().Execute(CommandId::kScreenCapture);
    EXPECT_EQ(box.seen, 1);
    EXPECT_EQ(box.caption, "Error");
    EXPECT_TRUE(box.text.contains(CaptureFolder())) << box.text.toStdString();
    // As plain text, a folder name with markup characters in it is shown as it is spelled.
    EXPECT_EQ(box.format, Qt::PlainText);
    EXPECT_TRUE(opener.opened.empty());
    // Left in place, the file would stop later tests from making the capture folder.
    QFile::remove(CaptureFolder());
}

TEST(TransparentBitmap, WhiteLeavesTheDestinationAndEveryOtherDotIsCopied) {
    QImage logo(4, 3, QImage::Format_RGB32);
    // Pure white is scattered among other dots, including 254,255,255 and 255,255,254. Those are
    // one step short of white in a single channel and must still be copied, so a match with
    // tolerance would fail.
    const QRgb dots[3][4] = {
        {qRgb(255, 255, 255), qRgb(254, 255, 255), qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {qRgb(10, 20, 30), qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(255, 255, 254)},
        {qRgb(255, 255, 255), qRgb(1, 1, 1), qRgb(255, 255, 255), qRgb(128, 64, 32)}};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            logo.setPixel(x, y, dots[y][x]);
        }
    }
    // The first place lies wholly inside the 8 x 6 destination. At -1,0 the logo's left column is
    // cut off. At 5,4 it would cover columns 5 to 8 and rows 4 to 6, so its last column and last
    // row fall outside.
    for (const QPoint at : {QPoint(2, 1), QPoint(-1, 0), QPoint(5, 4)}) {
        SCOPED_TRACE(at.x());
        QImage destination(8, 6, QImage::Format_RGB32);
        for (int y = 0; y < destination.height(); ++y) {
            for (int x = 0; x < destination.width(); ++x) {
                // No two dots share a colour: red grows by 30 a column up to 210 and green by 40 a
                // row up to 200. A dot copied from or to the wrong place therefore shows.
                destination.setPixel(x, y, qRgb(x * 30, y * 40, 77));
            }
        }
        // Cheap, since QImage shares its data until one side is written to. Painting then gives
        // the destination its own copy and leaves this one as it was.
        const QImage before = destination;
        {
            // The painter lives in its own block so that painting has ended before the dots are
            // read.
            QPainter painter(&destination);
            DrawTransparentBitmap(painter, logo, at.x(), at.y(), Qt::white);
        }
        for (int y = 0; y < destination.height(); ++y) {
            for (int x = 0; x < destination.width(); ++x) {
                // Turns a destination dot into a logo dot. With the logo at -1,0, destination
                // column 0 is logo column 1, and column 3 gives 4, which is already outside.
                const int lx = x - at.x();
                const int ly = y - at.y();
                const bool inside = lx >= 0 && lx < 4 && ly >= 0 && ly < 3;
                const bool white = inside && dots[ly][lx] == qRgb(255, 255, 255);
                // Outside the logo and under its white dots the old colour must remain, so stray
                // painting anywhere in the destination is caught too.
                const QRgb expected = inside && !white ? dots[ly][lx] : before.pixel(x, y);
                EXPECT_EQ(destination.pixel(x, y), expected) << x << "," << y;
            }
        }
    }
}

// The expected texts come from the version information itself, so a new version number needs no
// change here. The labels are found by object name, which has to stay as it is.
TEST(AboutBox, NamesTheProgramsVersion) {
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), "About Kestrel");
    const auto* version = about.findChild<QLabel*>(QStringLiteral("Version"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text().toStdString(),
              "Kestrel Version " + CVersionInfo().Query("ProductVersion"));
    const auto* rights = about.findChild<QLabel*>(QStringLiteral("Rights"));
    ASSERT_NE(rights, nullptr);
    EXPECT_EQ(rights->text().toStdString(), CVersionInfo().Query("LegalCopyright"));
}

// The box shows the program's icon, which every window of the program carries, and is sized
// from its 235 x 55 dialog units in its own font.
TEST(AboutBox, ShowsTheProgramsIconInABoxOfItsDialogUnits) {
    const QImage programIcon = LoadProgramImage(ProgramImage::kProgramIcon).toImage();
    // Without this check, a missing image could compare equal to an equally empty icon and the
    // test would pass.
    ASSERT_FALSE(programIcon.isNull());
    testing::LooksFrame looks;
    CMainFrame& frame = looks.Build();
    EXPECT_FALSE(frame.windowIcon().isNull());
    EXPECT_EQ(frame.windowIcon().pixmap(48).toImage().convertToFormat(QImage::Format_ARGB32),
              programIcon.convertToFormat(QImage::Format_ARGB32));

    CAboutDlg about;
    const auto* icon = about.findChild<QLabel*>(QStringLiteral("Icon"));
    ASSERT_NE(icon, nullptr);
    // The box's label shows the icon at 32, unlike the 48 taken from the window above.
    EXPECT_EQ(icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
              ProgramIcon().pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32));

    // The measures come from the dialog's own font, because dialog units scale with it.
    const QFontMetrics metrics(about.font());
    int letters = 0;
    for (char c = 'A'; c <= 'Z'; ++c) {
        letters +=
            metrics.horizontalAdvance(QChar(c)) + metrics.horizontalAdvance(QChar(c - 'A' + 'a'));
    }
    // A horizontal unit is a quarter of the average letter width, a vertical one an eighth of the
    // font height. With an average of 7 the width is 235 * 7 / 4, about 411. If the dialog rounds
    // the average, it is off by up to 0.5, which moves the width by 235 / 8, about 29; hence the
    // wide tolerance.
    const double averageWidth = letters / 52.0;
    // Within the rounding of the average and of the units.
    EXPECT_NEAR(about.width(), 235 * averageWidth / 4, 235 / 8.0 + 1);
    EXPECT_NEAR(about.height(), 55 * metrics.height() / 8.0, 1);
    for (const int units : {4, 8, 40, 235}) {
        // Adding 4 before dividing by 8 rounds to the nearest pixel. For 470 units and a font
        // height of 17, 7990 / 8 would be cut to 998, while 7994 / 8 gives 999.
        EXPECT_EQ(CAboutDlg::DialogUnitsToPixels(about.font(), units, units * 2).height(),
                  (units * 2 * metrics.height() + 4) / 8);
    }
}

// The log window's toolbar and the full-screen window's Close carry their images, at 16 px.
TEST(ProgramImages, TheLogToolbarAndTheFullScreenCloseShowTheirImages) {
    // True only if the program image exists, is 16 x 16 and matches the icon dot for dot. The null
    // check comes first, so a failed load cannot pass as a match.
    const auto same = [](const QIcon& icon, int number) {
        const QImage image = LoadProgramImage(number).toImage();
        return !image.isNull() && image.size() == QSize(16, 16) &&
               icon.pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32) ==
                   image.convertToFormat(QImage::Format_ARGB32);
    };
    CLogfileFrame log;
    auto* toolBar = log.findChild<QToolBar*>(QStringLiteral("Logfile"));
    ASSERT_NE(toolBar, nullptr);
    EXPECT_EQ(toolBar->iconSize(), QSize(16, 16));
    EXPECT_EQ(toolBar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    // Icons are looked up by the action's text. A missing action makes the map return an empty
    // icon, which same() reports as a mismatch rather than crashing.
    std::map<QString, QIcon> icons;
    for (QAction* action : toolBar->actions()) {
        icons[action->text()] = action->icon();
    }
    EXPECT_TRUE(same(icons["Erase"], ProgramImage::kLogErase));
    EXPECT_TRUE(same(icons["View as Text"], ProgramImage::kLogViewAsText));

    // The dialog takes an object to send to; a plain one will do, since nothing is pressed here.
    QObject target;
    CFullScreenDlg fullScreen(nullptr, &target);
    EXPECT_EQ(fullScreen.CloseButton()->iconSize(), QSize(16, 16));
    EXPECT_TRUE(same(fullScreen.CloseButton()->icon(), ProgramImage::kFullScreenClose));
}

TEST(AboutBox, TheCommandShowsItModallyUntilOk) {
    testing::LooksFrame looks;
    CMainFrame& frame = looks.Build();
    QString shown;
    // Execute does not return while the box is open, so the box must be ended from within its own
    // event loop. The timer is started beforehand for that reason.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // Before the box is up the cast gives null and the tick does nothing; the next one follows
        // 20 ms later.
        if (auto* dialog = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
            shown = dialog->windowTitle();
            QTest::keyClick(dialog, Qt::Key_Return);
        }
    });
    closer.start();
    frame.Updater().Execute(CommandId::kAppAbout);
    // Still empty if no About box was ever the active modal widget, so this also proves that the
    // box came up.
    EXPECT_EQ(shown, "About Kestrel");
}

TEST(WebPages, HomeAndSupportOpenTheProgramsOwnPagesWithoutBranding) {
    testing::LooksFrame looks;
    CMainFrame& frame = looks.Build();
    CRecordingOpener opener;
    frame.Updater().Execute(CommandId::kHomePage);
    frame.Updater().Execute(CommandId::kSupportPage);
    // Both addresses are recorded by the time Execute returns, in the order of the commands.
    ASSERT_EQ(opener.opened.size(), 2U);
    EXPECT_EQ(opener.opened[0].toString().toStdString(), BuiltInHomeUrl());
    EXPECT_EQ(opener.opened[1].toString().toStdString(), BuiltInSupportUrl());
}

}  // namespace
}  // namespace kestrel
