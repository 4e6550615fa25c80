// kestrel-shot: starts Kestrel as the program starts, optionally connected to a console (the
// console simulator) with a few channels on show, lets the waterfall fill, and then takes the
// program's own Screen Capture through its command table. The capture is copied to --out; the
// desktop's viewer is not started. See --help.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "core/DemodMode.h"
#include "core/FolderPaths.h"
#include "core/RegistryOptions.h"
#include "definitions/ChannelDefns.h"
#include "platform/QtSettingsStore.h"
#include "platform/ShellOpener.h"
#include "shell/CommandIds.h"
#include "shell/ThemeTable.h"
#include "shell/ui/CommandUpdater.h"
#include "shell/ui/KestrelApp.h"
#include "shell/ui/MainFrame.h"
#include "shell/ui/SplashScreenWnd.h"

namespace {

// Runs the real program unattended for a set time, has it capture its own window and copies that
// capture to the wanted path. The output path and the temporary home are settled before
// QApplication is built, and the settings and channel definitions are stored before the program
// object starts, so that they are in place for its start-up. A shell opener put in for the run
// receives the capture's path instead of opening it. The exit status is 0 when the copy was made,
// 2 for bad arguments and 1 for other failures.
constexpr const char* kUsage = R"(usage: kestrel-shot --out FILE [options]
  --out FILE            where the capture is copied (replaced when it exists)
  --console-port N      connect to a console on 127.0.0.1:N (the console simulator) and show a
                        set of four channels (AM at +100 kHz, FM at -250 kHz, USB at +400 kHz,
                        CW at -50 kHz from the centre); without it the window is captured
                        unconnected
  --udp-port N          the UDP port asked of the console (default 50010)
  --centre HZ           the set's centre frequency (default 10000000)
  --theme N             the theme, 0 to 8 (default: the saved one)
  --settle-ms MS        how long the program runs before the capture (default 8000)
  --isolated            HOME and the XDG folders in a temporary folder of the tool's own
  --fill-screen         the window over the whole screen (an X server without a window
                        manager maximises nothing)
)";

// Two values stand for "not asked for": a console port of 0 skips the stored profile, and a theme
// of -1 leaves the saved theme alone.
struct ShotOptions {
    QString out;
    int consolePort = 0;
    int udpPort = 50010;
    std::uint32_t centre = 10000000;
    int theme = -1;
    int settleMs = 8000;
    bool isolated = false;
    bool fillScreen = false;
};

// A whole decimal number from 0 to 2^31 - 1; -1 for anything else.
int Number(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Empty text leaves end at the start, and "80a" leaves it at the a; both give -1. Leading
    // spaces and a plus sign pass, since strtol accepts them.
    const bool whole = end != text && *end == '\0' && value >= 0 && value <= INT32_MAX;
    return whole ? static_cast<int>(value) : -1;
}

// A frequency in Hz: a whole number up to 4294967295; nullopt otherwise.
std::optional<std::uint32_t> Frequency(const char* text) {
    std::uint32_t value = 0;
    const char* end = text + std::strlen(text);
    // Frequencies above 2147483647 don't fit in Number's int, so they are read here as unsigned:
    // 3000000000 passes, 4294967296 is out of range and "-1" is refused at the sign.
    const auto [stop, error] = std::from_chars(text, end, value);
    return error == std::errc() && stop == end && stop != text ? std::optional(value)
                                                               : std::nullopt;
}

bool ParseOptions(int argc, char** argv, ShotOptions& options) {
    // A bad number doesn't stop the loop; it clears this flag, which can't become true again, and
    // the result is refused at the end.
    bool numbersWhole = true;
    const auto number = [&](const char* text) {
        const int value = Number(text);
        numbersWhole = numbersWhole && value >= 0;
        return value;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but stands last matches no branch below and ends in the
        // final else, so it is refused like an unknown one.
        const bool hasValue = i + 1 < argc;
        if (arg == "--isolated") {
            options.isolated = true;
        } else if (arg == "--fill-screen") {
            options.fillScreen = true;
        } else if (arg == "--out" && hasValue) {
            // The increment steps over the value, so that it isn't read as an option in the next
            // round. When an option is repeated, the later value wins.
            options.out = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--console-port" && hasValue) {
            options.consolePort = number(argv[++i]);
        } else if (arg == "--udp-port" && hasValue) {
            options.udpPort = number(argv[++i]);
        } else if (arg == "--centre" && hasValue) {
            const std::optional<std::uint32_t> centre = Frequency(argv[++i]);
            numbersWhole = numbersWhole && centre.has_value();
            // The 0 merely fills the field; with no centre the flag is already false and the
            // caller doesn't use the options.
            options.centre = centre.value_or(0);
        } else if (arg == "--theme" && hasValue) {
            options.theme = number(argv[++i]);
            numbersWhole = numbersWhole && kestrel::CThemeTable::IsTheme(options.theme);
        } else if (arg == "--settle-ms" && hasValue) {
            options.settleMs = number(argv[++i]);
        } else {
            return false;
        }
    }
    return numbersWhole && !options.out.isEmpty();
}

// The desktop's viewer stands aside: the capture's path is only noted.
class CNotingOpener : public kestrel::IShellOpener {
  public:
    // Returning true tells the caller that the file was opened. toLocalFile gives an empty path
    // for a URL that isn't a local file, and TakeShot treats an empty path as no capture.
    bool Open(const QUrl& url) override {
        opened = url.toLocalFile();
        return true;
    }
    QString opened;
};

kestrel::CDefnChannel Channel(std::uint32_t frequency, int mode, const char* title) {
    kestrel::CDefnChannel channel;
    channel.m_bEnable = true;
    channel.m_nFrequency = frequency;
    channel.m_nMode = mode;
    channel.m_strTitle = title;
    return channel;
}

// The demonstration profile: auto-connect to the console and a set of four channels on the
// simulator's default carriers.
bool StoreProfile(const ShotOptions& options) {
    using namespace kestrel;
    CQtSettingsStore settings;
    std::string error;
    const std::pair<const char*, std::string> values[] = {
        {Options::kMainAutoConnect.name, "1"},
        {Options::kConnectAutoConnect.name, "1"},
        {Options::kConnectAddress.name, "127.0.0.1"},
        {Options::kConnectPort.name, std::to_string(options.consolePort)},
        {Options::kConnectUdp.name, std::to_string(options.udpPort)},
        {Options::kMainDemodEnable.name, "1"},
        {Options::kViewDecoderRows.name, "2"},
        {Options::kViewDecoderColumns.name, "3"},
        {Options::kViewSelectionTitle.name, "Demonstration"},
    };
    // The first write that fails ends the run; values written before it stay in the store.
    for (const auto& [name, value] : values) {
        if (!settings.Write("Options", name, value, error)) {
            (void)std::fprintf(stderr, "kestrel-shot: settings: %s\n", error.c_str());
            return false;
        }
    }
    CChannelDefn set;
    // The same text is stored above as the selection title, so the two have to change together.
    set.m_strTitle = "Demonstration";
    set.m_bEnableCenter = true;
    set.m_nCenterFrequency = options.centre;
    // With the default centre of 10000000 the four channels lie at 10100000, 9750000, 10400000 and
    // 9950000 Hz.
    set.AddChannel(Channel(options.centre + 100000, DemodMode::kAm, "AM broadcast"));
    set.AddChannel(Channel(options.centre - 250000, DemodMode::kFm, "FM voice"));
    set.AddChannel(Channel(options.centre + 400000, DemodMode::kUsb, "USB"));
    set.AddChannel(Channel(options.centre - 50000, DemodMode::kCwU, "CW"));
    CFolderPaths& folders = GetFolderPaths();
    // The folder is made first because the definitions file is written into it below.
    folders.CreateUserFolder();
    CChannelDefns defns;
    defns.Add(set);
    const auto saved = defns.SaveFile(CChannelDefns::FilePathIn(folders.GetUserFolder()));
    if (!saved.Ok()) {
        (void)std::fprintf(stderr, "kestrel-shot: channel definitions not written\n");
        return false;
    }
    return true;
}

// Waits in an event loop of its own, so timers, sockets and painting in this thread go on during
// the wait; a plain sleep would hold them up.
void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int TakeShot(const ShotOptions& options) {
    using namespace kestrel;
    if (options.consolePort > 0 && !StoreProfile(options)) {
        return 1;
    }
    // Stored after the profile and also without a console. The outcome is ignored, so a theme that
    // can't be written doesn't stop the capture.
    if (options.theme >= 0) {
        CQtSettingsStore settings;
        std::string error;
        (void)settings.Write("Options", Options::kMainTheme.name, std::to_string(options.theme),
                             error);
    }
    // Declared outside the block that holds the program, so it outlives the program object that
    // may call it; the pointer is taken back after that block.
    CNotingOpener opener;
    SetShellOpener(&opener);
    // Failure is assumed from the start, and just the successful copy sets 0, so each other way
    // through the block returns 1.
    int status = 1;
    {
        CKestrelApp app;
        AppStartOptions start;
        start.singleInstance = false;
        if (app.InitInstance(start)) {
            // The splash is a window of its own and never in the capture; it goes at once.
            CSplashScreenWnd::HideSplashScreen();
            CMainFrame& frame = *app.MainFrame();
            // The size is set before the waiting time starts, so the window has that whole time to
            // draw its content at the final size.
            if (options.fillScreen && frame.screen() != nullptr) {
                frame.setGeometry(frame.screen()->availableGeometry());
            }
            RunFor(options.settleMs);
            // The path is read straight after this call, so the command has to hand its file to
            // the opener before Execute returns.
            frame.Updater().Execute(CommandId::kScreenCapture);
            // With an empty path the reader yields a null picture. Decoding the file also shows
            // that it is a readable image and gives the size printed below.
            const QImage picture = QImageReader(opener.opened).read();
            if (opener.opened.isEmpty() || picture.isNull()) {
                (void)std::fprintf(stderr, "kestrel-shot: no capture was taken\n");
            } else {
                // QFile::copy refuses to overwrite, so an earlier file has to go first.
                QFile::remove(options.out);
                if (QFile::copy(opener.opened, options.out)) {
                    (void)std::printf("%s: %dx%d\n", options.out.toLocal8Bit().constData(),
                                      picture.width(), picture.height());
                    status = 0;
                } else {
                    (void)std::fprintf(stderr, "kestrel-shot: cannot write %s\n",
                                       options.out.toLocal8Bit().constData());
                }
            }
            frame.close();
        }
    }
    SetShellOpener(nullptr);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    ShotOptions options;
    if (!ParseOptions(argc, argv, options)) {
        (void)std::fputs(kUsage, stderr);
        return 2;
    }
    // The output path is taken before the folders move.
    options.out = QDir::current().absoluteFilePath(options.out);
    // Declared before the application object and so destroyed after it: the temporary folder is
    // removed when the application is gone.
    std::unique_ptr<QTemporaryDir> isolated;
    if (options.isolated) {
        isolated = std::make_unique<QTemporaryDir>();
        if (!isolated->isValid()) {
            return 1;
        }
        const QByteArray base = isolated->path().toLocal8Bit();
        for (const char* folder : {"home", "config", "data"}) {
            QDir(isolated->path()).mkpath(QString::fromLatin1(folder));
        }
        // The final 1 replaces the values inherited from the user's session. This has to happen
        // before Qt or the settings store looks up these folders.
        setenv("HOME", (base + "/home").constData(), 1);
        setenv("XDG_CONFIG_HOME", (base + "/config").constData(), 1);
        setenv("XDG_DATA_HOME", (base + "/data").constData(), 1);
    }
    const QApplication application(argc, argv);
    return TakeShot(options);
}
