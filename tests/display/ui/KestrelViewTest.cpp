// The channel grid's window: its panes in the grid, the gestures that reach it, and the context
// menu with the soundcards of its engine.
#include <gtest/gtest.h>

#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "controls/ui/RangeSlider.h"
#include "core/CommandRegistry.h"
#include "display/ContextMenuModel.h"
#include "display/ViewCommands.h"
#include "display/ui/ChannelHeaderPane.h"
#include "display/ui/DecoderPane.h"
#include "display/ui/GridContextMenu.h"
#include "display/ui/KestrelView.h"
#include "display/ui/LayoutPicker.h"
#include "display/ui/SpectrumPane.h"
#include "display/ui/WaterfallPane.h"
#include "tests/display/GridFakes.h"
#include "tests/display/GridSets.h"
#include "tests/shell/ui/UiTestSupport.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using testing::MakeSet;

// Exercises the grid window from the outside: mouse gestures, menu items and command ids go in,
// and the model, the channel set, the recorded engine calls and the saved file are checked. The
// fixture shows a console pane as pane 0 and two channels as panes 1 and 2. The view is built from
// the other members, so it is declared last, and the writer's path needs the directory declared
// before it. Engine calls from start-up are cleared, so tests see just their own. The filter tests
// build a view of their own for each case.
class KestrelViewTest : public ::testing::Test {
  protected:
    KestrelViewTest() {
        m_defns.Add(MakeSet("Evening", {{.frequency = 7050000,
                                         .title = "Net",
                                         .soundcard = "Kestrel_Test_Sink_2",
                                         .soundcardIndex = 2,
                                         .mode = 6,
                                         .bandwidth = 12000},
                                        {.frequency = 7060000, .bandwidth = 12500}}));
        m_settings.selectionTitle = "Evening";
        m_view = std::make_unique<CKestrelView>(m_engine, m_console, m_settings, m_defns, m_writer);
        m_view->RegisterCommands(m_commands);
        m_view->resize(604, 300);
        m_view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        m_view->InitialUpdate();
        m_engine.calls.clear();
    }
    ~KestrelViewTest() override {
        // The commands are withdrawn while the view still exists, so the registry is not left with
        // entries that refer to a destroyed owner.
        m_commands.RemoveOwner(m_view.get());
        m_view.reset();
    }

    QMenu& Menu() { return m_view->ContextMenu().Menu(); }
    // Finds an item by its exact text, in this menu alone and not in its submenus. A missing item
    // gives nullptr.
    QAction* Item(QMenu& menu, const QString& text) {
        for (QAction* action : menu.actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }
    // Gives nullptr both when the item is missing and when it has no submenu.
    QMenu* Submenu(const QString& text) {
        QAction* action = Item(Menu(), text);
        return action != nullptr ? action->menu() : nullptr;
    }

    testing::CTempDir m_dir;
    CChannelDefns m_defns;
    testing::CRecordingEngine m_engine;
    testing::CFakeConsole m_console;
    testing::CMemoryGridSettings m_settings;
    CDefnsWriter m_writer{(m_dir / "KestrelChannelDefns.xml").string()};
    CCommandRegistry m_commands;
    std::unique_ptr<CKestrelView> m_view;
};

TEST_F(KestrelViewTest, PanesFillTheGridAndShowTheirChannels) {
    // Three panes of 196 pixels and four gaps of 4 fill the 604 pixels of width, so pane 2 starts
    // at 4 + 2 * 200 = 404. The height is 300 - 2 * 4 = 292.
    EXPECT_EQ(m_view->Pane(0).geometry(), QRect(4, 4, 196, 292));
    EXPECT_EQ(m_view->Pane(2).geometry(), QRect(404, 4, 196, 292));
    EXPECT_TRUE(m_view->Pane(2).isVisible());
    EXPECT_FALSE(m_view->Pane(3).isVisible());
    EXPECT_EQ(m_view->Pane(1).Header().Frequency(), 7050000U);
    EXPECT_EQ(m_view->Pane(1).Header().WidthHz(), 12000U);
    // Half of the 12000 Hz bandwidth below 7050000 Hz.
    EXPECT_EQ(m_view->Pane(1).Spectrum().Frequencies().window.lowHz, 7044000);
}

TEST_F(KestrelViewTest, TheLayoutPickerLaysTheGridOutAndIsTheSameAtEachOpening) {
    m_view->ShowLayoutPicker(QPoint(50, 50));
    // A QPointer turns null when its object is deleted, which lets the second opening tell a kept
    // popup from a new one.
    const QPointer<CLayoutPicker> picker = m_view->findChild<CLayoutPicker*>();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker->window()));
    // Cells are 40 pixels wide and high and start 23 pixels down. The point (180, 83) is in column
    // 4 of row 1, so cell 1 * 5 + 4 = 9 is chosen and the grid becomes 2 rows by 5 columns.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(4 * 40 + 20, 23 + 40 + 20));  // cell 9
    EXPECT_EQ(m_view->Model().Rows(), 2);
    EXPECT_EQ(m_view->Model().Columns(), 5);
    EXPECT_TRUE(m_view->Pane(9).isVisible());
    EXPECT_FALSE(picker->isVisible());
    QCoreApplication::processEvents();  // whatever closing left for later

    m_view->ShowLayoutPicker(QPoint(50, 50));
    ASSERT_NE(picker, nullptr) << "the popup was made again";
    // The view must own exactly this one picker; a second one beside it would fail the comparison.
    EXPECT_EQ(m_view->findChildren<CLayoutPicker*>(), QList<CLayoutPicker*>{picker.data()});
    EXPECT_TRUE(QTest::qWaitFor([&picker] { return picker->isVisible(); }));
}

TEST_F(KestrelViewTest, RightClickOpensTheMenuForThatPane) {
    QTest::mouseClick(&m_view->Pane(2).Spectrum(), Qt::RightButton, {}, QPoint(50, 50));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Menu().isVisible(); }, 20000));
    EXPECT_EQ(m_view->Model().SelectedPane(), 2);
    // The menu opens 20 pixels to the right of the click, which is turned from the spectrum's
    // coordinates into the screen's.
    const QPoint expected = m_view->Pane(2).Spectrum().mapToGlobal(QPoint(50, 50)) + QPoint(20, 0);
    EXPECT_EQ(Menu().pos(), expected);
    Menu().hide();
}

TEST_F(KestrelViewTest, SpeakerClickActsAsAHeaderDoubleClick) {
    CChannelHeaderPane& header = m_view->Pane(1).Header();
    const IconRect speaker = header.IconRects()[static_cast<int>(HeaderIcon::kAudio)];
    QTest::mouseClick(&header, Qt::LeftButton, {},
                      QPoint(speaker.x + speaker.size / 2, speaker.y + speaker.size / 2));
    EXPECT_TRUE(m_view->Model().Pane(1).channel.m_bAudio);
    // The whole list is compared, so order counts: the channel is made active first, then its
    // soundcard is opened by the name and number stored in the set. The leading 1 in both calls is
    // the pane.
    EXPECT_EQ(m_engine.calls,
              (std::vector<std::string>{"active 1 1", "open 1 Kestrel_Test_Sink_2 2"}));
    QTest::mouseDClick(&header, Qt::LeftButton, {}, QPoint(150, 12));
    // The same request toggles, so the second gesture turns the audio off again.
    EXPECT_FALSE(m_view->Model().Pane(1).channel.m_bAudio);
}

// The update pass shows whether each channel's soundcard is open: its speaker looks on only then.
TEST_F(KestrelViewTest, TheSpeakerFollowsTheSoundcardOnTheUpdatePass) {
    CChannelHeaderPane& header = m_view->Pane(1).Header();
    const IconRect speaker = header.IconRects()[static_cast<int>(HeaderIcon::kAudio)];
    QTest::mouseClick(&header, Qt::LeftButton, {},
                      QPoint(speaker.x + speaker.size / 2, speaker.y + speaker.size / 2));
    EXPECT_TRUE(m_view->Model().Pane(1).channel.m_bAudio);
    // The channel's audio flag records what the user asked for, while the speaker shows what the
    // engine reports. The two differ until the update pass finds the card open.
    EXPECT_FALSE(header.SpeakerShownOn());  // the card is not open yet
    m_engine.soundcardOpen[1] = true;
    m_view->UpdateSoundcardStates();
    EXPECT_TRUE(header.SpeakerShownOn());
    m_engine.soundcardOpen[1] = false;  // lost
    m_view->UpdateSoundcardStates();
    EXPECT_FALSE(header.SpeakerShownOn());
    // Losing the card changes the speaker alone; the user's choice is kept.
    EXPECT_TRUE(m_view->Model().Pane(1).channel.m_bAudio);
}

TEST_F(KestrelViewTest, MenuStatesFollowThePane) {
    // Add Console acts only while the link is open, from whichever pane's menu.
    m_view->OpenContextMenu(0, QPoint(10, 10));
    EXPECT_FALSE(Item(Menu(), "Add Console")->isEnabled()) << "link closed";
    EXPECT_FALSE(Item(Menu(), "Enable")->isEnabled());
    EXPECT_FALSE(Submenu("Mode")->isEnabled());
    EXPECT_FALSE(Submenu("Bandwidth")->isEnabled());
    Menu().hide();
    // The menu is closed while the link changes, and the next opening must pick the new state up.
    m_console.linkOpen = true;
    m_view->OpenContextMenu(0, QPoint(10, 10));
    EXPECT_TRUE(Item(Menu(), "Add Console")->isEnabled());
    Menu().hide();

    m_view->OpenContextMenu(1, QPoint(10, 10));
    EXPECT_TRUE(Item(Menu(), "Add Console")->isEnabled());
    EXPECT_TRUE(Item(Menu(), "Enable")->isChecked());
    EXPECT_TRUE(Item(*Submenu("Mode"), "AM")->isChecked());
    // Bandwidths are grouped by tens, so 12 kHz is found in the group that runs from 11 to 20.
    QMenu* eleven = Item(*Submenu("Bandwidth"), "11 kHz...")->menu();
    EXPECT_TRUE(Item(*eleven, "12 kHz")->isChecked());
    QMenu* recording = Submenu("Recording");
    EXPECT_FALSE(Item(*recording, "Audio: MP3")->isEnabled());
    EXPECT_EQ(Item(*recording, "Data: IQ")->toolTip(), "Recording is not available");
    Menu().hide();

    // The items are whole kilohertz and 12500 Hz matches none of them. It must not be rounded to
    // 12 or 13, so both levels of the submenu are searched for a tick.
    m_view->OpenContextMenu(2, QPoint(10, 10));  // 12.5 kHz: nothing checked
    for (QAction* group : Submenu("Bandwidth")->actions()) {
        for (QAction* item : group->menu()->actions()) {
            EXPECT_FALSE(item->isChecked()) << item->text().toStdString();
        }
    }
    Menu().hide();
}

// Every item of every submenu, with its command id.
void CollectItems(const QMenu& menu, std::vector<QAction*>& items) {
    // Walks the menu depth first. An action that opens a submenu is followed and not listed
    // itself, and one without data, such as a separator, is skipped because it has no command to
    // compare.
    for (QAction* action : menu.actions()) {
        if (action->menu() != nullptr) {
            CollectItems(*action->menu(), items);
        } else if (action->data().isValid()) {
            items.push_back(action);
        }
    }
}

// The menu's items are shown exactly as the program's command table shows their commands, for
// the pane whose menu opened.
TEST_F(KestrelViewTest, TheMenuShowsWhatTheCommandTableSays) {
    m_engine.soundcards = {{"Kestrel_Test_Sink_3", 3}, {"Kestrel_Test_Sink_2", 2}};
    // The table answers for its active view, so without this the queries below would not reach the
    // grid.
    m_commands.SetActiveView(m_view.get());
    struct Case {
        const char* what;
        int pane;
        bool linkOpen;
        bool showConsole;
    };
    const Case cases[] = {
        {"console pane, link closed", 0, false, true},
        {"console pane, link open", 0, true, true},
        {"channel pane", 1, true, true},
        {"channel pane without a console pane", 0, false, false},
        {"12.5 kHz channel pane", 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_console.linkOpen = c.linkOpen;
        // The command toggles, so it runs just when the present state differs from the case. The
        // cases share one view, and the fourth hides the console that the fifth shows again.
        if (m_view->Model().ShowConsole() != c.showConsole) {
            ASSERT_TRUE(m_view->ExecuteCommand(ViewCommand::kShowConsole));
        }
        // Opening the menu also selects the pane, and so the table's answers are for the same pane
        // as the menu's items.
        m_view->OpenContextMenu(c.pane, QPoint(10, 10));
        std::vector<QAction*> items;
        CollectItems(Menu(), items);
        // The sum is 84. Fixing the count first keeps the loop from passing on an empty or partly
        // collected menu.
        ASSERT_EQ(items.size(), 6U + 2U + 12U + 64U);  // 6 items, 2 soundcards, modes, bandwidths
        for (const QAction* item : items) {
            const CommandState state = m_commands.Query(item->data().toUInt());
            EXPECT_EQ(item->isEnabled(), state.enabled) << item->text().toStdString();
            EXPECT_EQ(item->isChecked(), state.checked) << item->text().toStdString();
        }
        // The step buttons are widgets inside the menu and carry their id in a property, so the
        // walk over actions does not find them.
        const auto steps = Menu().findChildren<QToolButton*>();
        ASSERT_EQ(steps.size(), 12);
        for (const QToolButton* step : steps) {
            EXPECT_EQ(step->isEnabled(),
                      m_commands.Query(step->property("commandId").toUInt()).enabled);
        }
        Menu().hide();
    }
}

// However a disabled command arrives (a stale click, the table), it does nothing: Enable on the
// console pane would only re-apply the set and save it unchanged.
TEST_F(KestrelViewTest, ADisabledCommandDoesNothing) {
    m_view->Model().SelectPane(0);
    // Confirms the starting point; if the command were enabled here, the rest would prove nothing.
    ASSERT_FALSE(m_view->Model().StateOf(ViewCommand::kEnable).enabled);
    // True means that the view took the command as its own, even though it then did nothing.
    EXPECT_TRUE(m_view->ExecuteCommand(ViewCommand::kEnable));
    EXPECT_TRUE(m_engine.calls.empty());
    EXPECT_TRUE(m_view->Model().Pane(0).channel.m_bEnable);
}

// The menu lists the engine's soundcards; choosing one stores its name and number.
TEST_F(KestrelViewTest, SoundcardsAreTheEnginesWithThePanesOwnTicked) {
    m_engine.soundcards = {{"Kestrel_Test_Sink_3", 3}, {"Kestrel_Test_Sink_2", 2}};
    m_view->OpenContextMenu(1, QPoint(10, 10));
    QMenu* soundcards = Submenu("Soundcard");
    ASSERT_NE(soundcards, nullptr);
    ASSERT_EQ(soundcards->actions().size(), 2);
    EXPECT_FALSE(soundcards->actions()[0]->isChecked());
    // The channel's card is Kestrel_Test_Sink_2, which the engine lists second. The tick follows
    // the card and not its place in the list.
    EXPECT_TRUE(soundcards->actions()[1]->isChecked());
    soundcards->actions()[0]->trigger();
    Menu().hide();
    EXPECT_EQ(m_view->Model().Pane(1).channel.m_strSoundcardName, "Kestrel_Test_Sink_3");
    // The number stored is the engine's own, 3, and not the item's position, 0.
    EXPECT_EQ(m_view->Model().Pane(1).channel.m_nSoundcardIndex, 3);
    EXPECT_TRUE(m_engine.Calls("open").empty());  // its audio is off
}

TEST_F(KestrelViewTest, MenuItemsAndStepButtonsRunTheirCommands) {
    m_view->OpenContextMenu(1, QPoint(10, 10));
    Item(*Submenu("Mode"), "USB")->trigger();
    EXPECT_EQ(m_view->Model().Pane(1).channel.m_nMode, 1);
    // Choosing a mode sends the filter as well, after the mode. The numbers are the pane, then the
    // mode, and the pane, then the two edges.
    EXPECT_EQ(m_engine.calls, (std::vector<std::string>{"mode 1 1", "filter 1 0 3999"}));
    // The button is picked by position, and the text check after it catches a change in the order
    // before the wrong step is clicked.
    auto* up1k = Menu().findChildren<QToolButton*>().at(3);  // "1,000" up
    ASSERT_EQ(up1k->text(), "1,000");
    up1k->click();
    EXPECT_EQ(m_view->Model().Pane(1).channel.m_nFrequency, 7051000U);
    // The header is checked besides the model, as the step must also reach the pane on screen.
    EXPECT_EQ(m_view->Pane(1).Header().Frequency(), 7051000U);
    Menu().hide();
}

// A stored filter as the file keeps it, and what the menu's slider shows for it.
struct FilterCase {
    const char* what;
    int mode;
    int low;
    int high;
    int width;
    // The left thumb, right thumb, minimum and maximum. The range is 0 to the width, stretched
    // just far enough to hold both stored edges: 300 to 2700 with width 2400 gives 0 to 2700, and
    // -4000 to 4000 with width 8000 gives -4000 to 8000.
    FilterSliderRange shown;
};

// Opening a pane's menu shows the stored filter as it is: no edge is clamped, nothing reaches
// the engine or the file. A drag moves only the edges it dragged; FilterWidth stays.
TEST(KestrelViewFilterTest, OpeningTheMenuKeepsTheStoredFilterAndADragMovesOnlyItsEdges) {
    const FilterCase cases[] = {
        {"USB beyond its width", 1, 300, 2700, 2400, {300, 2700, 0, 2700}},
        {"AM on both sides", 6, -4000, 4000, 8000, {-4000, 4000, -4000, 8000}},
        {"LSB below 0 Hz", 0, -2700, -300, 2400, {-2700, -300, -2700, 2400}},
        {"inside its range", 1, 200, 2800, 4000, {200, 2800, 0, 4000}},
    };
    // A plain enum converts to int, which lets SCOPED_TRACE print the drag's number.
    enum Drag { kLeft, kRight, kBar };
    for (const FilterCase& c : cases) {
        for (const Drag drag : {kLeft, kRight, kBar}) {
            SCOPED_TRACE(::testing::Message() << c.what << ", drag " << drag);
            testing::CMemoryGridSettings settings;
            settings.selectionTitle = "Filters";
            CChannelDefn set = MakeSet("Filters", {{.mode = c.mode}});
            // The edges are written through this reference before the set is added to the
            // collection. It also stays as the record of the original channel that the unchanged
            // one is compared with.
            CDefnChannel& stored = *set.GetChannel(0);
            stored.m_nFilterLow = c.low;
            stored.m_nFilterHigh = c.high;
            stored.m_nFilterWidth = c.width;
            CChannelDefns defns;
            defns.Add(set);
            testing::CTempDir dir;
            const std::filesystem::path file = dir / "KestrelChannelDefns.xml";
            testing::CRecordingEngine engine;
            testing::CFakeConsole console;
            CDefnsWriter writer(file.string());
            CCommandRegistry commands;
            CKestrelView view(engine, console, settings, defns, writer);
            view.RegisterCommands(commands);
            view.resize(604, 300);
            view.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
            view.InitialUpdate();
            engine.calls.clear();

            // Open and close the menu: nothing changes anywhere.
            CRangeSlider& slider = view.ContextMenu().FilterSlider();
            // Setting the slider up for a pane must not count as a user's change, so any signal
            // while the menu opens is caught here.
            QSignalSpy reports(&slider, &CRangeSlider::rangeChanged);
            view.OpenContextMenu(1, QPoint(10, 10));
            QMenu& menu = view.ContextMenu().Menu();
            ASSERT_TRUE(QTest::qWaitFor([&menu] { return menu.isVisible(); }, 20000));
            int left = 0;
            int right = 0;
            slider.GetRange(left, right);
            EXPECT_EQ((FilterSliderRange{left, right, slider.Min(), slider.Max()}), c.shown);
            menu.hide();
            EXPECT_EQ(reports.count(), 0);
            EXPECT_TRUE(engine.Calls("filter").empty());
            // Saving may still be under way when the command returns, so the absence of a file
            // means something only after the writer has gone idle.
            writer.WaitIdle();
            EXPECT_FALSE(std::filesystem::exists(file));
            EXPECT_EQ(view.Model().Pane(1).channel, stored);

            // A drag: only its release reports.
            view.OpenContextMenu(1, QPoint(10, 10));
            ASSERT_TRUE(QTest::qWaitFor([&menu] { return menu.isVisible(); }, 20000));
            // A delay of a day keeps timed reports out of the drag.
            slider.SetDelay(24 * 60 * 60 * 1000);
            const CRangeSliderModel& model = slider.Model();
            // The points are taken from the slider's model after the menu has opened again, so
            // they follow the thumbs of the case at hand.
            const auto centre = [](const CRangeSliderModel::Rect& r) {
                return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            };
            const QPoint from = drag == kLeft    ? centre(model.LeftThumb())
                                : drag == kRight ? centre(model.RightThumb())
                                                 : centre(model.Bar());
            // Toward the room there is: thumbs inward, the bar away from the end it touches.
            const int dx = drag == kLeft    ? 30
                           : drag == kRight ? -30
                                            : (left > c.shown.min ? -20 : 20);
            QTest::mousePress(&slider, Qt::LeftButton, {}, from);
            QTest::mouseMove(&slider, from + QPoint(dx / 2, 0));
            QTest::mouseMove(&slider, from + QPoint(dx, 0));
            QTest::mouseRelease(&slider, Qt::LeftButton, {}, from + QPoint(dx, 0));
            menu.hide();

            const CDefnChannel& channel = view.Model().Pane(1).channel;
            const int low = channel.m_nFilterLow;
            const int high = channel.m_nFilterHigh;
            // Dragging the left thumb or the bar moves the low edge, and dragging the right thumb
            // must leave it exactly as stored. The next line is the mirror image for the high
            // edge.
            EXPECT_EQ(low != c.low, drag != kRight) << low;
            EXPECT_EQ(high != c.high, drag != kLeft) << high;
            if (drag == kBar) {
                // The bar moves both edges together, so the distance between them must not change
                // by rounding.
                EXPECT_EQ(high - low, c.high - c.low);
            }
            EXPECT_EQ(channel.m_nFilterWidth, c.width);
            // The engine gets edges derived from the mode and the stored pair, not always the pair
            // itself, so the expected call is built with the model's own conversion.
            const auto [first, second] = CChannelGridModel::EngineFilterEdges(c.mode, low, high);
            EXPECT_EQ(engine.Calls("filter"),
                      (std::vector<std::string>{StrFormat("filter 1 %d %d", first, second)}));
            // The file is read only after the writer is done. The channel loaded from it must
            // equal the one in the model in full, not just in its edges.
            writer.WaitIdle();
            CChannelDefns saved;
            ASSERT_TRUE(saved.LoadFile(file.string()).Ok());
            ASSERT_EQ(saved.GetCount(), 1U);
            EXPECT_EQ(*saved.GetAt(0)->GetChannel(0), channel);
        }
    }
}

TEST_F(KestrelViewTest, AFailedSaveShowsOnePlainErrorBoxOnceTheCommandIsOver) {
    // The folder "missing" is never created, so each save fails with the system's "No such file or
    // directory".
    const std::string path = (m_dir / "missing" / "KestrelChannelDefns.xml").string();
    CDefnsWriter writer(path);
    CKestrelView view(m_engine, m_console, m_settings, m_defns, writer);
    view.resize(604, 300);
    view.show();
    view.InitialUpdate();
    view.Model().SelectPane(1);
    // The catcher has to exist before the first command, because an error box waits for an answer
    // and would hold up the test.
    testing::BoxCatcher box;
    EXPECT_TRUE(view.ExecuteCommand(5367));  // +1 kHz
    EXPECT_TRUE(view.ExecuteCommand(5367));
    EXPECT_EQ(box.seen, 0) << "the box does not open inside the command";
    ASSERT_TRUE(testing::WaitFor([&box] { return box.seen > 0; }));
    // The condition never holds, so this simply runs the event loop for 300 ms and gives a second
    // box time to appear.
    testing::WaitFor([] { return false; }, 300);
    EXPECT_EQ(box.seen, 1) << "one box for the run of failures";
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.format, Qt::PlainText);
    EXPECT_TRUE(box.text.contains(QString::fromStdString(path))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("No such file or directory")) << box.text.toStdString();
    // Two steps of 1000 Hz from 7050000. The failed save does not roll the set back.
    EXPECT_EQ(m_defns.GetAt(0)->GetChannel(0)->m_nFrequency, 7052000U) << "the edits are kept";
}

TEST_F(KestrelViewTest, CommandsRunThroughTheProgramsTableWhileTheViewIsActive) {
    // A registry of the test's own, apart from the fixture's, which starts with no active view.
    CCommandRegistry commands;
    m_view->RegisterCommands(commands);
    EXPECT_FALSE(commands.Execute(ViewCommand::kShowConsole)) << "the view is not active";
    commands.SetActiveView(m_view.get());
    EXPECT_TRUE(commands.Query(ViewCommand::kShowConsole).checked);
    // This hides the console, so from here on pane 0 is the first channel.
    EXPECT_TRUE(commands.Execute(ViewCommand::kShowConsole));
    EXPECT_FALSE(m_view->Model().ShowConsole());
    EXPECT_FALSE(commands.Query(ViewCommand::kShowConsole).checked);

    // The id stands for ratio 0, which leaves no room for the waterfall.
    EXPECT_TRUE(commands.Execute(32808));  // "Scope Only"
    EXPECT_TRUE(commands.Query(32808).checked);
    EXPECT_FALSE(m_view->Pane(0).Waterfall().isVisible());
    EXPECT_FALSE(commands.Query(ViewCommand::kRecordMp3).enabled);
    EXPECT_FALSE(commands.Query(ViewCommand::kAutoPopulate).enabled) << "link closed";
    EXPECT_TRUE(commands.Query(ViewCommand::kSetSelector).enabled);

    m_view->Model().SelectPane(0);
    EXPECT_TRUE(commands.Execute(5350));  // -100 kHz
    // 7050000 - 100000 = 6950000. The model's pane and the channel in the set must both change, as
    // the set is what gets saved.
    EXPECT_EQ(m_view->Model().Pane(0).channel.m_nFrequency, 6950000U);
    EXPECT_EQ(m_defns.GetAt(0)->GetChannel(0)->m_nFrequency, 6950000U);

    // Once the owner is removed its commands are unknown to the table, although the view is still
    // alive.
    commands.RemoveOwner(m_view.get());
    EXPECT_FALSE(commands.Execute(ViewCommand::kShowConsole));
}

}  // namespace
}  // namespace kestrel
