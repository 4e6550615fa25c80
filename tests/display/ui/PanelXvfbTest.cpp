// The spectrum panel in a real window on a real X server: 60 frames of a tone through its
// message window, and the tone's column on the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <memory>

#include "PaneTestSupport.h"
#include "core/RegisteredMessages.h"
#include "display/Palettes.h"
#include "display/ui/SpectrumPanel.h"
#include "display/ui/WaterfallPane.h"
#include "engine/FftFrameRecord.h"

namespace kestrel {
namespace {

// Posts 60 tone frames to a live panel, waits until none is in flight, then reads the waterfall
// back from the screen's pixels. main sets this flag and creates the application only when a
// display is named; otherwise the test skips before it builds a widget.
bool g_haveDisplay = false;

TEST(PanelXvfbTest, TheTonesColumnShowsInTheWaterfallOnScreen) {
    if (!g_haveDisplay) {
        GTEST_SKIP() << "no test X server (KESTREL_TEST_DISPLAY)";
    }
    CSpectrumPanel panel;
    panel.resize(500, 400);
    panel.move(0, 0);
    panel.show();
    // The row checks and the 212-row grab below rely on this height, so it must be reached before
    // frames are posted.
    ASSERT_TRUE(test::WaitFor([&panel] { return panel.Waterfall().height() == 212; }));
    CFramesInFlight budget;
    for (int i = 0; i < 60; ++i) {
        auto record = std::make_unique<FftFrameRecord>();
        record->values = test::ToneFrame(2000, 500);  // column 125 of 500
        record->n = 2000;
        // Charges 2000 * 4 = 8000 bytes per frame, and must precede the move below, which leaves
        // record null.
        ASSERT_EQ(budget.Admit(record->values.size() * sizeof(float), record->inFlight, {}),
                  CFramesInFlight::Admission::kAdmitted);
        WindowMessage message;
        message.id = RegMsgZUZ::nMsgFFTData;
        message.payload = std::move(record);
        ASSERT_TRUE(panel.MessageWindow().PostMessage(std::move(message)));
    }
    ASSERT_TRUE(test::WaitFor([&budget] { return budget.BytesInFlight() == 0; }));
    const QRgb strongest = Palette(kDefaultPalette)[255];
    const QPoint origin = panel.Waterfall().mapToGlobal(QPoint(0, 0));
    QImage screen;
    // The window manager-less server shows the window once it is mapped and painted.
    ASSERT_TRUE(test::WaitFor([&] {
        // Window 0 is the whole desktop, hence the global origin.
        screen = QGuiApplication::primaryScreen()
                     ->grabWindow(0, origin.x(), origin.y(), 500, 212)
                     .toImage()
                     .convertToFormat(QImage::Format_ARGB32);
        return test::Pixel(screen, 125, 30) == strongest;
    }));
    for (int row = 0; row < 60; ++row) {
        EXPECT_EQ(test::Pixel(screen, 125, row), strongest) << row;
    }
    // Sixty lines fill rows 0 to 59, so row 60 is the first below them; column 300 covers bins
    // 1200 to 1203, far from the peak.
    EXPECT_NE(test::Pixel(screen, 125, 60), strongest);
    EXPECT_NE(test::Pixel(screen, 300, 10), strongest);
}

}  // namespace
}  // namespace kestrel

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const char* display = std::getenv("KESTREL_TEST_DISPLAY");
    if (display == nullptr || *display == '\0') {
        return RUN_ALL_TESTS();  // every test skips itself
    }
    // Both variables must be set before QApplication is constructed, because it loads the platform
    // plugin and connects then.
    setenv("DISPLAY", display, 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    kestrel::g_haveDisplay = true;
    const QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
