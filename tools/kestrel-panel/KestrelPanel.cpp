// kestrel-panel: the main spectrum panel on its own. Reads spectrum frames as
// "kestrel-dsp spectrum" writes them (N little-endian floats in display units each) from stdin,
// posts them to a panel through its message window, as the program's frame does, and saves the
// panel's picture as a PNG file.
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "core/RegisteredMessages.h"
#include "display/Palettes.h"
#include "display/ui/SpectrumPanel.h"
#include "engine/FftFrameRecord.h"
#include "engine/Spectrum.h"

namespace {

using namespace kestrel;

// Feeds spectrum frames from stdin to a panel and saves what the panel then shows. The arguments
// are checked before any Qt object exists; after that the main thread runs the event loop while a
// second thread reads, paces and posts the frames. When its count of bytes in flight is back at
// zero, that thread queues the quit that ends the loop. The main thread joins it before looking at
// the partial flag and grabbing the picture, so the picture comes after the last whole frame.
constexpr int kUsageError = 2;
constexpr const char* kUsage =
    "usage: kestrel-panel --fft N --centre HZ --rate HZ [--palette 0-4] [--size WxH] [--fps F] "
    "--png FILE < frames";

struct UsageError {
    std::string text;
};

// The defaults count for the palette, the size and the frame rate alone; ParseArguments insists on
// the other four and overwrites them.
struct Settings {
    int fft = 0;
    std::uint32_t centre = 0;
    std::uint32_t rate = 0;
    int palette = kDefaultPalette;
    int width = 1000;
    int height = 400;
    int fps = 30;  // 0: as fast as the panel takes them
    std::string png;
};

// T is deduced from both bounds, so they must have one type; the 32-bit callers name it because 0
// and UINT32_MAX differ. Text that is empty, or that carries a minus sign for an unsigned T, fails
// in from_chars.
template <typename T>
T Number(std::string_view text, std::string_view name, T low, T high) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use and still reports success, so the end
    // is compared too: "1024k" yields 1024 but is refused because of the k.
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        throw UsageError{std::string(name) + " must be a number from " + std::to_string(low) +
                         " to " + std::to_string(high) + ", not '" + std::string(text) + "'"};
    }
    return value;
}

Settings ParseArguments(int argc, char** argv) {
    std::map<std::string, std::string, std::less<>> given;
    // Arguments come in pairs, hence the step of two. The name is checked before the value, so an
    // unknown last argument is reported as unknown and not as lacking a value.
    for (int i = 1; i < argc; i += 2) {
        const std::string_view name = argv[i];
        static constexpr std::string_view kNames[] = {"--fft",  "--centre", "--rate", "--palette",
                                                      "--size", "--fps",    "--png"};
        if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames)) {
            throw UsageError{"unknown argument '" + std::string(name) + "'"};
        }
        if (i + 1 >= argc) {
            throw UsageError{"missing value after " + std::string(name)};
        }
        // emplace leaves an existing entry alone and returns false in second, which is how a
        // repeated name shows up.
        if (!given.emplace(name, argv[i + 1]).second) {
            throw UsageError{std::string(name) + " given twice"};
        }
    }
    // This check has to come before the lookups with [] below, which would insert an empty string
    // for a missing name.
    for (const char* required : {"--fft", "--centre", "--rate", "--png"}) {
        if (given.find(required) == given.end()) {
            throw UsageError{std::string("missing ") + required};
        }
    }
    Settings settings;
    settings.fft = Number(given["--fft"], "--fft", 1, CSpectrum::kMaxSize);
    settings.centre = Number<std::uint32_t>(given["--centre"], "--centre", 0, UINT32_MAX);
    settings.rate = Number<std::uint32_t>(given["--rate"], "--rate", 0, UINT32_MAX);
    settings.png = given["--png"];
    if (const auto it = given.find("--palette"); it != given.end()) {
        settings.palette = Number(it->second, "--palette", 0, kPaletteCount - 1);
    }
    if (const auto it = given.find("--fps"); it != given.end()) {
        settings.fps = Number(it->second, "--fps", 0, 1000);
    }
    if (const auto it = given.find("--size"); it != given.end()) {
        const std::string_view size = it->second;
        // The split is at the first x: "800x600" gives "800" and "600", while "800x600x2" leaves
        // "600x2" as the height, which Number refuses.
        const std::size_t x = size.find('x');
        if (x == std::string_view::npos) {
            throw UsageError{"--size must be WxH, not '" + it->second + "'"};
        }
        settings.width = Number(size.substr(0, x), "--size width", 1, 16384);
        settings.height = Number(size.substr(x + 1), "--size height", 1, 16384);
    }
    return settings;
}

// Reads whole frames from stdin; false at the end of the input (a partial frame is reported).
bool ReadFrame(std::vector<float>& values, bool& partial) {
    auto* bytes = reinterpret_cast<char*>(values.data());  // NOLINT: raw little-endian floats
    const std::size_t want = values.size() * sizeof(float);
    std::size_t got = 0;
    // A pipe may hand over fewer bytes than asked for, so reading goes on at got until the frame
    // is full. The caller sets the frame length through the size of the vector: 1024 floats make
    // 4096 bytes.
    while (got < want) {
        const ssize_t n = read(STDIN_FILENO, bytes + got, want - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // End of input and a read error both end the reading. With got still 0 the input stopped
        // exactly between two frames, and nothing is reported as partial.
        if (n <= 0) {
            partial = got != 0;
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

WindowMessage NumberMessage(unsigned id, std::uint32_t value) {
    WindowMessage message;
    message.id = id;
    message.lParam = value;
    return message;
}

// Posts the frames as Data Main would, without ever holding more than its bound in flight.
void PostFrames(const Settings& settings, IMessageWindow& panel, std::atomic<bool>& partial) {
    // The centre and the rate go out once, ahead of the first frame.
    panel.PostMessage(NumberMessage(RegMsgZUZ::nMsgCurrFrequency, settings.centre));
    panel.PostMessage(NumberMessage(RegMsgZUZ::nMsgCurrSampleRate, settings.rate));
    CFramesInFlight budget;
    // 30 frames a second give 1000000 / 30 = 33333 microseconds. The test for 0 also keeps the
    // division from dividing by zero.
    const auto step = settings.fps > 0 ? std::chrono::microseconds(1000000 / settings.fps)
                                       : std::chrono::microseconds(0);
    auto next = std::chrono::steady_clock::now();
    std::vector<float> values(static_cast<std::size_t>(settings.fft));
    bool cut = false;
    while (ReadFrame(values, cut)) {
        auto record = std::make_unique<FftFrameRecord>();
        record->n = static_cast<std::uint32_t>(values.size());
        // A copy, because ReadFrame fills the same buffer again for the next frame.
        record->values = values;
        // A refused frame isn't dropped: the loop offers the same record again about every
        // millisecond, and stdin isn't read meanwhile.
        while (budget.Admit(values.size() * sizeof(float), record->inFlight,
                            std::chrono::steady_clock::now()) !=
               CFramesInFlight::Admission::kAdmitted) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_until(next);
        // The deadline moves on from the previous deadline and not from the present time, so
        // frames after a delay go out without a pause until they have caught up. At 0 fps it stays
        // at the start and the sleep returns at once.
        next += step;
        WindowMessage message;
        message.id = RegMsgZUZ::nMsgFFTData;
        message.payload = std::move(record);
        panel.PostMessage(std::move(message));
    }
    partial = cut;
    while (budget.BytesInFlight() != 0) {  // every frame shown before the picture is taken
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    try {
        settings = ParseArguments(argc, argv);
    } catch (const UsageError& error) {
        (void)std::fprintf(stderr, "kestrel-panel: %s (%s)\n", error.text.c_str(), kUsage);
        return kUsageError;
    }
    // A picture needs no screen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The platform has to be in the environment by now, since QApplication picks its plugin while
    // it is built. The final 0 of setenv leaves a platform chosen by the user in force.
    QApplication app(argc, argv);
    CSpectrumPanel panel;
    panel.resize(settings.width, settings.height);
    panel.SetPalette(settings.palette);
    panel.show();

    std::atomic<bool> partial{false};
    std::thread poster([&] {
        PostFrames(settings, panel.MessageWindow(), partial);
        // The queued call makes quit run in the application's own thread. If the frames are
        // finished before exec has started, the request waits in the queue, where a direct quit
        // would have no effect.
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    QApplication::exec();
    poster.join();

    // A cut last frame brings a message but no failure: the picture is still saved and the status
    // can still be 0.
    if (partial) {
        (void)std::fprintf(stderr,
                           "kestrel-panel: the input ends inside a frame; it is left out\n");
    }
    if (!panel.grab().toImage().save(QString::fromStdString(settings.png), "PNG")) {
        (void)std::fprintf(stderr, "kestrel-panel: cannot write %s\n", settings.png.c_str());
        return 1;
    }
    return 0;
}
