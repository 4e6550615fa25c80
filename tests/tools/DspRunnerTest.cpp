/*
 * Checks the kestrel-dsp command line from outside: each test runs the tool with a file or folder
 * from a fresh CTempDir as its standard input and judges exit status, output and error text.
 * Status 2 is expected for bad arguments, 1 for input that cannot be read and 0 for a finished
 * run, even one whose channel stays silent. Stream makes the samples and WriteFile stores them.
 * The audio test also drives a CDemodChannel in this process with the same samples and settings,
 * and wants the tool's output to match it byte for byte.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "core/DemodMode.h"
#include "engine/DemodChannel.h"
#include "engine/SampleConvert.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ToolRunner.h"

namespace kestrel {
namespace {

using testing::ToolRun;

// Runs kestrel-dsp with stdin from a file.
ToolRun RunTool(const std::vector<std::string>& args, const std::filesystem::path& input,
                const testing::CTempDir& dir) {
    return testing::RunTool(KESTREL_DSP_TOOL, args, input, dir);
}

// A tone with a little deterministic noise, as 16-bit I/Q values.
std::vector<std::int16_t> Stream(std::size_t pairs, double rate, double hz) {
    std::vector<std::int16_t> values(2 * pairs);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < pairs; ++i) {
        state = state * 1664525U + 1013904223U;
        const double noise = static_cast<double>(state >> 24) - 128.0;
        const double phase = 2 * std::numbers::pi * hz * static_cast<double>(i) / rate;
        values[2 * i] = static_cast<std::int16_t>(std::lround(8000 * std::cos(phase) + noise));
        values[2 * i + 1] = static_cast<std::int16_t>(std::lround(8000 * std::sin(phase) - noise));
    }
    return values;
}

void WriteFile(const std::filesystem::path& path, const void* data, std::size_t size) {
    // The stream closes when this function returns, so a tool started afterwards reads the
    // complete file.
    std::ofstream file(path, std::ios::binary);
    file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

TEST(DspRunnerTest, BadArgumentsGiveOneLineAndStatus2) {
    testing::CTempDir dir;
    WriteFile(dir / "empty", "", 0);
    const std::vector<std::string> good = {"--stream-rate", "192000", "--offset", "0",
                                           "--mode",        "1",      "--filter", "300,2700"};
    // Leaves out the option at dropAt and the value after it, then appends extra: 6 removes
    // --filter and 300,2700. The default 99 lies past the eight entries and drops nothing.
    auto with = [&](std::vector<std::string> extra, std::size_t dropAt = 99) {
        std::vector<std::string> args = {"chain"};
        for (std::size_t i = 0; i < good.size(); ++i) {
            if (i != dropAt && i != dropAt + 1) {
                args.push_back(good[i]);
            }
        }
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"bogus"},
        with({}, 0),  // no --stream-rate
        with({}, 6),  // no --filter
        with({"--format", "s8"}),
        with({"--format"}),     // no value
        with({"--mode", "2"}),  // given twice
        with({"--volume", "3"}),
        {"chain", "--stream-rate", "fast", "--offset", "0", "--mode", "1", "--filter", "1,2"},
        {"chain", "--stream-rate", "0", "--offset", "0", "--mode", "1", "--filter", "1,2"},
        {"chain", "--stream-rate", "8000", "--offset", "0", "--mode", "1", "--filter", "300"},
        {"chain", "--stream-rate", "8000", "--offset", "0", "--mode", "1", "--filter", "3,x"},
        {"chain", "--stream-rate", "8000", "--offset", "99999999999", "--mode", "1", "--filter",
         "3,4"},
    };
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args) {
            line += a + " ";
        }
        SCOPED_TRACE(line);
        const ToolRun run = RunTool(args, dir / "empty", dir);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.out.empty());
        // This has to end the test on empty text: size() - 1 would wrap round to npos, which is
        // also what find returns, and the one-line check below would pass.
        ASSERT_FALSE(run.err.empty());
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
}

// Input that cannot be read (here a folder as stdin) is a failure, not an empty success.
TEST(DspRunnerTest, AnUnreadableInputFailsWithOneLine) {
    testing::CTempDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {"chain", "--stream-rate", "192000", "--offset", "0", "--mode", "1", "--filter",
         "300,2700"},
        {"spectrum", "--fft", "1024", "--overlap", "0"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0]);
        const ToolRun run = RunTool(args, dir.Path(), dir);
        // The arguments are complete here, so the status must differ from the 2 that bad ones
        // give.
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.out.empty());
        EXPECT_NE(run.err.find("cannot read the samples"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
}

// The runner does to one channel exactly what the program does, for 16- and 24-bit input; a
// partial unit at the end is dropped.
TEST(DspRunnerTest, ChainGivesTheProgramsAudio) {
    testing::CTempDir dir;
    const double rate = 192000;
    const std::size_t pairs = 3 * CDemodChannel::kUnitPairs + 1000;
    const std::vector<std::int16_t> values = Stream(pairs, rate, 21000.0);
    WriteFile(dir / "s16", values.data(), values.size() * 2);
    std::vector<std::uint8_t> packed;
    for (std::int16_t v : values) {
        // Times 256 puts the 16-bit value in the upper two of three little-endian bytes, so both
        // files carry the same signal. The unsigned type keeps the sign bits through the shifts:
        // -1 becomes 0xFFFFFF00 and is stored as 00 FF FF.
        const auto value = static_cast<std::uint32_t>(static_cast<std::int32_t>(v) * 256);
        packed.push_back(static_cast<std::uint8_t>(value));
        packed.push_back(static_cast<std::uint8_t>(value >> 8));
        packed.push_back(static_cast<std::uint8_t>(value >> 16));
    }
    WriteFile(dir / "s24", packed.data(), packed.size());

    // One channel takes all three units in order, so what it keeps from one unit reaches the next,
    // as in a continuous stream.
    CDemodChannel channel;
    channel.SetMode(DemodMode::kUsb);
    channel.SetFilter(300, 2700);
    // The tone at 21000 Hz lies 1000 Hz above this offset, inside the 300 to 2700 Hz filter, so
    // there is real audio to compare.
    channel.SetOffset(20000);
    std::vector<ComplexFloat> unit(CDemodChannel::kUnitPairs);
    std::string expected;
    for (int u = 0; u < 3; ++u) {
        // A pair is two 16-bit values, hence 4 bytes: unit u starts at byte 4 * u * kUnitPairs.
        ConvertIq16(reinterpret_cast<const std::uint8_t*>(values.data()) +
                        4 * static_cast<std::size_t>(u) * CDemodChannel::kUnitPairs,
                    unit.size(), unit.data());
        channel.Process(unit.data(), CDemodChannel::kUnitPairs, static_cast<int>(rate));
        std::vector<std::int16_t> pcm(static_cast<std::size_t>(channel.GetAudioCount()));
        ConvertAudio16(channel.GetAudio(), pcm.size(), pcm.data());
        expected.append(reinterpret_cast<const char*>(pcm.data()), pcm.size() * 2);
    }
    // Keeps the comparisons below from passing on two empty or very short outputs; 90000 bytes are
    // 45000 samples.
    ASSERT_GT(expected.size(), 90000U);

    // These must stay equal to the settings given to the channel above, with mode 1 standing for
    // kUsb.
    const std::vector<std::string> args = {"chain",    "--stream-rate", "192000",
                                           "--offset", "20000",         "--mode",
                                           "1",        "--filter",      "300,2700"};
    ToolRun run = RunTool(args, dir / "s16", dir);
    EXPECT_EQ(run.status, 0) << run.err;
    // Compared inside EXPECT_TRUE so that a mismatch does not print both strings of raw audio.
    EXPECT_TRUE(run.out == expected);
    std::vector<std::string> s24 = args;
    s24.insert(s24.end(), {"--format", "s24"});
    run = RunTool(s24, dir / "s24", dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out == expected);
}

// A channel that stays silent by decision says why, as it does in the program's log.
TEST(DspRunnerTest, ASilentChannelSaysWhyOnStderr) {
    testing::CTempDir dir;
    // One whole unit, since a partial one would be dropped before the channel saw it.
    const std::vector<std::int16_t> values = Stream(CDemodChannel::kUnitPairs, 12000, 1000.0);
    WriteFile(dir / "s16", values.data(), values.size() * 2);
    struct Case {
        const char* rate;
        const char* mode;
        const char* why;
    };
    for (const Case& c : {Case{"12000", "7",
                               "Stream rate 12000 Hz is below twice the 16000 Hz "
                               "of mode FM: the channel is silent"},
                          Case{"6000", "1", "Stream rate 6000 Hz is below 8000 Hz: no audio"}}) {
        const ToolRun run = RunTool({"chain", "--stream-rate", c.rate, "--offset", "0", "--mode",
                                     c.mode, "--filter", "-3000,3000"},
                                    dir / "s16", dir);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace kestrel
