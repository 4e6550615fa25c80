// The spectrum of the whole stream: sizes, frame steps, bin order and levels against a
// straightforward double-precision evaluation of the same formula.
#include "engine/Spectrum.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace kestrel {
namespace {

using Frames = std::vector<std::unique_ptr<FftFrameRecord>>;

// The sink holds the vector by reference, so the vector has to stay alive while Feed runs. Frames
// are moved in and appended, so repeated Feed calls with the same vector gather one sequence in
// the order the frames were made.
CSpectrum::FrameSink Collect(Frames& frames) {
    return [&frames](std::unique_ptr<FftFrameRecord> frame) { frames.push_back(std::move(frame)); };
}

// value[k] = 255 - 1.59375 (20 log10(N 16383.5) - 20 log10(max(|X|, 1e-6))), display order.
std::vector<double> Reference(const std::vector<ComplexFloat>& x) {
    const std::size_t n = x.size();
    std::vector<double> values(n);
    const double reference = 20 * std::log10(static_cast<double>(n) * 16383.5);
    // A direct sum of n terms for each of n bins, so the cost grows with n squared: 512 points
    // already take 262144 terms. Keep the sizes given to this function small.
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<double> sum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // The window divides by n - 1, so it is symmetric and reaches zero at both the first
            // and the last pair. Multiplying by (w, w) rather than w turns the phase by 45 degrees
            // and raises every magnitude by the square root of 2.
            const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                                  static_cast<double>(n - 1));
            const std::complex<double> windowed =
                std::complex<double>(x[i].real(), x[i].imag()) * std::complex<double>(w, w);
            // The product k * i is reduced modulo n before the conversion to double. The angle
            // stays within one turn, which gives the same value with less rounding than a large
            // angle would.
            sum +=
                windowed * std::polar(1.0, -2 * std::numbers::pi * static_cast<double>(k * i % n) /
                                               static_cast<double>(n));
        }
        // The lower bound keeps log10 away from zero, where it would give minus infinity.
        const double level = 20 * std::log10(std::max(std::abs(sum), 1e-6));
        // Bin 0 goes to the middle and the upper half of the bins, the negative frequencies, wraps
        // round to the left. With n = 512, bin 40 lands at 296 and bin 412, which is -100, at 156.
        values[(k + n / 2) % n] = 255 - 1.59375 * (reference - level);
    }
    return values;
}

// Bringing a size down keeps the step n - overlap, not the overlap itself, so the frame rate stays
// the same. From 2^30 with a step of 100, the result is 2^22 with an overlap of 2^22 - 100. A step
// larger than the new size cannot be kept, and the overlap becomes 0.
TEST(SpectrumTest, SizesAreCheckedAndLargePowersOfTwoBroughtDown) {
    using Size = CSpectrum::Size;
    struct Row {
        int n;
        int overlap;
        std::optional<Size> expected;
    };
    const int big = 1 << 23;
    const Row rows[] = {
        {1024, 0, Size{1024, 0}},
        {256, 255, Size{256, 255}},
        {1 << 22, (1 << 22) - 266666, Size{1 << 22, (1 << 22) - 266666}},
        {big, big - 266666, Size{1 << 22, (1 << 22) - 266666}},  // 30 frames/s at 8 MS/s kept
        {big, 0, Size{1 << 22, 0}},                              // a step beyond 2^22 shrinks
        {1 << 30, (1 << 30) - 100, Size{1 << 22, (1 << 22) - 100}},
        {128, 0, std::nullopt},
        {1000, 0, std::nullopt},
        {0, 0, std::nullopt},
        {-1024, 0, std::nullopt},
        {1024, 1024, std::nullopt},  // would make frames for ever
        {1024, -1, std::nullopt},
        {big, big, std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CSpectrum::Normalise(row.n, row.overlap), row.expected)
            << row.n << ", " << row.overlap;
    }
}

TEST(SpectrumTest, FramesFollowEveryStepOfNMinusOverlapPairs) {
    struct Row {
        int n;
        int overlap;
        std::size_t block;
        int blocks;
    };
    // The blocks are longer than a frame, shorter than a step or a single pair, so frames end both
    // inside blocks and at their edges. For {1024, 1000, 333, 20}, 6660 pairs at a step of 24 give
    // 5636 / 24 + 1 = 235 frames.
    const Row rows[] = {
        {1024, 0, 16000, 1}, {1024, 512, 16000, 1},  {1024, 1000, 333, 20},
        {256, 0, 1, 1000},   {4096, 3000, 70000, 3}, {1024, 0, 1024, 5},
    };
    for (const Row& row : rows) {
        CSpectrum spectrum;
        ASSERT_TRUE(spectrum.Configure({row.n, row.overlap}));
        Frames frames;
        const std::vector<ComplexFloat> block(row.block, ComplexFloat(100, -50));
        for (int b = 0; b < row.blocks; ++b) {
            spectrum.Feed(block.data(), block.size(), Collect(frames));
        }
        const std::size_t total = row.block * static_cast<std::size_t>(row.blocks);
        const std::size_t step = static_cast<std::size_t>(row.n - row.overlap);
        // The first frame needs n pairs and each later one a further step. The sizes are unsigned,
        // so the case of too few pairs is handled apart: total - n would wrap round to a huge
        // count.
        const std::size_t expected =
            total < static_cast<std::size_t>(row.n) ? 0 : (total - row.n) / step + 1;
        EXPECT_EQ(frames.size(), expected) << row.n << "/" << row.overlap << "/" << row.block;
        // After a frame its last overlap pairs stay for the next one, and the pairs that came
        // since are added. For {4096, 3000, 70000, 3} that is 3000 + 952 = 3952.
        const std::size_t waiting = expected == 0 ? total : row.overlap + (total - row.n) % step;
        EXPECT_EQ(static_cast<std::size_t>(spectrum.Filled()), waiting);
    }
    // 1024 points, no overlap, 16000 pairs: 15 frames, 640 waiting.
    CSpectrum spectrum;
    ASSERT_TRUE(spectrum.Configure({1024, 0}));
    Frames frames;
    const std::vector<ComplexFloat> block(16000);
    spectrum.Feed(block.data(), block.size(), Collect(frames));
    EXPECT_EQ(frames.size(), 15u);
    EXPECT_EQ(spectrum.Filled(), 640);
}

TEST(SpectrumTest, AllZeroInputGivesTheFloorEverywhere) {
    for (const int n : {256, 1024, 65536}) {
        CSpectrum spectrum;
        ASSERT_TRUE(spectrum.Configure({n, 0}));
        Frames frames;
        const std::vector<ComplexFloat> zeros(static_cast<std::size_t>(n));
        spectrum.Feed(zeros.data(), zeros.size(), Collect(frames));
        ASSERT_EQ(frames.size(), 1u);
        // The floor depends on n, since the reference level does: each doubling of n lowers it by
        // about 9.6. It is far below 0, so this also shows that values are not clamped to a 0 to
        // 255 range.
        const double floor = 255 - 1.59375 * 20 * std::log10(n * 16383.5 / 1e-6);
        if (n == 1024) {
            EXPECT_NEAR(floor, -166.5, 0.05);
        }
        ASSERT_EQ(frames[0]->n, static_cast<std::uint32_t>(n));
        ASSERT_EQ(frames[0]->values.size(), static_cast<std::size_t>(n));
        for (const float value : frames[0]->values) {
            ASSERT_NEAR(value, floor, 1e-3);
        }
        EXPECT_EQ(frames[0]->show, 0u);
        EXPECT_EQ(frames[0]->sampleRate, 0u);
        EXPECT_GT(frames[0]->created, 1700000000);
    }
}

TEST(SpectrumTest, LevelsAndBinOrderMatchTheFormula) {
    const int n = 512;
    std::vector<ComplexFloat> x(n);
    // The seed is fixed so that a failure can be repeated. The noise gives the bins between the
    // tones a real level; otherwise the comparison there could be between rounding residues.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0, 300);
    for (int i = 0; i < n; ++i) {
        // A tone 40 bins above the centre, a weaker one 100 bins below, and noise.
        const double a = 2 * std::numbers::pi * 40 * i / n;
        const double b = -2 * std::numbers::pi * 100 * i / n;
        x[static_cast<std::size_t>(i)] = ComplexFloat(
            static_cast<float>(20000 * std::cos(a) + 2000 * std::cos(b)) + noise(random),
            static_cast<float>(20000 * std::sin(a) + 2000 * std::sin(b)) + noise(random));
    }
    CSpectrum spectrum;
    ASSERT_TRUE(spectrum.Configure({n, 0}));
    Frames frames;
    spectrum.Feed(x.data(), x.size(), Collect(frames));
    ASSERT_EQ(frames.size(), 1u);
    const std::vector<double> expected = Reference(x);
    const std::vector<float>& values = frames[0]->values;
    for (int k = 0; k < n; ++k) {
        ASSERT_NEAR(values[static_cast<std::size_t>(k)], expected[static_cast<std::size_t>(k)],
                    2e-3)
            << "index " << k;
    }
    // The index expected is the centre, 256, plus 40. The weaker tone, at index 156, must stand
    // more than 20 units, about 12.5 dB, above the bin ten places nearer the centre, so a mirrored
    // bin order fails here.
    const auto peak = std::max_element(values.begin(), values.end()) - values.begin();
    EXPECT_EQ(peak, n / 2 + 40);
    EXPECT_GT(values[n / 2 - 100], values[n / 2 - 90] + 20);
    // A full-scale tone at the reference: the window's gain of 1/2 and its factor 1 + 1j.
    EXPECT_NEAR(values[static_cast<std::size_t>(peak)],
                255 + 1.59375 * 20 * std::log10(20000 * 0.5 * std::sqrt(2.0) / 16383.5), 0.05);
}

TEST(SpectrumTest, OverlappedFramesSeeTheStreamInOrder) {
    // With overlap, each frame must be the last N pairs in stream order: compare with frames
    // computed from scratch over the same stretch.
    const int n = 256;
    const int overlap = 200;
    std::vector<ComplexFloat> stream(2000);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-30000, 30000);
    for (auto& pair : stream) {
        pair = ComplexFloat(value(random), value(random));
    }
    CSpectrum spectrum;
    ASSERT_TRUE(spectrum.Configure({n, overlap}));
    Frames frames;
    // 77 is no multiple of the step of 56, so frames end at changing places within the blocks. The
    // last block has only 75 pairs, hence the std::min.
    for (std::size_t at = 0; at < stream.size(); at += 77) {
        spectrum.Feed(stream.data() + at, std::min<std::size_t>(77, stream.size() - at),
                      Collect(frames));
    }
    ASSERT_EQ(frames.size(), (stream.size() - n) / (n - overlap) + 1);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        CSpectrum fresh;
        ASSERT_TRUE(fresh.Configure({n, 0}));
        Frames single;
        fresh.Feed(stream.data() + f * (n - overlap), n, Collect(single));
        ASSERT_EQ(single.size(), 1u);
        // Exact equality, with no tolerance: a frame's values may not depend on how the pairs were
        // split into blocks or on what came before them. Frame f covers the 256 pairs from f * 56.
        EXPECT_EQ(frames[f]->values, single[0]->values) << "frame " << f;
    }
}

TEST(SpectrumTest, FreedFramesLendTheirValuesToLaterFramesWhichComeOutAsFreshOnes) {
    const int n = 256;
    std::vector<ComplexFloat> stream(4 * n + 2 * 512);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-30000, 30000);
    for (auto& pair : stream) {
        pair = ComplexFloat(value(random), value(random));
    }
    // Every frame kept: each has an array of its own.
    CSpectrum keeping;
    ASSERT_TRUE(keeping.Configure({n, 0}));
    Frames kept;
    keeping.Feed(stream.data(), 4 * n, Collect(kept));
    ASSERT_EQ(kept.size(), 4u);

    // Each frame freed before the next: the arrays come back.
    auto reusing = std::make_unique<CSpectrum>();
    ASSERT_TRUE(reusing->Configure({n, 0}));
    const float* firstArray = nullptr;
    int reused = 0;
    for (std::size_t f = 0; f < 4; ++f) {
        // Declared inside the loop so that the frame is destroyed at the end of each round, before
        // the next Feed asks for an array. Moved outside, it would keep the arrays in use and the
        // reuse count would fail.
        Frames one;
        reusing->Feed(stream.data() + f * n, n, Collect(one));
        ASSERT_EQ(one.size(), 1u);
        // The address is only compared later, never read through, as its frame is gone by then.
        firstArray = f == 0 ? one[0]->values.data() : firstArray;
        reused += f > 0 && one[0]->values.data() == firstArray ? 1 : 0;
        EXPECT_EQ(one[0]->values, kept[f]->values) << "frame " << f;
    }
    EXPECT_EQ(reused, 3);

    // A new size takes none of the old arrays as they are; a frame may outlive its spectrum.
    ASSERT_TRUE(reusing->Configure({512, 0}));
    Frames larger;
    reusing->Feed(stream.data() + 4 * n, 2 * 512, Collect(larger));
    ASSERT_EQ(larger.size(), 2u);
    CSpectrum fresh;
    ASSERT_TRUE(fresh.Configure({512, 0}));
    Frames expected;
    // Without overlap the second frame of 512 depends on its own pairs alone, so a new spectrum
    // fed just that stretch gives the values to expect.
    fresh.Feed(stream.data() + 4 * n + 512, 512, Collect(expected));
    reusing.reset();
    EXPECT_EQ(larger[1]->values, expected[0]->values);
    larger.clear();  // their arrays go back to a pool that outlived the spectrum
}

TEST(SpectrumTest, WithoutTheMemoryForASizeTheSpectrumStopsAndTheProgramRunsOn) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit allows";
#else
    // In a child whose address space leaves room for small sizes only.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        // The first number in statm is the program's total size in pages. The limit allows 24 MiB
        // beyond it, while 2^22 pairs of floats alone take 32 MiB.
        const auto limit = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + (24 << 20));
        const rlimit rl{limit, limit};
        setrlimit(RLIMIT_AS, &rl);
        CSpectrum spectrum;
        bool ok = !spectrum.Configure({1 << 22, 0}) && !spectrum.IsReady();
        Frames frames;
        const std::vector<ComplexFloat> pairs(1 << 12);
        spectrum.Feed(pairs.data(), pairs.size(), Collect(frames));  // off: nothing happens
        ok = ok && frames.empty();
        ok = ok && spectrum.Configure({1024, 0});
        spectrum.Feed(pairs.data(), pairs.size(), Collect(frames));
        // 4096 pairs at 1024 points make exactly 4 frames, so the same object works again after a
        // refused size.
        ok = ok && frames.size() == 4;
        // The child reports through its exit code and leaves with _exit, which skips the exit
        // handlers and stream buffers copied from the parent. A plain return would carry on with
        // the remaining tests in the child.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Tells an ordinary exit from death by a signal, which is how an uncaught std::bad_alloc would
    // end the child.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

}  // namespace
}  // namespace kestrel
