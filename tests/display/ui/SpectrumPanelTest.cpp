/*
 * Feeds a 400 by 400 CSpectrumPanel and checks what its panes then show, by geometry, pixel
 * colours, paint counts and frequency window. Frames, centre and rate go in through the panel's
 * message window, so a test must wait for their effect before it looks. The frame helpers return
 * once the posted frames are freed; other steps poll a value with WaitFor or wait a fixed time.
 * The pixel positions rest on the layout that the fixture waits for.
 */
#include "display/ui/SpectrumPanel.h"

#include <gtest/gtest.h>

#include <memory>

#include "PaneTestSupport.h"
#include "core/RegisteredMessages.h"
#include "display/Palettes.h"
#include "display/ui/FreqScalePane.h"
#include "display/ui/SpectrumPane.h"
#include "display/ui/WaterfallPane.h"
#include "engine/FftFrameRecord.h"
#include "platform/QtMessageWindow.h"
#include "tests/support/PaintRecorder.h"

namespace kestrel {
namespace {

using test::Grabbed;
using test::Pixel;
using test::ToneFrame;
using test::WaitFor;

WindowMessage FrameMessage(std::vector<float> values) {
    auto record = std::make_unique<FftFrameRecord>();
    // The count is read before the move below, because a moved-from vector's size can't be relied
    // on.
    record->n = static_cast<std::uint32_t>(values.size());
    record->values = std::move(values);
    WindowMessage message;
    message.id = RegMsgZUZ::nMsgFFTData;
    message.payload = std::move(record);
    return message;
}

WindowMessage NumberMessage(unsigned id, std::int64_t value) {
    WindowMessage message;
    message.id = id;
    message.lParam = value;
    return message;
}

class SpectrumPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        panel.resize(400, 400);
        panel.show();
        // The tests' pixel rows need the finished layout. If this wait fails, the test body
        // doesn't run.
        ASSERT_TRUE(WaitFor([this] { return panel.Waterfall().height() == 212; }));
    }

    // Posts frames through the panel's message window, as the router does, and waits until
    // every frame is freed.
    void PostFrames(int count, std::size_t bins, std::size_t peak) {
        PostFramesTo(panel, count, bins, peak);
    }
    // Static with an explicit target, so that a second panel can be fed the same frames. A failed
    // ASSERT leaves this helper only, and the calling test goes on.
    static void PostFramesTo(CSpectrumPanel& target, int count, std::size_t bins,
                             std::size_t peak) {
        CFramesInFlight budget;
        for (int i = 0; i < count; ++i) {
            WindowMessage message = FrameMessage(ToneFrame(bins, peak));
            auto* record = dynamic_cast<FftFrameRecord*>(message.payload.get());
            // The record is charged to the budget before it is posted, through the raw pointer
            // that is only used while this function still owns the message. A frame of 2000 bins
            // counts as 8000 bytes.
            ASSERT_EQ(budget.Admit(bins * sizeof(float), record->inFlight, {}),
                      CFramesInFlight::Admission::kAdmitted);
            ASSERT_TRUE(target.MessageWindow().PostMessage(std::move(message)));
        }
        // The budget is local, so the function must not return while a frame is still charged to
        // it. Zero bytes also tells that the panel is done with the frames.
        ASSERT_TRUE(WaitFor([&budget] { return budget.BytesInFlight() == 0; }));
    }

    CSpectrumPanel panel;
};

// The heights add up to the panel's: 24 rows above the spectrum, then 140, 212 and 24 make 400.
TEST_F(SpectrumPanelTest, LaysOutItsPanesForItsHeight) {
    EXPECT_EQ(panel.Spectrum().geometry(), QRect(0, 24, 400, 140));
    EXPECT_EQ(panel.Waterfall().geometry(), QRect(0, 164, 400, 212));
    EXPECT_EQ(panel.Scale().geometry(), QRect(0, 376, 400, 24));
}

TEST_F(SpectrumPanelTest, EveryPostedFrameIsShownAndFreed) {
    // 2000 bins over 400 pixels: bin 1000 falls in column 200.
    PostFrames(5, 2000, 1000);
    const QImage waterfall = panel.Waterfall().Picture();
    const QRgb strongest = Palette(kDefaultPalette)[255];
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(Pixel(waterfall, 200, row), strongest) << "row " << row;
    }
    // Five frames fill rows 0 to 4, so row 5 must not show the peak. Column 100 stands for bins
    // 500 to 504, away from the peak at bin 1000.
    EXPECT_NE(Pixel(waterfall, 200, 5), strongest);
    EXPECT_NE(Pixel(waterfall, 100, 0), strongest);
    // A palette change repaints the stored lines in its colours.
    panel.SetPalette(2);
    const QImage repainted = panel.Waterfall().Picture();
    EXPECT_EQ(Pixel(repainted, 200, 4), Palette(2)[255]);
    EXPECT_NE(Pixel(repainted, 200, 5), Palette(2)[255]);
}

TEST_F(SpectrumPanelTest, UnseenPanelPaintsNothingAndShowsTheSameWaterfallAgain) {
    CSpectrumPanel seen;
    seen.resize(400, 400);
    seen.show();
    ASSERT_TRUE(WaitFor([&seen] { return seen.Waterfall().height() == 212; }));
    panel.SetUnseen(true);
    QTest::qWait(100);  // the paints that showing asked for
    // The recorders start after the wait, so paints left over from showing the panel aren't
    // counted.
    testing::CPaintRecorder waterfallPaints(&panel.Waterfall());
    testing::CPaintRecorder spectrumPaints(&panel.Spectrum());
    // Lines of all their bins and lines kept reduced (more bins than a stored line holds), more
    // of them than the history keeps: the picture shows rows the history no longer has.
    for (const std::size_t bins : {std::size_t{2000}, std::size_t{10000}}) {
        for (int i = 0; i < 250; ++i) {
            // The peak moves 37 bins with each line, so a lost or misplaced row changes the
            // picture. With 2000 bins it wraps, as 55 * 37 = 2035 gives bin 35; with 10000 bins
            // the last peak is 9213.
            const std::size_t peak = (static_cast<std::size_t>(i) * 37U) % bins;
            PostFramesTo(panel, 1, bins, peak);
            PostFramesTo(seen, 1, bins, peak);
        }
    }
    // Gives a wrongly requested paint time to happen; without the wait the zero counts would prove
    // little.
    QTest::qWait(50);
    EXPECT_EQ(waterfallPaints.paints, 0);
    EXPECT_EQ(spectrumPaints.paints, 0);

    panel.SetUnseen(false);
    // No frame is posted between SetUnseen(false) and this wait, so becoming seen must itself
    // bring the repaint.
    ASSERT_TRUE(WaitFor([&waterfallPaints] { return waterfallPaints.paints > 0; }));
    EXPECT_EQ(panel.Waterfall().Picture(), seen.Waterfall().Picture());
    EXPECT_EQ(Grabbed(panel.Waterfall()), Grabbed(seen.Waterfall()));
    // The spectrum starts afresh with the next frame, drawn at once.
    PostFramesTo(panel, 1, 2000, 1000);
    ASSERT_TRUE(WaitFor([&spectrumPaints] { return spectrumPaints.paints > 0; }));
    EXPECT_EQ(panel.Spectrum().Model().Bins(), 2000U);
}

TEST_F(SpectrumPanelTest, TheSameCentreAndRateAgainClearNothing) {
    // Returns before the panel need have handled the message. The frames posted afterwards, and
    // the wait for them, stand in for a wait on the numbers.
    const auto post = [this](unsigned id, std::int64_t value) {
        ASSERT_TRUE(panel.MessageWindow().PostMessage(NumberMessage(id, value)));
    };
    post(RegMsgZUZ::nMsgCurrFrequency, 14100000);
    post(RegMsgZUZ::nMsgCurrSampleRate, 192000);
    PostFrames(3, 2000, 1000);
    post(RegMsgZUZ::nMsgCurrFrequency, 14100000);
    post(RegMsgZUZ::nMsgCurrSampleRate, 192000);
    PostFrames(1, 2000, 1000);
    const QRgb strongest = Palette(kDefaultPalette)[255];
    // Row 3 is the oldest of the four lines. Had the repeated centre or rate cleared the
    // waterfall, only the last frame would be left, in row 0.
    EXPECT_EQ(Pixel(panel.Waterfall().Picture(), 200, 3), strongest);
    // A new rate gives the scale a new window and clears the waterfall.
    post(RegMsgZUZ::nMsgCurrSampleRate, 96000);
    ASSERT_TRUE(WaitFor([this] { return panel.SampleRate() == 96000; }));
    EXPECT_NE(Pixel(panel.Waterfall().Picture(), 200, 0), strongest);
    // The window starts half the rate below the centre: 14100000 - 48000 = 14052000.
    EXPECT_EQ(panel.Scale().Frequencies().window, (FrequencyWindow{14052000, 96000}));
}

TEST_F(SpectrumPanelTest, KeysAndRightClicksDoNothing) {
    PostFrames(2, 2000, 1000);
    const QImage before = panel.grab().toImage();
    QTest::keyClick(&panel, Qt::Key_Escape);
    QTest::keyClick(&panel, Qt::Key_Return);
    QTest::mouseClick(&panel, Qt::RightButton, {}, QPoint(200, 250));
    // Leaves time for a delayed reaction to the input before the panel is compared with its
    // earlier image.
    QTest::qWait(50);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.grab().toImage(), before);
}

TEST_F(SpectrumPanelTest, SpectrumDecodeMarkerStandsAtTheLeftEdge) {
    PostFrames(1, 2000, 1000);
    const QImage spectrum = Grabbed(panel.Spectrum());
    // The frame's peak is at column 200, far from column 0. The expected colour is opaque with
    // only blue set, and row 70 is half way down the pane's 140.
    EXPECT_EQ(Pixel(spectrum, 0, 70), 0xFF00008BU);
}

TEST_F(SpectrumPanelTest, ScaleGetsItsWindowOnlyFromARateAfterAUsableCentre) {
    struct Case {
        std::uint32_t centre;
        std::uint32_t rate;
        bool rangeSet;
    };
    // Half the rate is 96000, so a centre of 50000 would put the window's lower edge at -46000,
    // while 14100000 puts it at 14004000.
    const Case cases[] = {{0, 192000, false}, {50000, 192000, false}, {14100000, 192000, true}};
    for (const Case& c : cases) {
        // A new panel for each case, so that no centre, rate or window carries over from the one
        // before.
        CSpectrumPanel fresh;
        fresh.resize(400, 400);
        ASSERT_TRUE(fresh.MessageWindow().PostMessage(
            NumberMessage(RegMsgZUZ::nMsgCurrFrequency, c.centre)));
        ASSERT_TRUE(fresh.MessageWindow().PostMessage(
            NumberMessage(RegMsgZUZ::nMsgCurrSampleRate, c.rate)));
        // The rate is posted last, so once it shows, the centre before it has been taken in too.
        // This matters for the cases that expect no window, which would otherwise pass too early.
        ASSERT_TRUE(WaitFor([&fresh] { return fresh.SampleRate() != 0; }));
        EXPECT_EQ(fresh.Scale().RangeSet(), c.rangeSet) << c.centre;
        if (c.rangeSet) {
            EXPECT_EQ(fresh.Scale().Frequencies().window, (FrequencyWindow{14004000, 192000}));
        }
    }
}

}  // namespace
}  // namespace kestrel
