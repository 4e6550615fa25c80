// Measured plans kept as FFTW wisdom: measured once by the helper program in a process of its
// own, written whole to the per-user folder, taken in by the next run; files from elsewhere and
// answers that are not wisdom refused; the filter and the spectrum plan on while a measurement
// runs; closing ends a measurement; without the helper the estimated plans serve; and the
// spectrum's frames from a measured plan the same as from the estimated one. FFTW's wisdom is
// the process's: these tests run in a program of their own.
#include "engine/FftWisdom.h"

#include <fftw3.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "engine/FftFilter.h"
#include "engine/FftwPlanner.h"
#include "engine/Spectrum.h"
#include "tests/engine/DspTestUtil.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

constexpr auto kMeasureWait = std::chrono::minutes(2);

void ForgetWisdom() {
    const std::lock_guard<std::mutex> lock(FftwSinglePlannerMutex());
    fftwf_forget_wisdom();
}

bool HasWisdomFor(int n) {
    return CFftWisdom::HasWisdomFor(n);
}

// Measures n points in this process, as a run before would have, and returns FFTW's wisdom.
std::string MeasureHere(int n) {
    const std::lock_guard<std::mutex> lock(FftwSinglePlannerMutex());
    fftwf_complex* data = fftwf_alloc_complex(static_cast<std::size_t>(n));
    fftwf_destroy_plan(fftwf_plan_dft_1d(n, data, data, FFTW_FORWARD, FFTW_MEASURE));
    fftwf_free(data);
    char* text = fftwf_export_wisdom_to_string();
    std::string wisdom = text;
    std::free(text);  // NOLINT: FFTW hands the string over as malloc'ed memory
    return wisdom;
}

// FFTW's wisdom text with the first solution's u flag one bit wider than FFTW keeps it.
std::string WithAFlagTooWide(std::string wisdom) {
    std::size_t at = wisdom.find("\n  (") + 3;  // "  (name id #xL #xU ..."
    for (int space = 0; space < 3; ++space) {
        at = wisdom.find(' ', at + 1);
    }
    wisdom.insert(at + 3, "1");  // u has at most five digits: now it has six
    return wisdom;
}

double MillisecondsSince(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
        .count();
}

bool WaitUntilMeasuring(const CFftWisdom& wisdom) {
    const auto until = std::chrono::steady_clock::now() + kMeasureWait;
    while (!wisdom.IsMeasuring() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return wisdom.IsMeasuring();
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class FftWisdomTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ForgetWisdom();
        GetLogfile().SetWindow(&m_log);
    }
    void TearDown() override { GetLogfile().SetWindow(nullptr); }

    int CountLogLines(const std::string& part) const {
        int count = 0;
        for (const auto& line : m_log.LogLines(RegMsgZUZ::nMsgAddText)) {
            count += line.second.find(part) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    // Opens wisdom on the test's folder with the program's own helper.
    void Open(CFftWisdom& wisdom) const {
        wisdom.SetHelper(KESTREL_FFT_WISDOM_HELPER);
        wisdom.Open(m_folder.Path().string());
    }

    testing::CTempDir m_folder;
    std::filesystem::path m_file = m_folder / CFftWisdom::kFileName;
    testing::CRecordingWindow m_log;
};

TEST_F(FftWisdomTest, AMeasuredSizeIsWrittenWholeAndTakenInByTheNextRun) {
    {
        CFftWisdom wisdom;
        Open(wisdom);
        EXPECT_EQ(wisdom.Generation(), 0u);  // no file yet
        EXPECT_FALSE(HasWisdomFor(4096));
        wisdom.Request(4096);
        ASSERT_TRUE(wisdom.WaitUntilIdle(kMeasureWait));
        EXPECT_EQ(wisdom.Generation(), 1u);
        EXPECT_TRUE(HasWisdomFor(4096));
        EXPECT_EQ(CountLogLines("FFT of 4096 points measured"), 1);
    }
    const std::string text = ReadAll(m_file);
    EXPECT_EQ(text.rfind(CFftWisdom::Header(), 0), 0u);
    EXPECT_NE(text.find("fftwf_wisdom"), std::string::npos);
    // Nothing but the file is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Path()),
                            std::filesystem::directory_iterator()),
              1);

    ForgetWisdom();  // as a new run of the program starts
    CFftWisdom again;
    Open(again);
    EXPECT_EQ(again.Generation(), 1u);
    EXPECT_TRUE(HasWisdomFor(4096));
    again.Request(4096);  // known: not measured again
    ASSERT_TRUE(again.WaitUntilIdle(kMeasureWait));
    EXPECT_EQ(again.Generation(), 1u);
    EXPECT_EQ(CountLogLines("FFT of 4096 points measured"), 1);

    // A new size joins the file; the one measured before stays in it.
    again.Request(1024);
    ASSERT_TRUE(again.WaitUntilIdle(kMeasureWait));
    EXPECT_EQ(again.Generation(), 2u);
    ForgetWisdom();
    CFftWisdom third;
    Open(third);
    EXPECT_TRUE(HasWisdomFor(4096));
    EXPECT_TRUE(HasWisdomFor(1024));
}

TEST_F(FftWisdomTest, FilesFromElsewhereOrDamagedAreIgnoredWithALogLineAndReplaced) {
    // Real wisdom of this machine, to damage.
    {
        CFftWisdom wisdom;
        Open(wisdom);
        wisdom.Request(512);
        ASSERT_TRUE(wisdom.WaitUntilIdle(kMeasureWait));
    }
    const std::string good = ReadAll(m_file);
    const std::string header = CFftWisdom::Header();
    const std::string fftwText = good.substr(header.size());
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"not wisdom at all", "hello\n"},
        {"another processor's", "Kestrel FFTW wisdom\nprocessor: elsewhere\nfftw: " +
                                    std::string(fftwf_version) + "\n" + fftwText},
        {"FFTW's text without our lines", fftwText},
        {"cut short", good.substr(0, good.size() / 2)},
        {"double-precision wisdom", header + "(fftw-3.3.10 fftw_wisdom #x1 #x2 #x3 #x4)\n"},
        {"a byte of nothing inside", header + std::string(1, '\0') + fftwText},
        {"larger than any wisdom file", header + std::string(CFftWisdom::kMaxFileBytes, ' ')},
        {"a flag wider than FFTW keeps", header + WithAFlagTooWide(fftwText)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(m_file, c.text);
        ForgetWisdom();
        const int linesBefore = CountLogLines("is not wisdom of this machine's FFTW");
        CFftWisdom wisdom;
        Open(wisdom);
        EXPECT_EQ(wisdom.Generation(), 0u);
        EXPECT_EQ(CountLogLines("is not wisdom of this machine's FFTW"), linesBefore + 1);
        EXPECT_FALSE(HasWisdomFor(512));
        wisdom.Request(512);  // measured afresh, and the file is good again
        ASSERT_TRUE(wisdom.WaitUntilIdle(kMeasureWait));
        EXPECT_TRUE(HasWisdomFor(512));
        EXPECT_EQ(ReadAll(m_file).rfind(header, 0), 0u);
    }
}

TEST_F(FftWisdomTest, WithoutAFolderNothingIsMeasured) {
    CFftWisdom wisdom;
    wisdom.Open("");
    wisdom.Request(1024);
    ASSERT_TRUE(wisdom.WaitUntilIdle(kMeasureWait));
    EXPECT_EQ(wisdom.Generation(), 0u);
    EXPECT_FALSE(HasWisdomFor(1024));
}

TEST_F(FftWisdomTest, FramesFromTheMeasuredPlanAreTheEstimatedPlansFrames) {
    // Small enough that FFTW measures it well within its time limit on a loaded machine: past the
    // limit it records no wisdom, which is not what this test is about.
    const int n = 4096;
    std::vector<ComplexFloat> stream(6 * static_cast<std::size_t>(n));
    std::mt19937 random(9);  // NOLINT(cert-msc51-cpp): the same stream every run
    std::normal_distribution<float> noise(0, 3000);
    for (auto& pair : stream) {
        pair = ComplexFloat(noise(random), noise(random));
    }
    std::vector<std::unique_ptr<FftFrameRecord>> plain;
    {
        CSpectrum estimated;
        ASSERT_TRUE(estimated.Configure({n, 0}));
        estimated.Feed(stream.data(), stream.size(), [&](std::unique_ptr<FftFrameRecord> frame) {
            plain.push_back(std::move(frame));
        });
    }
    ASSERT_EQ(plain.size(), 6u);

    // The spectrum starts on the estimated plan, asks for the measurement and takes the
    // measured plan once it is there; its frames stay those of the plain form throughout.
    CFftWisdom wisdom;
    Open(wisdom);
    CSpectrum spectrum;
    spectrum.SetWisdom(&wisdom);
    ASSERT_TRUE(spectrum.Configure({n, 0}));
    std::vector<std::unique_ptr<FftFrameRecord>> frames;
    const auto collect = [&](std::unique_ptr<FftFrameRecord> frame) {
        frames.push_back(std::move(frame));
    };
    spectrum.Feed(stream.data(), 3 * static_cast<std::size_t>(n), collect);
    ASSERT_TRUE(wisdom.WaitUntilIdle(kMeasureWait));
    EXPECT_TRUE(HasWisdomFor(n));
    const std::size_t beforeMeasured = frames.size();
    spectrum.Feed(stream.data() + 3 * static_cast<std::size_t>(n), 3 * static_cast<std::size_t>(n),
                  collect);
    EXPECT_EQ(frames.size(), beforeMeasured + 3);  // none lost once measured
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const std::size_t at = plain.size() - frames.size() + f;  // frames before a plan: none
        ASSERT_EQ(frames[f]->values.size(), plain[at]->values.size());
        float worst = 0;
        for (std::size_t k = 0; k < frames[f]->values.size(); ++k) {
            worst = std::max(worst, std::abs(frames[f]->values[k] - plain[at]->values[k]));
        }
        EXPECT_LT(worst, 1e-3F) << "frame " << f;  // 1e-3 units: well below a thousandth of a dB
    }
}

TEST_F(FftWisdomTest, WhileALargeSizeIsMeasuredAFilterAndTheSpectrumPlanWithoutWaiting) {
    CFftWisdom wisdom;
    Open(wisdom);
    wisdom.Request(1 << 20);
    ASSERT_TRUE(WaitUntilMeasuring(wisdom));

    // A channel's first filter setting makes the filter's (double-precision) plans: no other
    // test of this program has made them.
    auto started = std::chrono::steady_clock::now();
    CFftFilter filter;
    EXPECT_TRUE(filter.SetBand(-2700, 2700, 16000));
    const double filterMs = MillisecondsSince(started);

    // The spectrum's first frame of a new size.
    const int n = 1 << 16;
    const std::vector<ComplexFloat> pairs(static_cast<std::size_t>(n), ComplexFloat(100, -50));
    CSpectrum spectrum;
    spectrum.SetWisdom(&wisdom);
    int frames = 0;
    started = std::chrono::steady_clock::now();
    ASSERT_TRUE(spectrum.Configure({n, 0}));
    spectrum.Feed(pairs.data(), pairs.size(), [&](std::unique_ptr<FftFrameRecord>) { ++frames; });
    const double frameMs = MillisecondsSince(started);

    EXPECT_TRUE(wisdom.IsMeasuring());  // both were timed while the measurement ran
    // The sanitizers make the frame's own work several times slower; a wait for the measurement
    // (seconds) still shows.
    const double boundMs = testing::kSanitized ? 1000.0 : 100.0;
    EXPECT_LT(filterMs, boundMs);
    EXPECT_EQ(frames, 1);
    EXPECT_LT(frameMs, boundMs);
}

TEST_F(FftWisdomTest, ClosingEndsAMeasurementInProgressAndTakesNothingIn) {
    CFftWisdom wisdom;
    Open(wisdom);
    wisdom.Request(1 << 20);
    ASSERT_TRUE(WaitUntilMeasuring(wisdom));
    wisdom.Close();
    EXPECT_FALSE(wisdom.IsMeasuring());
    EXPECT_EQ(wisdom.Generation(), 0u);
    EXPECT_FALSE(HasWisdomFor(1 << 20));
    EXPECT_FALSE(std::filesystem::exists(m_file));
    EXPECT_EQ(CountLogLines("measured"), 0);
    // The helper is gone and reaped: this program has no child left.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(FftWisdomTest, WithoutTheHelperOneLineSaysSoAndTheEstimatedPlansServe) {
    const std::string missing = (m_folder / "no-helper-here").string();
    CFftWisdom wisdom;
    wisdom.SetHelper(missing);
    wisdom.Open(m_folder.Path().string());
    CSpectrum spectrum;
    spectrum.SetWisdom(&wisdom);
    ASSERT_TRUE(spectrum.Configure({4096, 0}));
    wisdom.Request(8192);
    ASSERT_TRUE(wisdom.WaitUntilIdle(kMeasureWait));
    wisdom.Request(16384);
    ASSERT_TRUE(wisdom.WaitUntilIdle(kMeasureWait));

    EXPECT_EQ(CountLogLines(missing), 1);
    EXPECT_EQ(wisdom.Generation(), 0u);
    EXPECT_FALSE(HasWisdomFor(4096));
    const std::vector<ComplexFloat> pairs(2 * 4096, ComplexFloat(1, 1));
    int frames = 0;
    spectrum.Feed(pairs.data(), pairs.size(), [&](std::unique_ptr<FftFrameRecord>) { ++frames; });
    EXPECT_EQ(frames, 2);
}

TEST_F(FftWisdomTest, AnAnswerIsTakenInOnlyAsOurWisdomHoldingTheSizeAskedFor) {
    const std::string measured = MeasureHere(1024);
    struct Case {
        const char* name;
        std::string answer;
        int points;
        bool taken;
    };
    const Case cases[] = {
        {"ours, for the size", CFftWisdom::Header() + measured, 1024, true},
        {"ours, for another size", CFftWisdom::Header() + measured, 2048, false},
        {"FFTW's text without our lines", measured, 1024, false},
        {"a flag wider than FFTW keeps", CFftWisdom::Header() + WithAFlagTooWide(measured), 1024,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetWisdom();
        EXPECT_EQ(CFftWisdom::ImportAnswer(c.answer, c.points), c.taken);
        EXPECT_EQ(HasWisdomFor(c.points), c.taken);
    }
}

TEST_F(FftWisdomTest, AnAnswerThatIsNotWisdomOfTheSizeIsRefusedAndTheWisdomHeldStays) {
    const std::string held = MeasureHere(256);  // what the program holds already
    const std::string header = CFftWisdom::Header();
    struct Case {
        const char* name;
        std::string answer;
        int exitStatus;
    };
    const Case cases[] = {
        {"not ours", "hello\n", 0},
        {"our lines, then text FFTW cannot read", header + "(fftw-3.3.10 fftwf_wisdom #x1", 0},
        {"wisdom without the size asked for", header + held, 0},
        {"a failed end", header + held, 1},
        {"longer than any wisdom", header + std::string(2 * CFftWisdom::kMaxFileBytes, ' '), 0},
        {"a byte of nothing inside", header + std::string(1, '\0') + held, 0},
    };
    const std::filesystem::path answer = m_folder / "answer";
    const std::filesystem::path helper = m_folder / "fake-helper";
    WriteAll(helper, "#!/bin/sh\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(answer, c.answer);
        WriteAll(helper, "#!/bin/sh\ncat '" + answer.string() + "'\nexit " +
                             std::to_string(c.exitStatus) + "\n");
        std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
        const int linesBefore = CountLogLines(helper.string());
        CFftWisdom wisdom;
        wisdom.SetHelper(helper.string());
        wisdom.Open(m_folder.Path().string());
        wisdom.Request(2048);
        ASSERT_TRUE(wisdom.WaitUntilIdle(kMeasureWait));
        EXPECT_EQ(CountLogLines(helper.string()), linesBefore + 1);
        EXPECT_EQ(wisdom.Generation(), 0u);
        EXPECT_FALSE(HasWisdomFor(2048));
        EXPECT_TRUE(HasWisdomFor(256));
        EXPECT_FALSE(std::filesystem::exists(m_file));
    }
}

}  // namespace
}  // namespace kestrel
