// The range slider as a widget: its picture, its clamping order, and drags with the mouse.
#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <utility>
#include <vector>

#include "controls/ui/RangeSlider.h"

namespace kestrel {
namespace {

// A pause no test run can reach: with it, a drag reports only when it ends.
constexpr int kNeverMs = 24 * 60 * 60 * 1000;

// The spy is itself a receiver of rangeChanged, so the fixture's slider clamps its range; a test
// of the unclamped case needs a slider of its own.
class RangeSliderTest : public ::testing::Test {
  protected:
    RangeSliderTest() : m_spy(&m_slider, &CRangeSlider::rangeChanged) {
        m_slider.resize(250, 18);
        m_slider.SetBarColour(QColor(0xc0, 0xc0, 0xc0));
        // Two thumbs of 15 pixels leave 250 - 2 * 15 = 220 pixels for the 4000 units, and the
        // positions expected in the tests below follow from that scale.
        m_slider.SetRange(200, 2800, 0, 4000);
        m_slider.show();
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and so
        // cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_slider));
    }

    std::vector<int> Reports() const {
        std::vector<int> parts;
        // Each recorded signal is a list of its arguments; the first is the part that moved: 0 for
        // the left thumb, 1 for the right, 2 for the bar.
        for (const QList<QVariant>& args : m_spy) {
            parts.push_back(args.at(0).toInt());
        }
        return parts;
    }

    CRangeSlider m_slider;
    // Declared after m_slider because it connects to the slider while being constructed, and it is
    // destroyed first.
    QSignalSpy m_spy;
};

TEST_F(RangeSliderTest, PaintsThumbsAndBarWhereTheModelPutsThem) {
    // 200 * 220 / 4000 = 11.
    EXPECT_EQ(m_slider.Model().LeftThumb().left, 11);
    // 2800 * 220 / 4000 = 154, plus the 15 pixels of the left thumb, which lies before it.
    EXPECT_EQ(m_slider.Model().RightThumb().left, 169);
    const QImage image = m_slider.grab().toImage();
    // x = 100 lies between the end of the left thumb at 26 and the start of the right one at 169;
    // 5 and 200 lie outside both thumbs.
    EXPECT_EQ(image.pixelColor(100, 9), QColor(0xc0, 0xc0, 0xc0)) << "the bar";
    EXPECT_EQ(image.pixelColor(5, 9), QColor(128, 128, 128)) << "the track";
    EXPECT_EQ(image.pixelColor(200, 9), QColor(128, 128, 128)) << "the track";
    EXPECT_EQ(image.pixelColor(11 + 8, 9), QColor(Qt::black)) << "the left arrow";
    EXPECT_EQ(image.pixelColor(169 + 6, 9), QColor(Qt::black)) << "the right arrow";

    // Disabled: a light grey track and grey arrows.
    m_slider.setEnabled(false);
    // The disabled track has the same grey as the bar (192 is 0xc0), so a pixel of the bar would
    // prove nothing here.
    const QImage disabled = m_slider.grab().toImage();
    EXPECT_EQ(disabled.pixelColor(5, 9), QColor(192, 192, 192)) << "the track";
    EXPECT_EQ(disabled.pixelColor(11 + 8, 9), QColor(128, 128, 128)) << "the left arrow";
    EXPECT_EQ(disabled.pixelColor(169 + 6, 9), QColor(128, 128, 128)) << "the right arrow";
}

TEST_F(RangeSliderTest, ClampsReportLeftThenRight) {
    m_slider.SetRange(-100, 4500, 0, 4000);
    // Exactly two reports also shows that the fixture's own SetRange, which needed no clamping,
    // sent none.
    EXPECT_EQ(Reports(), (std::vector<int>{0, 1}));
    int left = 0;
    int right = 0;
    m_slider.GetRange(left, right);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 4000);

    CRangeSlider unconnected;
    unconnected.SetRange(-100, 4500, 0, 4000);
    unconnected.GetRange(left, right);
    EXPECT_EQ(left, -100) << "without a receiver nothing is clamped";
}

TEST_F(RangeSliderTest, QuickMovesReportOnceAtRelease) {
    m_slider.SetDelay(kNeverMs);
    // 176 is the middle of the right thumb, 169 + 15 / 2, so the thumb follows the pointer without
    // an offset.
    QTest::mousePress(&m_slider, Qt::LeftButton, {}, QPoint(176, 9));
    for (const int x : {170, 160, 150, 140}) {
        QTest::mouseMove(&m_slider, QPoint(x, 9));
    }
    EXPECT_TRUE(m_spy.isEmpty());
    QTest::mouseRelease(&m_slider, Qt::LeftButton, {}, QPoint(140, 9));
    EXPECT_EQ(Reports(), (std::vector<int>{1}));
    int left = 0;
    int right = 0;
    m_slider.GetRange(left, right);
    // The pointer holds the thumb's middle: 3 * 15 / 2 is 22 in integers (the left thumb plus half
    // the right), and 118 * 4000 / 220 gives 2145. Multiplying before dividing keeps the
    // precision.
    EXPECT_EQ(right, (140 - 3 * 15 / 2) * 4000 / 220);
}

TEST_F(RangeSliderTest, APauseReportsAndTheReleaseReportsAgain) {
    m_slider.SetDelay(0);
    QTest::mousePress(&m_slider, Qt::LeftButton, {}, QPoint(100, 9));  // the bar
    QTest::mouseMove(&m_slider, QPoint(90, 9));
    // The report comes from the event loop, which this macro keeps running while it waits.
    QTRY_COMPARE_WITH_TIMEOUT(m_spy.count(), 1, 30000);
    // With the long pause back, the second report can come only from the release.
    m_slider.SetDelay(kNeverMs);
    QTest::mouseMove(&m_slider, QPoint(80, 9));
    QTest::mouseRelease(&m_slider, Qt::LeftButton, {}, QPoint(80, 9));
    EXPECT_EQ(Reports(), (std::vector<int>{2, 2}));
    int left = 0;
    int right = 0;
    m_slider.GetRange(left, right);
    EXPECT_EQ(right - left, 2600) << "the bar keeps its width";
    // Only the direction is checked: 20 pixels are about 363 units, more than the 200 there are to
    // the left of the bar.
    EXPECT_LT(left, 200);
}

TEST_F(RangeSliderTest, LosingTheMouseMidDragEndsItLikeARelease) {
    m_slider.SetDelay(kNeverMs);
    // 18 is the middle of the left thumb, 11 + 15 / 2.
    QTest::mousePress(&m_slider, Qt::LeftButton, {}, QPoint(18, 9));
    QTest::mouseMove(&m_slider, QPoint(40, 9));
    m_slider.hide();  // the menu holding it closed
    EXPECT_EQ(Reports(), (std::vector<int>{0}));
    EXPECT_FALSE(m_slider.Model().IsTracking());
    m_slider.show();
    QTest::mouseRelease(&m_slider, Qt::LeftButton, {}, QPoint(40, 9));
    EXPECT_EQ(m_spy.count(), 1) << "the late release reports nothing more";
}

TEST_F(RangeSliderTest, DisabledSliderIgnoresTheMouse) {
    m_slider.setEnabled(false);
    QTest::mousePress(&m_slider, Qt::LeftButton, {}, QPoint(18, 9));
    QTest::mouseMove(&m_slider, QPoint(60, 9));
    QTest::mouseRelease(&m_slider, Qt::LeftButton, {}, QPoint(60, 9));
    EXPECT_TRUE(m_spy.isEmpty());
    EXPECT_EQ(m_slider.Model().Left(), 200);
}

// Qt tells a sender about a receiver that goes away while it holds one of its pooled object locks:
// a slider that asked Qt about its receivers right then waited on that lock for ever, whenever the
// receiver's lock was the slider's own. A thousand receivers at distinct addresses reach every
// lock of the pool.
TEST(RangeSliderReceivers, ReceiversThatComeAndGoNeverStallTheSliderAndDecideItsClamping) {
    CRangeSlider slider;
    std::vector<std::unique_ptr<QObject>> receivers(1000);
    for (auto& receiver : receivers) {
        receiver = std::make_unique<QObject>();
        QObject::connect(&slider, &CRangeSlider::rangeChanged, receiver.get(), [](int) {});
    }
    // Destroying a receiver disconnects it, so the slider must notice that it has no listener
    // left.
    receivers.clear();

    slider.SetRange(-100, 4500, 0, 4000);
    int left = 0;
    int right = 0;
    slider.GetRange(left, right);
    EXPECT_EQ(std::pair(left, right), std::pair(-100, 4500)) << "nobody listens: nothing clamped";

    std::vector<int> parts;
    // The same slider must clamp again once somebody listens, so the answer may not be remembered
    // from the call before.
    QObject listener;
    QObject::connect(&slider, &CRangeSlider::rangeChanged, &listener,
                     [&parts](int part) { parts.push_back(part); });
    slider.SetRange(-100, 4500, 0, 4000);
    slider.GetRange(left, right);
    EXPECT_EQ(std::pair(left, right), std::pair(0, 4000));
    EXPECT_EQ(parts, (std::vector<int>{0, 1}));
}

}  // namespace
}  // namespace kestrel
