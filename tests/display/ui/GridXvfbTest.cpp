// The channel grid in a real window on a real X server: 15 panes, a pane's context menu opened
// and its filter slider dragged with the mouse.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMenu>
#include <QTest>
#include <memory>

#include "PaneTestSupport.h"
#include "controls/ui/RangeSlider.h"
#include "core/CommandRegistry.h"
#include "display/ui/DecoderPane.h"
#include "display/ui/GridContextMenu.h"
#include "display/ui/KestrelView.h"
#include "tests/display/GridFakes.h"
#include "tests/display/GridSets.h"

namespace kestrel {
namespace {

// Runs the whole grid on an X server: it builds a set of 15 channels, shows them in 3 rows of 5,
// opens the menu of pane 7 and drags the right thumb of its filter slider. The settings, set,
// engine and console are fakes or plain objects that outlive the view, which holds on to them. The
// drag must end as a single filter call on the engine that agrees with the model.
TEST(GridXvfbTest, FifteenPanesAndADragOfTheFilterSliderInTheMenu) {
    // Other Qt platforms, such as offscreen, have no X server behind them, so the test is skipped
    // there and does not fail.
    if (QGuiApplication::platformName() != "xcb") {
        GTEST_SKIP() << "no test X server (KESTREL_TEST_DISPLAY)";
    }
    testing::CMemoryGridSettings settings;
    settings.rows = 3;
    settings.columns = 5;
    // Without the console pane the channels start at pane 0, so pane 14 shows channel 14 and the
    // filter call names 7.
    settings.showConsole = false;
    settings.selectionTitle = "Fifteen";
    std::vector<testing::ChannelSpec> channels(15);
    for (std::size_t i = 0; i < channels.size(); ++i) {
        channels[i].frequency = 7000000 + static_cast<std::uint32_t>(i) * 20000;
    }
    CChannelDefns defns;
    defns.Add(testing::MakeSet("Fifteen", channels));
    testing::CRecordingEngine engine;
    testing::CFakeConsole console;
    {
        CDefnsWriter writer("");
        CCommandRegistry commands;
        CKestrelView view(engine, console, settings, defns, writer);
        view.RegisterCommands(commands);
        view.resize(1200, 800);
        view.move(0, 0);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.InitialUpdate();
        for (int i = 0; i < 15; ++i) {
            EXPECT_TRUE(view.Pane(i).isVisible()) << i;
        }
        EXPECT_EQ(view.Model().PaneDefn(14), 14);

        const QPoint at = view.Pane(7).mapToGlobal(QPoint(50, 100));
        view.OpenContextMenu(7, at);
        QMenu& menu = view.ContextMenu().Menu();
        ASSERT_TRUE(test::WaitFor([&menu] { return menu.isVisible(); }));
        CRangeSlider& slider = view.ContextMenu().FilterSlider();
        // isVisible turns true as soon as Qt shows the menu; the mouse events wait until the
        // server has exposed its window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.windowHandle()));
        // Drops the calls made while the view started and the menu opened, so the count below
        // belongs to the drag.
        engine.calls.clear();
        // The delay is one day in milliseconds, so no timed report can fall inside the drag.
        slider.SetDelay(24 * 60 * 60 * 1000);  // only the release reports
        // The channel's filter 0 .. 4000 of 4000: the right thumb is at the right end.
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(242, 9));
        QTest::mouseMove(&slider, QPoint(180, 9));
        QTest::mouseMove(&slider, QPoint(120, 9));
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(120, 9));
        ASSERT_EQ(engine.Calls("filter").size(), 1U);
        EXPECT_EQ(engine.Calls("filter")[0],
                  StrFormat("filter 7 0 %d", view.Model().Pane(7).channel.m_nFilterHigh));
        // The thumb goes from x = 242 to 120, about half way, so the edge should land near 2000 of
        // 4000. The loose limit leaves room for the slider's margins.
        EXPECT_LT(view.Model().Pane(7).channel.m_nFilterHigh, 2500);
        menu.hide();
    }
}

}  // namespace
}  // namespace kestrel
