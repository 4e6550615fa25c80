// A grid cell on screen: where its four panes go, which clicks tune and which gestures reach
// the grid.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "PaneTestSupport.h"
#include "display/ui/ChannelHeaderPane.h"
#include "display/ui/DecoderPane.h"
#include "display/ui/FreqScalePane.h"
#include "display/ui/SpectrumPane.h"
#include "display/ui/WaterfallPane.h"
#include "tests/support/PaintRecorder.h"

namespace kestrel {
namespace {

// Drives one grid cell with synthetic mouse and leave events and reads back its panes' geometry,
// pictures and signals. The fixture's state is shared with the cell: tests edit it in place, and
// event handling sees the new values without a further call, while layout and frequency window are
// refreshed through Update and Tune. Members are built in declaration order, so the state exists
// before the cell that uses it and the spies attach to a finished cell. The default band is 12000
// Hz on 300 pixels, or 40 Hz a pixel from 7044000 Hz.
class DecoderPaneTest : public ::testing::Test {
  protected:
    DecoderPaneTest() {
        m_state.channel.m_bEnable = true;
        m_state.channel.m_nFrequency = 7050000;
        m_state.channel.m_nBandwidthHz = 12000;
        m_state.centre = 7050000;
        m_state.span = 12000;
        m_state.ratio = 3;
        m_state.active = true;
        m_pane.resize(300, 300);
        m_pane.Update();
        m_pane.Tune();
        m_pane.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_pane));
    }

    // Takes the second argument of each recorded signal, the frequency; the first is the cell's
    // number.
    std::vector<std::uint32_t> Tunes() const {
        std::vector<std::uint32_t> hz;
        for (const QList<QVariant>& args : m_tunes) {
            hz.push_back(args.at(1).value<std::uint32_t>());
        }
        return hz;
    }

    DecoderPaneState m_state;
    CDecoderPane m_pane{4, m_state};
    QSignalSpy m_tunes{&m_pane, &CDecoderPane::tuneRequested};
    QSignalSpy m_menus{&m_pane, &CDecoderPane::menuRequested};
    QSignalSpy m_audio{&m_pane, &CDecoderPane::audioToggleRequested};
};

// Of the 300 pixels of height the border takes 2 and the header and scale 24 each, which leaves
// 250. Ratio 3 splits them 125 to 125, and ratio 0 gives them all to the spectrum and hides the
// waterfall.
TEST_F(DecoderPaneTest, PanesStackByRatioInsideTheBorder) {
    m_pane.resize(302, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_pane.Header().geometry(), QRect(1, 1, 300, 24));
    EXPECT_EQ(m_pane.Spectrum().geometry(), QRect(1, 25, 300, 125));
    EXPECT_EQ(m_pane.Waterfall().geometry(), QRect(1, 150, 300, 125));
    EXPECT_EQ(m_pane.Scale().geometry(), QRect(1, 275, 300, 24));
    EXPECT_TRUE(m_pane.Waterfall().isVisible());

    m_state.ratio = 0;
    m_pane.Update();
    EXPECT_EQ(m_pane.Spectrum().geometry(), QRect(1, 25, 300, 250));
    EXPECT_FALSE(m_pane.Waterfall().isVisible());
}

TEST_F(DecoderPaneTest, AnUnseenPanePaintsNothingAndShowsTheSameWaterfallAgain) {
    // A second cell on the same state gets the same slices while staying visible, and serves as
    // the reference picture.
    CDecoderPane seen{5, m_state};
    seen.resize(300, 300);
    seen.Update();
    seen.Tune();
    seen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&seen));
    m_pane.SetUnseen(true);
    QTest::qWait(100);  // the paints that showing asked for
    testing::CPaintRecorder waterfallPaints(&m_pane.Waterfall());
    testing::CPaintRecorder spectrumPaints(&m_pane.Spectrum());
    // More slices than the pane's history keeps, the band lightened over them.
    for (int i = 0; i < 400; ++i) {
        // The tone moves 11 bins a slice. As 11 and 256 share no factor, it visits every bin
        // before it repeats, so a lost or misplaced row changes the picture.
        const std::vector<float> slice =
            test::ToneFrame(256, (static_cast<std::size_t>(i) * 11U) % 256U);
        m_pane.Feed(slice, true);
        seen.Feed(slice, true);
    }
    // Repaints are delivered by the event loop, so it has to run before a count of 0 means
    // anything.
    QTest::qWait(50);
    EXPECT_EQ(waterfallPaints.paints, 0);
    EXPECT_EQ(spectrumPaints.paints, 0);

    m_pane.SetUnseen(false);
    ASSERT_TRUE(test::WaitFor([&waterfallPaints] { return waterfallPaints.paints > 0; }));
    // The pane's own picture and what is grabbed from the widget are compared separately, since a
    // correct picture could still be painted wrongly.
    EXPECT_EQ(m_pane.Waterfall().Picture(), seen.Waterfall().Picture());
    EXPECT_EQ(test::Grabbed(m_pane.Waterfall()), test::Grabbed(seen.Waterfall()));
}

TEST_F(DecoderPaneTest, ClicksBelowTheHeaderTuneByTheShownBand) {
    // x in the pane's own coordinates: the spectrum starts 1 px in.
    QTest::mouseClick(&m_pane.Spectrum(), Qt::LeftButton, {}, QPoint(149, 100));  // x = 150
    QTest::mouseClick(&m_pane, Qt::LeftButton, {}, QPoint(0, 100));               // the border
    QTest::mouseClick(&m_pane, Qt::LeftButton, {}, QPoint(299, 100));             // the border
    QTest::mouseClick(&m_pane, Qt::LeftButton, {}, QPoint(150, 200));  // over the waterfall
    // With 40 Hz a pixel, x = 0 gives 7044000, x = 150 gives 7044000 + 6000 = 7050000, and x = 299
    // gives 7055960. The border pixels count as part of the band.
    EXPECT_EQ(Tunes(), (std::vector<std::uint32_t>{7050000, 7044000, 7055960, 7050000}));
    EXPECT_EQ(m_tunes.at(0).at(0).toInt(), 4);
}

// The limit is y = 25 in the coordinates of the widget that got the click, not of the cell. Row 24
// of the spectrum is row 49 of the cell and still does not tune, and neither does a click at y =
// 12 on the scale at the bottom.
TEST_F(DecoderPaneTest, EachWidgetJudgesTheHeightByItsOwnY) {
    QTest::mouseClick(&m_pane.Spectrum(), Qt::LeftButton, {}, QPoint(100, 24));  // top rows
    QTest::mouseClick(&m_pane.Scale(), Qt::LeftButton, {}, QPoint(100, 12));
    QTest::mouseClick(&m_pane.Header(), Qt::LeftButton, {}, QPoint(150, 12));
    EXPECT_TRUE(m_tunes.isEmpty());
    QTest::mouseClick(&m_pane.Spectrum(), Qt::LeftButton, {}, QPoint(100, 25));
    EXPECT_EQ(m_tunes.count(), 1);

    // No Update follows: the flag must be read when the click arrives.
    m_state.channel.m_bEnable = false;  // a disabled channel neither tunes nor hovers
    QTest::mouseClick(&m_pane.Spectrum(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(m_tunes.count(), 1);
}

TEST_F(DecoderPaneTest, HoverMarksAnEnabledChannelOnly) {
    // sendEvent delivers the move at once and without the real pointer, so the checks can follow
    // directly.
    const auto moveTo = [this](int x) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 100), QPointF(x, 100), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&m_pane.Spectrum(), &move);
    };
    // The hover line is recognised by its opaque grey, and one such pixel in the column is enough.
    const auto greyAt = [](const QImage& picture, int x) {
        for (int y = 0; y < picture.height(); ++y) {
            if (picture.pixel(x, y) == 0xFF808080U) {
                return true;
            }
        }
        return false;
    };
    // The real pointer may happen to rest over the window; leaving first makes the header picture
    // taken below free of a hover.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&m_pane, &leave);
    // The text between the header's two edge lines (each redraw lays the glass over the edge
    // lines again, so they are left out).
    const auto headerText = [this] {
        const QImage picture = m_pane.Header().Picture();
        return picture.copy(0, 1, picture.width(), picture.height() - 2);
    };
    const QImage plainHeader = headerText();

    moveTo(59);  // x = 60 of the pane: well left of the decode line in the middle
    // By the arithmetic of the clicks, x = 60 is 7044000 + 60 * 40 = 7046400 Hz. The checks ask
    // only for the left half of the band, and that the other panes carry the same value.
    const std::int64_t hover = m_pane.Spectrum().Frequencies().hoverHz;
    EXPECT_GT(hover, 7044000);
    EXPECT_LT(hover, 7050000);
    EXPECT_EQ(m_pane.Header().Frequencies().hoverHz, hover);
    EXPECT_EQ(m_pane.Waterfall().Frequencies().hoverHz, hover);
    const auto x = m_pane.Spectrum().Frequencies().HoverX(m_pane.Spectrum().width());
    // The column is kept for the later checks, which look for the line in the same place after it
    // should have gone.
    ASSERT_TRUE(x.has_value());
    EXPECT_TRUE(greyAt(m_pane.Spectrum().Picture(), *x));
    EXPECT_NE(headerText(), plainHeader) << "the header shows the hover frequency";

    QCoreApplication::sendEvent(&m_pane, &leave);
    EXPECT_EQ(m_pane.Spectrum().Frequencies().hoverHz, 0);
    EXPECT_FALSE(greyAt(m_pane.Spectrum().Picture(), *x));
    EXPECT_EQ(headerText(), plainHeader);

    // The leave above has already cleared the hover, so a value other than 0 here could only come
    // from this move.
    m_state.channel.m_bEnable = false;
    moveTo(59);
    EXPECT_EQ(m_pane.Spectrum().Frequencies().hoverHz, 0);
    EXPECT_EQ(m_pane.Header().Frequencies().hoverHz, 0);
    EXPECT_FALSE(greyAt(m_pane.Spectrum().Picture(), *x));
    EXPECT_EQ(headerText(), plainHeader);
}

TEST_F(DecoderPaneTest, ABandNearZeroHertzStartsBelowIt) {
    // A 5 kHz channel shown 20 kHz wide: the window starts 5 kHz below 0 Hz and the decode
    // marker stands in the middle of the picture.
    m_state.channel.m_nFrequency = 5000;
    m_state.channel.m_nBandwidthHz = 20000;
    m_state.centre = 5000;
    m_state.span = 20000;
    m_pane.Update();
    m_pane.Tune();
    // The low edge is 5000 - 20000 / 2 = -5000, so it must be signed. The marker is 10000 Hz above
    // it, and 10000 / 20000 of 300 pixels is 150.
    const FrequencyWindow expected{-5000, 20000};
    EXPECT_EQ(m_pane.Scale().Frequencies().window, expected);
    for (CDisplayPane* pane :
         std::initializer_list<CDisplayPane*>{&m_pane.Spectrum(), &m_pane.Waterfall()}) {
        EXPECT_EQ(pane->Frequencies().window, expected);
        EXPECT_EQ(pane->Frequencies().DecodeX(300), 150);
    }
}

TEST_F(DecoderPaneTest, GesturesReachTheGrid) {
    QTest::mouseClick(&m_pane.Spectrum(), Qt::RightButton, {}, QPoint(100, 100));
    ASSERT_EQ(m_menus.count(), 1);
    EXPECT_EQ(m_menus.at(0).at(0).toInt(), 4);
    EXPECT_TRUE(m_tunes.isEmpty());

    // The icon positions come from the header itself, so the clicks hit the middle of each icon
    // wherever the layout puts it.
    const auto icons = m_pane.Header().IconRects();
    const IconRect menu = icons[static_cast<int>(HeaderIcon::kMenu)];
    const IconRect speaker = icons[static_cast<int>(HeaderIcon::kAudio)];
    QTest::mouseClick(&m_pane.Header(), Qt::LeftButton, {},
                      QPoint(menu.x + menu.size / 2, menu.y + menu.size / 2));
    EXPECT_EQ(m_menus.count(), 2);
    QTest::mouseClick(&m_pane.Header(), Qt::LeftButton, {},
                      QPoint(speaker.x + speaker.size / 2, speaker.y + speaker.size / 2));
    EXPECT_EQ(m_audio.count(), 1) << "a speaker click acts as a header double-click";
    // A double-click also delivers ordinary presses, yet the whole gesture may add just one
    // request.
    QTest::mouseDClick(&m_pane.Header(), Qt::LeftButton, {}, QPoint(200, 12));
    EXPECT_EQ(m_audio.count(), 2);

    // The count stays at 2, which shows that the flag is looked up at the click, as no Update is
    // called.
    m_state.active = false;  // an inactive pane takes part in nothing
    QTest::mouseClick(&m_pane.Spectrum(), Qt::RightButton, {}, QPoint(100, 100));
    EXPECT_EQ(m_menus.count(), 2);
}

}  // namespace
}  // namespace kestrel
