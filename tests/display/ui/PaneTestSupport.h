#pragma once
// Small helpers of the display's widget tests: frames of a tone, waiting for a condition while
// events run, and reading colours out of a grabbed picture.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace kestrel::test {

// A flat noise floor with one strong bin.
inline std::vector<float> ToneFrame(std::size_t bins, std::size_t peak, float floor = 40.0F,
                                    float level = 220.0F) {
    std::vector<float> values(bins, floor);
    for (std::size_t i = 0; i < bins; ++i) {
        values[i] += static_cast<float>((i * 7919U) % 13U);  // a little texture
    }
    values[peak] = level;
    return values;
}

// Runs events until the condition holds; generous, for a shared machine.
template <typename Condition>
bool WaitFor(Condition condition, int timeoutMs = 20000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(5);
    }
    return true;
}

inline QRgb Pixel(const QImage& image, int x, int y) {
    return image.pixel(x, y) | 0xFF000000U;
}

// The widget as the screen would show it.
inline QImage Grabbed(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace kestrel::test
