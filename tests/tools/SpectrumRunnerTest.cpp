// kestrel-dsp spectrum, run as a user runs it: its frames are Data Main's frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "engine/SampleConvert.h"
#include "engine/Spectrum.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ToolRunner.h"

namespace kestrel {
namespace {

using testing::ToolRun;

// Runs kestrel-dsp spectrum on the given input bytes.
ToolRun RunSpectrum(std::vector<std::string> args, const std::string& input,
                    const testing::CTempDir& dir) {
    const std::filesystem::path in = dir / "stdin";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // RunTool opens the same path as the tool's stdin.
    std::ofstream(in, std::ios::binary)
        .write(input.data(), static_cast<std::streamsize>(input.size()));
    args.insert(args.begin(), "spectrum");
    return testing::RunTool(KESTREL_DSP_TOOL, std::move(args), in, dir);
}

// A tone and some deterministic noise as 16-bit values, and the same values as 24-bit.
std::vector<std::int16_t> Values(std::size_t pairs) {
    std::vector<std::int16_t> values(2 * pairs);
    // A fixed starting state makes every call return the same values, so the two tool runs and the
    // direct computation can be compared.
    std::uint32_t state = 99;
    for (std::size_t i = 0; i < pairs; ++i) {
        state = state * 1664525U + 1013904223U;
        // The top byte gives noise from -128 to 127, so no sum goes beyond 9128 either way and the
        // cast to 16 bits loses nothing.
        const double noise = static_cast<double>(state >> 24) - 128.0;
        const double phase = 2 * std::numbers::pi * 0.1 * static_cast<double>(i);
        values[2 * i] = static_cast<std::int16_t>(std::lround(9000 * std::cos(phase) + noise));
        values[2 * i + 1] = static_cast<std::int16_t>(std::lround(9000 * std::sin(phase) - noise));
    }
    return values;
}

std::string Bytes16(const std::vector<std::int16_t>& values) {
    return {reinterpret_cast<const char*>(values.data()), values.size() * 2};
}

// Multiplying by 256 puts the 16-bit value in the upper two of three bytes, lowest byte first: 1
// becomes 00 01 00 and -1 becomes 00 FF FF.
std::string Bytes24(const std::vector<std::int16_t>& values) {
    std::string bytes;
    for (const std::int16_t value : values) {
        const auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(value) * 256);
        bytes += static_cast<char>(bits & 0xFF);
        bytes += static_cast<char>((bits >> 8) & 0xFF);
        bytes += static_cast<char>((bits >> 16) & 0xFF);
    }
    return bytes;
}

TEST(SpectrumRunnerTest, WritesTheFramesDataMainMakes) {
    const testing::CTempDir dir;
    const std::size_t pairs = 70000;  // more than one read of the runner
    const std::vector<std::int16_t> values = Values(pairs);

    CSpectrum spectrum;
    ASSERT_TRUE(spectrum.Configure({1024, 512}));
    std::vector<ComplexFloat> converted(pairs);
    ConvertIq16(reinterpret_cast<const std::uint8_t*>(values.data()), pairs, converted.data());
    std::string expected;
    spectrum.Feed(converted.data(), pairs, [&expected](std::unique_ptr<FftFrameRecord> frame) {
        expected.append(reinterpret_cast<const char*>(frame->values.data()),
                        frame->values.size() * sizeof(float));
    });
    // With 70000 pairs this is 68976 / 512 = 134, plus 1, so 135 frames of 1024 floats; the pairs
    // left over fill no frame.
    ASSERT_EQ(expected.size(), ((pairs - 1024) / 512 + 1) * 1024 * sizeof(float));

    const ToolRun run16 = RunSpectrum({"--fft", "1024", "--overlap", "512"}, Bytes16(values), dir);
    EXPECT_EQ(run16.status, 0) << run16.err;
    EXPECT_EQ(run16.out, expected);
    // A half pair at the end is ignored.
    const ToolRun run24 = RunSpectrum({"--overlap", "512", "--format", "s24", "--fft", "1024"},
                                      Bytes24(values) + "\x01\x02\x03", dir);
    EXPECT_EQ(run24.status, 0) << run24.err;
    // The match is byte for byte, so the 24-bit conversion must give exactly the floats that the
    // 16-bit one gives for the same values.
    EXPECT_EQ(run24.out, expected);

    // The peak sits a tenth of the rate above the centre: bin 512 + 102 of 1024.
    std::vector<float> first(1024);
    std::memcpy(first.data(), run16.out.data(), 1024 * sizeof(float));
    // 0.1 * 1024 is 102.4, so the nearest bin is 102 above the zero frequency at index 512.
    EXPECT_EQ(std::max_element(first.begin(), first.end()) - first.begin(), 512 + 102);
}

TEST(SpectrumRunnerTest, BadArgumentsGiveOneLineAndStatusTwo) {
    const testing::CTempDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {"--fft", "1000", "--overlap", "0"},  {"--fft", "1024", "--overlap", "1024"},
        {"--fft", "128", "--overlap", "0"},   {"--fft", "1024"},
        {"--fft", "1024", "--overlap", "-1"}, {"--fft", "1024", "--overlap", "0", "--format", "s8"},
        {"--fft", "x", "--overlap", "0"},     {"--fft", "1024", "--overlap", "0", "--rate", "1"},
    };
    for (const auto& args : cases) {
        // The input is empty, which valid arguments accept with status 0, so a status of 2 can
        // come only from the arguments.
        const ToolRun run = RunSpectrum(args, "", dir);
        EXPECT_EQ(run.status, 2) << args[1];
        EXPECT_TRUE(run.out.empty());
        // This must stop the test on an empty text, because size() - 1 below would wrap round.
        ASSERT_FALSE(run.err.empty());
        // The first newline is also the last character, which proves that there is exactly one
        // line.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_EQ(run.err.rfind("kestrel-dsp spectrum: ", 0), 0u) << run.err;
    }
    // No input is not an error: the tool ends normally and writes no frame.
    const ToolRun empty = RunSpectrum({"--fft", "256", "--overlap", "0"}, "", dir);
    EXPECT_EQ(empty.status, 0);
    EXPECT_TRUE(empty.out.empty());
}

}  // namespace
}  // namespace kestrel
