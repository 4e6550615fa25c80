#include "shell/ui/LogfileView.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QHeaderView>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "controls/ui/MDITabClient.h"
#include "core/CommandRegistry.h"
#include "core/FolderPaths.h"
#include "platform/ShellOpener.h"
#include "shell/CommandIds.h"
#include "shell/ui/ChildFrame.h"
#include "shell/ui/LogfileFrame.h"
#include "tests/shell/ui/UiTestSupport.h"
#include "tests/support/PaintRecorder.h"
#include "tests/support/RecordingWindow.h"

namespace kestrel {
namespace {

using testing::WaitFor;

// Records what the view hands to the desktop instead of opening it.
class RecordingOpener : public IShellOpener {
  public:
    explicit RecordingOpener(std::vector<std::string>& opened) : m_opened(opened) {}
    bool Open(const QUrl& url) override {
        m_opened.push_back(url.toLocalFile().toStdString());
        return true;
    }

  private:
    std::vector<std::string>& m_opened;
};

// What a widget shows: its window's picture as the platform holds it (Qt's offscreen platform
// hands out its backing store), cut to the widget.
QImage OnScreen(QWidget* widget) {
    QWidget* window = widget->window();
    const QPixmap picture = window->screen()->grabWindow(window->winId());
    return picture.copy(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The widget painted afresh, as a whole, from its present state.
QImage Repainted(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The first line of pixels where the two pictures differ, or -1.
int FirstDifference(const QImage& shown, const QImage& expected) {
    for (int y = 0; y < std::min(shown.height(), expected.height()); ++y) {
        if (std::memcmp(shown.constScanLine(y), expected.constScanLine(y),
                        static_cast<std::size_t>(shown.bytesPerLine())) != 0) {
            return y;
        }
    }
    return shown.size() == expected.size() ? -1 : 0;
}

// The mouse wheel turned over the list, in notches (positive: towards the top).
void Wheel(QAbstractItemView& view, int notches) {
    const QPointF at(view.viewport()->width() / 2.0, view.viewport()->height() / 2.0);
    QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
}

// A clean application state, and the lines that earlier tests left pending gone elsewhere.
void StartClean() {
    testing::ResetAppState(nullptr);
    testing::CRecordingWindow drain;
    GetLogfile().SetWindow(&drain);
    GetLogfile().SetWindow(nullptr);
}

class LogfileViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        StartClean();
        SetShellOpener(&opener);
        view.RegisterCommands(commands);
        commands.SetActiveView(&view);
        view.resize(800, 400);
        view.show();
    }

    void TearDown() override {
        GetLogfile().SetWindow(nullptr);
        SetShellOpener(nullptr);
    }

    std::string Cell(int row, int column) const {
        return view.model()->index(row, column).data().toString().toStdString();
    }

    std::vector<std::string> opened;
    RecordingOpener opener{opened};
    CCommandRegistry commands;
    CLogfileView view;
};

TEST_F(LogfileViewTest, ReplaysWhatWasLoggedBeforeItOpenedWithABlankRow) {
    GetLogfile().WriteText("Signal libraries", "FFTW and VOLK");
    GetLogfile().WriteText("", "");
    GetLogfile().WriteText("Icon Credits", "100% of them");
    int insertions = 0;
    QObject::connect(view.model(), &QAbstractItemModel::rowsInserted, [&] { ++insertions; });

    view.InitialUpdate();
    ASSERT_TRUE(WaitFor([&] { return view.model()->rowCount() == 3; }));
    EXPECT_EQ(insertions, 1);  // the replay goes in as one insertion
    EXPECT_TRUE(view.updatesEnabled());
    const QRegularExpression time("^\\d\\d:\\d\\d:\\d\\d$");
    EXPECT_TRUE(time.match(QString::fromStdString(Cell(0, 0))).hasMatch()) << Cell(0, 0);
    EXPECT_EQ(Cell(0, 1), "Signal libraries");
    EXPECT_EQ(Cell(0, 2), "FFTW and VOLK");
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(Cell(1, c), "") << c;  // a blank line has no time either
    }
    EXPECT_EQ(Cell(2, 2), "100% of them");
    EXPECT_EQ(view.model()->headerData(0, Qt::Horizontal).toString(), "Time");
    EXPECT_EQ(view.model()->headerData(1, Qt::Horizontal).toString(), "Command");
    EXPECT_EQ(view.model()->headerData(2, Qt::Horizontal).toString(), "Description");
}

TEST_F(LogfileViewTest, LinesOfOnePassGoInAsOneInsertionAndColumnsFollowTheirTexts) {
    view.InitialUpdate();
    int insertions = 0;
    QObject::connect(view.model(), &QAbstractItemModel::rowsInserted, [&] { ++insertions; });
    for (int i = 0; i < 100; ++i) {
        GetLogfile().Write("Burst", "line %d of a burst", i);
    }
    GetLogfile().WriteText("Long", std::string(120, 'x'));
    ASSERT_TRUE(WaitFor([&] { return view.model()->rowCount() == 101; }));
    EXPECT_EQ(insertions, 1);
    ASSERT_TRUE(WaitFor([&] { return !view.IsTidyPending(); }));
    const int charWidth = view.fontMetrics().horizontalAdvance(QLatin1Char('M'));
    EXPECT_GE(view.horizontalHeader()->sectionSize(2), 120 * charWidth);
    EXPECT_GE(view.horizontalHeader()->sectionSize(1),
              7 * charWidth);  // "Command" is the widest there
}

TEST_F(LogfileViewTest, NewLinesInSightArePaintedOthersCostNoPaintAndTheTidyShowsTheLast) {
    view.InitialUpdate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, testing::kWaitMs));
    testing::CPaintRecorder paints(view.viewport());
    for (int i = 0; i < 3; ++i) {
        GetLogfile().Write("Sight", "line %d", i);
    }
    ASSERT_TRUE(WaitFor([&] { return view.model()->rowCount() == 3; }));
    const QRect third = view.visualRect(view.model()->index(2, 2));
    ASSERT_TRUE(WaitFor([&] { return paints.painted.contains(third.center()); }));

    // Enough lines to fill the list: the tidy brings the last one into view.
    for (int i = 0; i < 200; ++i) {
        GetLogfile().Write("Fill", "line %d", i);
    }
    ASSERT_TRUE(WaitFor([&] { return view.model()->rowCount() == 203 && !view.IsTidyPending(); }));
    QScrollBar* scroll = view.verticalScrollBar();
    EXPECT_GT(scroll->maximum(), 0);
    EXPECT_EQ(scroll->value(), scroll->maximum());

    // A burst below the last line shown repaints none of the rows shown and moves only the scroll
    // bar's end; once the tidy has run the newest line is in view again. (Where the machine is
    // too slow to see the burst before its tidy, the burst is tried again.)
    int rows = 203;
    bool seen = false;
    for (int attempt = 0; attempt < 5 && !seen; ++attempt) {
        // Until the tidy has run and what it showed is painted.
        int quiet = 0;
        ASSERT_TRUE(WaitFor([&] {
            const bool painted = !paints.painted.isEmpty();
            paints.painted = QRegion();
            quiet = painted || view.IsTidyPending() ? 0 : quiet + 1;
            return quiet >= 5;
        }));
        const int shownBefore = scroll->value();
        paints.painted = QRegion();
        for (int i = 0; i < 100; ++i) {
            GetLogfile().Write("Burst", "line %d", i);
        }
        rows += 100;
        ASSERT_TRUE(WaitFor([&] { return view.model()->rowCount() == rows; }));
        QApplication::processEvents();
        if (view.IsTidyPending()) {
            seen = true;
            // At most the strip under the last row shown, where the next one begins.
            EXPECT_LT(paints.painted.boundingRect().height(), view.rowHeight(0))
                << paints.painted.boundingRect().y();
            EXPECT_EQ(scroll->value(), shownBefore);
            EXPECT_GT(scroll->maximum(), shownBefore);
        }
    }
    EXPECT_TRUE(seen);
    ASSERT_TRUE(WaitFor([&] { return !view.IsTidyPending(); }));
    EXPECT_EQ(scroll->value(), scroll->maximum());
    const QModelIndex last = view.model()->index(rows - 1, 2);
    EXPECT_TRUE(view.viewport()->rect().contains(view.visualRect(last)));
}

// At its end the list shows its last row against the bottom edge, its top row cut; the next row
// aligns the rows to the top edge again. Whichever way the list was scrolled there, what is shown
// after new lines arrive is what a full repaint shows, and a line costs no full repaint.
TEST_F(LogfileViewTest, LinesArrivingAtTheEndOfAScrolledListArePaintedWhereTheirRowsAre) {
    view.InitialUpdate();
    const int rowHeight = view.verticalHeader()->defaultSectionSize();
    if (view.viewport()->height() % rowHeight == 0) {
        view.resize(view.width(), view.height() + rowHeight / 2);
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, testing::kWaitMs));
    QScrollBar* scroll = view.verticalScrollBar();
    struct Case {
        const char* way = nullptr;
        std::function<void()> toTheEnd;
    };
    const Case cases[] = {
        {"the tidy", [] {}},
        {"the wheel",
         [&] {
             Wheel(view, 3);
             Wheel(view, -4);
         }},
        {"the scroll bar",
         [&] {
             scroll->triggerAction(QAbstractSlider::SliderToMinimum);
             scroll->triggerAction(QAbstractSlider::SliderToMaximum);
         }},
    };
    int rows = 0;
    double painted = 0.0;  // by the arrivals, in whole lists
    // One line of the stream, listed and painted.
    const auto arrive = [&](int line) {
        // Until what was asked of the list before is painted (a column's new width is, a pass
        // after the tidy).
        ASSERT_TRUE(WaitFor([&] {
            const testing::CPaintRecorder before(view.viewport());
            QApplication::processEvents();
            return before.paints == 0;
        }));
        const testing::CPaintRecorder paints(view.viewport());
        if (line % 2 == 0) {
            GetLogfile().WriteText("UDP Listener", "Timeout");
        } else {
            GetLogfile().WriteText("Ack", "<Ack/>");
        }
        ++rows;
        ASSERT_TRUE(WaitFor([&] { return view.model()->rowCount() == rows; }));
        QApplication::processEvents();  // the paints the insertion asked for
        painted += paints.areas;
    };
    const auto expectRepainted = [&](const Case& c, int line) {
        const int y = FirstDifference(OnScreen(view.viewport()), Repainted(view.viewport()));
        EXPECT_EQ(y, -1) << "scrolled to the end by " << c.way << ", line " << line << ": row "
                         << view.rowAt(std::max(y, 0)) << " at y " << y
                         << " differs from its texts painted afresh";
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 60; ++i) {
            GetLogfile().Write("Fill", "line %d", i);
        }
        rows += 60;
        ASSERT_TRUE(
            WaitFor([&] { return view.model()->rowCount() == rows && !view.IsTidyPending(); }));
        c.toTheEnd();
        QApplication::processEvents();
        ASSERT_EQ(scroll->value(), scroll->maximum()) << c.way;
        // Lines a while apart, each tidied to the end before the next arrives.
        painted = 0.0;
        for (int line = 0; line < 4; ++line) {
            arrive(line);
            expectRepainted(c, line);
            ASSERT_TRUE(WaitFor([&] { return !view.IsTidyPending(); }));
        }
        EXPECT_LT(painted, 0.5) << c.way;  // no line repaints the whole list
        // Scrolled back a little, the list keeps its rows where they are.
        Wheel(view, 1);
        arrive(4);
        expectRepainted(c, 4);
    }
}

TEST_F(LogfileViewTest, EraseEmptiesTheListAndDisablesBothCommands) {
    view.InitialUpdate();
    EXPECT_FALSE(commands.Query(CommandId::kLogErase).enabled);
    GetLogfile().WriteText("A", "one");
    ASSERT_TRUE(WaitFor([&] { return view.model()->rowCount() == 1; }));
    EXPECT_TRUE(commands.Query(CommandId::kLogErase).enabled);
    EXPECT_TRUE(commands.Query(CommandId::kLogViewAsText).enabled);
    EXPECT_TRUE(commands.Execute(CommandId::kLogErase));
    EXPECT_EQ(view.model()->rowCount(), 0);
    EXPECT_FALSE(commands.Query(CommandId::kLogErase).enabled);
    EXPECT_FALSE(commands.Query(CommandId::kLogViewAsText).enabled);
}

TEST_F(LogfileViewTest, ViewAsTextWritesAPrivateAlignedFileAndOpensIt) {
    view.InitialUpdate();
    GetLogfile().WriteText("Start", "Zürich");
    GetLogfile().WriteText("", "");
    GetLogfile().WriteText("Console Connection", "Connected to 127.0.0.1:50009");
    ASSERT_TRUE(WaitFor([&] { return view.model()->rowCount() == 3; }));
    ASSERT_TRUE(commands.Execute(CommandId::kLogViewAsText));
    ASSERT_EQ(opened.size(), 1U);

    const std::filesystem::path path(opened[0]);
    EXPECT_EQ(path.parent_path().string(), GetFolderPaths().GetTempFolder());
    EXPECT_TRUE(QRegularExpression("^KestrelLogfile-.{6}\\.txt$")
                    .match(QString::fromStdString(path.filename().string()))
                    .hasMatch())
        << path;
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600U);

    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    const std::string t0 = Cell(0, 0);
    const std::string t2 = Cell(2, 0);
    const std::string expected =
        "Time      Command             Description\r\n"
        "-----------------------------------------\r\n" +
        t0 + "  Start               Zürich\r\n" + "\r\n" + t2 +
        "  Console Connection  Connected to 127.0.0.1:50009\r\n";
    EXPECT_EQ(content.str(), expected);

    // A second export is a new file, never the first one again.
    ASSERT_TRUE(commands.Execute(CommandId::kLogViewAsText));
    ASSERT_EQ(opened.size(), 2U);
    EXPECT_NE(opened[0], opened[1]);
}

TEST_F(LogfileViewTest, AFailedExportShowsItsReasonAndOpensNothing) {
    view.InitialUpdate();
    GetLogfile().WriteText("A", "one");
    ASSERT_TRUE(WaitFor([&] { return view.model()->rowCount() == 1; }));
    // TEMP becomes a plain file for the moment: no file can be made inside it.
    const std::filesystem::path temp = GetFolderPaths().GetTempFolder();
    const std::filesystem::path aside = temp.string() + ".aside";
    std::filesystem::rename(temp, aside);
    std::ofstream(temp) << "not a folder";

    testing::BoxCatcher box;
    EXPECT_FALSE(view.ViewAsText());
    std::filesystem::remove(temp);
    std::filesystem::rename(aside, temp);

    EXPECT_EQ(box.seen, 1);
    EXPECT_EQ(box.caption, "Error");
    EXPECT_TRUE(box.text.contains("Not a directory")) << box.text.toStdString();
    EXPECT_EQ(box.format, Qt::PlainText);
    EXPECT_TRUE(opened.empty());
}

// The log window as the program has it: a frame in the tabbed MDI area, beside the channels, with
// enough lines to scroll.
class LogfileTidyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        StartClean();
        area.resize(800, 500);
        channels = new CChildFrame(new QWidget);
        area.addSubWindow(channels);
        channels->showMaximized();
        log = new CLogfileFrame;
        area.addSubWindow(log);
        log->showMaximized();
        area.show();
        area.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&area, testing::kWaitMs));
        View().InitialUpdate();
        Arrive(100);
        ASSERT_TRUE(WaitFor([&] { return !View().IsTidyPending() && AtTheEnd(); }));
    }

    void TearDown() override { GetLogfile().SetWindow(nullptr); }

    CLogfileView& View() const { return *log->View(); }

    // The offscreen platform keeps the application active; a desktop's word that another program
    // is now active (or this one again) reaches the widgets as this event.
    static void SendToApplication(QEvent::Type type) {
        QEvent event(type);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
    }

    void Arrive(int lines) {
        for (int i = 0; i < lines; ++i) {
            GetLogfile().Write("Tidy", "line %d", i);
        }
        m_rows += lines;
        ASSERT_TRUE(WaitFor([&] { return View().model()->rowCount() == m_rows; }));
    }

    // The last row in full view.
    bool AtTheEnd() const {
        const QModelIndex last = View().model()->index(View().model()->rowCount() - 1, 2);
        return View().viewport()->rect().contains(View().visualRect(last));
    }

    CMDITabClient area;
    CChildFrame* channels = nullptr;  // owned by the area
    CLogfileFrame* log = nullptr;     // owned by the area
    QWidget other;                    // another window, of this program or another

  private:
    int m_rows = 0;
};

// The list is not scrolled under the mouse nor behind another tab; it follows its new lines
// once they let go. A log beside another window that is active follows them at once.
TEST_F(LogfileTidyTest, WaitsForItsTabAndTheButtonButNotForTheActiveWindow) {
    const QPoint middle = View().viewport()->rect().center();
    struct Case {
        const char* what = nullptr;
        std::function<void()> hold;
        std::function<void()> letGo;  // none: the list follows at once
    };
    const Case cases[] = {
        {"the channels' tab in front", [&] { area.setActiveSubWindow(channels); },
         [&] { area.setActiveSubWindow(log); }},
        {"the left button held on the list",
         [&] { QTest::mousePress(View().viewport(), Qt::LeftButton, {}, middle); },
         [&] { QTest::mouseRelease(View().viewport(), Qt::LeftButton, {}, middle); }},
        {"another window active",
         [&] {
             other.show();
             other.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other, testing::kWaitMs));
         },
         nullptr},
        {"another program active",
         [&] {
             QApplication::setActiveWindow(nullptr);
             SendToApplication(QEvent::ApplicationDeactivate);
             ASSERT_EQ(area.activeSubWindow(), nullptr);  // as Qt has it then
         },
         nullptr},
    };
    for (const Case& c : cases) {
        c.hold();
        const int shown = View().verticalScrollBar()->value();
        Arrive(50);
        if (c.letGo) {
            QTest::qWait(3 * CLogfileView::kTidyMs);
            EXPECT_TRUE(View().IsTidyPending()) << c.what;
            EXPECT_EQ(View().verticalScrollBar()->value(), shown) << c.what;
            c.letGo();
        }
        EXPECT_TRUE(WaitFor([&] { return !View().IsTidyPending() && AtTheEnd(); })) << c.what;
        other.hide();
        SendToApplication(QEvent::ApplicationActivate);
        area.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&area, testing::kWaitMs)) << c.what;
    }
}

}  // namespace
}  // namespace kestrel
