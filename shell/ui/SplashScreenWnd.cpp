/*
 * Draws the splash picture and shows it in a window of its own until a key, a click or a timer
 * takes it down. ShowSplashScreen composes the whole image first, then makes the widget, installs
 * the input filter and paints at once. g_pCurrent is the state the parts share: the filter, the
 * timer and the destructor ask it whether a splash is up. HideSplashScreen clears it before
 * anything else, and the filter stays on until the next turn of the event loop. EnableSplashScreen
 * must have been called with true before ShowSplashScreen does anything.
 */
#include "shell/ui/SplashScreenWnd.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImageReader>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include "core/FolderPaths.h"
#include "core/VersionInfo.h"
#include "shell/Branding.h"
#include "shell/SplashLayout.h"

// A static library's resources are registered by hand (outside any namespace).
static void LoadLooksResources() {
    // The initialiser of a function's static runs once, so a later Compose does not register the
    // resources again.
    static const bool loaded = [] {
        Q_INIT_RESOURCE(looks);
        return true;
    }();
    (void)loaded;
}

namespace kestrel {
namespace {

const QColor kSilver(192, 192, 192);

bool g_bEnabled = false;
QPointer<CSplashScreenWnd> g_pCurrent;

// Takes the first key press or button press for the splash. After it has hidden the splash it
// goes on eating until the event loop turns: one key press arrives as a shortcut check and then
// as the press itself, and neither may reach the window.
class CSplashInputFilter : public QObject {
  public:
    // The filter object is made once and kept. Installing it again moves it to the front of the
    // application's filters, so it sees events before those installed earlier.
    static void Install() {
        if (s_pFilter == nullptr) {
            s_pFilter = new CSplashInputFilter(qApp);
        }
        // A splash shown again before the deferred removal has run would otherwise start with the
        // swallowing left on by the last one.
        s_pFilter->m_bSwallowing = false;
        qApp->installEventFilter(s_pFilter);
    }
    // Called when the splash goes: the filter leaves once the current event is done with.
    static void Release() {
        if (s_pFilter != nullptr) {
            // The zero timer fires only when control is back in the event loop, so the second half
            // of a key press still meets the filter. Current() is asked again then, because a new
            // splash may have come up in between and needs the filter to stay.
            QTimer::singleShot(0, s_pFilter, [] {
                if (s_pFilter != nullptr && CSplashScreenWnd::Current() == nullptr) {
                    qApp->removeEventFilter(s_pFilter);
                    s_pFilter->m_bSwallowing = false;
                }
            });
        }
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!IsTaken(event)) {
            return QObject::eventFilter(watched, event);
        }
        // The first taken event finds a splash, turns swallowing on and hides it. Those that
        // follow in the same turn find none, but m_bSwallowing is true and they are eaten too.
        // When the timer took the splash down, the flag is still false and input passes through.
        if (CSplashScreenWnd::Current() != nullptr) {
            m_bSwallowing = true;
            CSplashScreenWnd::HideSplashScreen();
        } else if (!m_bSwallowing) {
            return QObject::eventFilter(watched, event);
        }
        // An accepted shortcut check means "no shortcut": the press then comes here too.
        event->accept();
        return true;
    }

  private:
    explicit CSplashInputFilter(QObject* parent) : QObject(parent) {}

    static bool IsTaken(const QEvent* event) {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::ShortcutOverride:
                return true;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::NonClientAreaMouseButtonPress:
            case QEvent::NonClientAreaMouseButtonDblClick: {
                const auto button = static_cast<const QMouseEvent*>(event)->button();
                return button == Qt::LeftButton || button == Qt::RightButton ||
                       button == Qt::MiddleButton;
            }
            default:
                return false;
        }
    }

    static inline QPointer<CSplashInputFilter> s_pFilter;  // one, owned by the application
    bool m_bSwallowing = false;
};

QFont PixelFont(const QString& family, int pixelSize) {
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);  // where the face is missing
    font.setBold(true);
    // Qt refuses a pixel size of zero or less, which a very small picture could lead to.
    font.setPixelSize(std::max(pixelSize, 1));
    return font;
}

MeasureText Measure(const QString& family) {
    // The family is captured by value, since the returned function is used after this call has
    // ended.
    return [family](const std::string& text, int pixelSize) {
        const QFontMetricsF metrics(PixelFont(family, pixelSize));
        return TextExtent{metrics.horizontalAdvance(QString::fromStdString(text)),
                          metrics.height()};
    };
}

void DrawText(QPainter& painter, const QString& family, const SplashTextBox& box,
              const std::string& text, const QGradientStops& stops) {
    if (!box.shown) {
        return;
    }
    // The gradient runs across the box, not across the text, so the colour at a point depends on
    // its place in the box.
    QLinearGradient gradient(box.x, 0, box.x + box.width, 0);
    gradient.setStops(stops);
    painter.setFont(PixelFont(family, box.pixelSize));
    painter.setPen(QPen(QBrush(gradient), 1));
    painter.drawText(QRect(box.x, box.y, box.width, box.height), Qt::AlignCenter,
                     QString::fromStdString(text));
}

}  // namespace

void CSplashScreenWnd::EnableSplashScreen(bool enable) {
    g_bEnabled = enable;
}

CSplashScreenWnd* CSplashScreenWnd::Current() {
    return g_pCurrent.data();
}

bool CSplashScreenWnd::PictureDecodes(const QString& path) {
    QImageReader reader(path);
    // The size is asked for before the pixels are decoded, so an oversized picture is turned down
    // without the memory for it being taken. A format that cannot tell its size beforehand is
    // turned down as well.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > CBrandingLibrary::kMaxPictureSide ||
        size.height() > CBrandingLibrary::kMaxPictureSide) {
        return false;
    }
    return !reader.read().isNull();
}

QImage CSplashScreenWnd::Compose(const CBrandingLibrary& branding) {
    LoadLooksResources();
    const QString source = branding.IsChosen() ? QString::fromStdString(branding.GetSplashPath())
                                               : QStringLiteral(":/looks/splash.png");
    // The conversion gives a format QPainter can draw on, which an indexed picture is not. A null
    // image stays null. A chosen picture that does not load gives null too, with no second try at
    // the built-in one.
    QImage picture = QImage(source).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) {
        return picture;
    }
    const int w = picture.width();
    const int h = picture.height();
    QPainter painter(&picture);
    // The frame covers whole dots, one in from the edge; the texts are smoothed.
    painter.setPen(QPen(kSilver, 1));
    // A one-dot pen draws the right and bottom lines at x + width and y + height. With w = 400 the
    // lines stand at 1 and 398, leaving columns 0 and 399 free.
    painter.drawRect(1, 1, w - 3, h - 3);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);

    const CVersionInfo version;
    const std::string title = CSplashLayout::Title(version);
    const std::string buildLine = CSplashLayout::BuildLine(version);
    const QString titleFace = QStringLiteral("Times New Roman");
    const QString buildFace = QStringLiteral("MS Sans Serif");
    const SplashLayout layout =
        CSplashLayout::Compute(w, h, title, Measure(titleFace), buildLine, Measure(buildFace));
    const QColor grey(220, 220, 220);
    const QColor blue(63, 169, 219);
    // In a box 200 wide starting at x = 100, the title is grey up to 160, turns to blue by 240 and
    // stays blue.
    DrawText(painter, titleFace, layout.title, title,
             {{0.0, grey}, {0.3, grey}, {0.7, blue}, {0.9, blue}, {1.0, blue}});
    DrawText(painter, buildFace, layout.buildLine, buildLine, {{0.0, Qt::white}, {1.0, kSilver}});
    return picture;
}

void CSplashScreenWnd::ShowSplashScreen(QWidget* parent) {
    if (!g_bEnabled || g_pCurrent != nullptr) {
        return;
    }
    const CBrandingLibrary branding(
        GetFolderPaths().GetProgramFolder(),
        [](const std::string& path) { return PictureDecodes(QString::fromStdString(path)); });
    QImage picture = Compose(branding);
    if (picture.isNull()) {
        return;
    }
    // g_pCurrent is set before the filter goes in and before the window shows, because the filter
    // lets input through when it finds no current splash.
    g_pCurrent = new CSplashScreenWnd(parent, std::move(picture));
    CSplashInputFilter::Install();
    g_pCurrent->show();
    // This paints now, without waiting for the event loop, which may not be running yet during
    // start-up.
    g_pCurrent->repaint();
}

void CSplashScreenWnd::HideSplashScreen() {
    CSplashScreenWnd* splash = g_pCurrent.data();
    if (splash == nullptr) {
        return;
    }
    // Clearing this first makes a nested call return at once and keeps the destructor from
    // releasing the filter a second time.
    g_pCurrent = nullptr;
    QWidget* owner = splash->parentWidget();
    // Asked before hide(), after which the splash can no longer be the active window.
    const bool wasActive = splash->isActiveWindow();
    splash->hide();
    // The call may come from the splash's own timer, so the object must outlive the current event.
    splash->deleteLater();
    CSplashInputFilter::Release();
    if (owner != nullptr && owner->isVisible()) {
        if (wasActive) {
            owner->activateWindow();  // where the window manager gave it the focus anyway
        }
        owner->repaint();
    }
}

CSplashScreenWnd::CSplashScreenWnd(QWidget* parent, QImage picture)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_picture(std::move(picture)) {
    setObjectName(QStringLiteral("Splash"));
    // The window under it keeps the focus: the first key is still the splash's, by its filter.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(m_picture.size());
    const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        // A 400 by 300 picture on a free area of 1920 by 1040 at the origin lands at (760, 370).
        QRect area(QPoint(), size());
        area.moveCenter(screen->availableGeometry().center());
        move(area.topLeft());
    }
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [] { HideSplashScreen(); });
    m_timer.start(kShowMs);
}

CSplashScreenWnd::~CSplashScreenWnd() {
    // True when the splash dies without HideSplashScreen, for instance along with its parent. The
    // filter must be released here too.
    if (g_pCurrent == this) {
        g_pCurrent = nullptr;
        CSplashInputFilter::Release();
    }
}

void CSplashScreenWnd::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawImage(event->rect(), m_picture, event->rect());
}

}  // namespace kestrel
