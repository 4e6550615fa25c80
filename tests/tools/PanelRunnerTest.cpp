// kestrel-panel, run as a user runs it: frames in, the panel's picture out.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "display/Palettes.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ToolRunner.h"

namespace kestrel {
namespace {

using testing::ToolRun;

// Frames of 1000 bins with a tone in bin 250, a little texture elsewhere.
void WriteToneFrames(const std::filesystem::path& path, int frames, std::size_t extraBytes = 0) {
    std::ofstream out(path, std::ios::binary);
    std::vector<float> values(1000);
    for (int f = 0; f < frames; ++f) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            // The texture stays within 40..50 and moves on by one step a frame: bin 1 holds 49, 50
            // and 40 in the first three frames. That is far below the tone's 230.
            values[i] = 40.0F + static_cast<float>((i * 31 + static_cast<std::size_t>(f)) % 11);
        }
        values[250] = 230.0F;
        out.write(reinterpret_cast<const char*>(values.data()),  // NOLINT: raw floats
                  static_cast<std::streamsize>(values.size() * sizeof(float)));
    }
    // The literal holds seven explicit zeros, so the cap keeps the write inside it. Five extra
    // bytes are one float and a quarter, which leaves the last frame incomplete.
    out.write("\0\0\0\0\0\0\0", static_cast<std::streamsize>(std::min<std::size_t>(extraBytes, 7)));
}

TEST(PanelRunnerTest, BadArgumentsGiveOneLineAndStatusTwo) {
    const testing::CTempDir dir;
    const std::filesystem::path in = dir / "stdin";
    WriteToneFrames(in, 1);
    const std::string png = (dir / "out.png").string();
    // The rows cover missing options, values out of range or malformed, an option without its
    // value, an unknown option and one given twice.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--fft", "1000", "--centre", "14100000", "--rate", "192000"},
        {"--fft", "0", "--centre", "14100000", "--rate", "192000", "--png", png},
        {"--fft", "1000", "--centre", "-5", "--rate", "192000", "--png", png},
        {"--fft", "1000", "--centre", "1", "--rate", "2", "--png", png, "--palette", "5"},
        {"--fft", "1000", "--centre", "1", "--rate", "2", "--png", png, "--size", "100"},
        {"--fft", "1000", "--centre", "1", "--rate", "2", "--png", png, "--fps"},
        {"--fft", "1000", "--centre", "1", "--rate", "2", "--png", png, "--colour", "1"},
        {"--fft", "1000", "--fft", "1000", "--centre", "1", "--rate", "2", "--png", png},
    };
    for (const auto& args : cases) {
        const ToolRun run = testing::RunTool(KESTREL_PANEL_TOOL, args, in, dir);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // Searching backwards from position 0 can only match at the very start, so this tests for
        // the prefix.
        EXPECT_EQ(run.err.rfind("kestrel-panel: ", 0), 0U) << run.err;
    }
    // Most rows name this path, so a refused run that still saved a picture would show here.
    EXPECT_FALSE(std::filesystem::exists(png));
}

TEST(PanelRunnerTest, SavesThePanelWithTheTonesColumnInTheWaterfall) {
    const testing::CTempDir dir;
    const std::filesystem::path in = dir / "stdin";
    WriteToneFrames(in, 20, 5);  // and a cut-off frame at the end
    const std::string png = (dir / "panel.png").string();
    const ToolRun run =
        testing::RunTool(KESTREL_PANEL_TOOL,
                         {"--fft", "1000", "--centre", "14100000", "--rate", "192000", "--palette",
                          "0", "--size", "400x400", "--fps", "0", "--png", png},
                         in, dir);
    // The picture is only worth loading after a successful run; the cut-off frame must bring a
    // message without turning the run into a failure.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("ends inside a frame"), std::string::npos);
    const QImage picture(QString::fromStdString(png));
    // An image that failed to load has size 0x0 and stops the test here, before pixels are read
    // out of bounds.
    ASSERT_EQ(picture.size(), QSize(400, 400));
    // The waterfall begins at y = 164; 1000 bins on 400 pixels put bin 250 in column 100.
    const QRgb strongest = Palette(0)[255];
    // Each of the 20 whole frames gives one row, so the tone fills rows 164 to 183 of its column.
    for (int row = 0; row < 20; ++row) {
        EXPECT_EQ(picture.pixel(100, 164 + row), strongest) << row;
    }
    // Row 184 is the first without a frame: the five stray bytes must not have drawn one. Column
    // 300 falls on bin 750, which holds only texture.
    EXPECT_NE(picture.pixel(100, 164 + 20), strongest);
    EXPECT_NE(picture.pixel(300, 164), strongest);
}

}  // namespace
}  // namespace kestrel
