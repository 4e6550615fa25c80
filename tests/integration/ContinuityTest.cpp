// Every channel's sound plays without gaps, whatever drives its sink: the whole program, fed by a
// console on loopback, heard through `parec` as a listener's recorder hears it, with nobody
// listening, at the recorder's default settings, and in 20 ms fragments.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "core/AppState.h"
#include "core/DemodMode.h"
#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "core/RegistryOptions.h"
#include "core/SettingsStore.h"
#include "shell/HeadlessApp.h"
#include "tests/console/ConsoleTestSupport.h"
#include "tests/engine/SoundTestSupport.h"
#include "tests/integration/ToneConsole.h"
#include "tests/integration/ToneScene.h"
#include "tests/support/HeadlessGlobals.h"
#include "tests/support/ProgressWatcher.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/SinkListener.h"
#include "tests/support/SkippedJudgement.h"
#include "tools/console-sim/ConsoleSimulator.h"

namespace kestrel {
namespace {

using testing::Continuity;
using testing::CSinkListener;
using testing::Scene;
using testing::SceneName;
using testing::ToneOffset;

// The judge itself: a gap a listener hears as a click fails its block, a change of level does not.
TEST(ContinuityJudgeTest, GapsOfFiveMillisecondsFailTheirBlocks) {
    constexpr double kHz = 1000.0;
    const auto tone = [&](double seconds, double amplitude) {
        std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * 48000));
        std::uint32_t noise = 1;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            noise = noise * 1664525u + 1013904223u;
            const double hiss = static_cast<double>(noise >> 22) - 512.0;  // about -50 dB
            samples[i] = static_cast<std::int16_t>(
                std::lround(amplitude * std::sin(2.0 * std::numbers::pi * kHz *
                                                 static_cast<double>(i) / 48000.0) +
                            hiss));
        }
        return samples;
    };
    const auto silence = [](std::vector<std::int16_t>& samples, double at, double ms) {
        const auto from = static_cast<std::ptrdiff_t>(at * 48000);
        std::fill_n(samples.begin() + from, static_cast<std::ptrdiff_t>(ms * 48), 0);
    };

    const Continuity clean = testing::JudgeContinuity(tone(6.0, 8000), kHz);
    EXPECT_EQ(clean.blocks, 50);  // the first second is left out
    EXPECT_EQ(clean.carrying, 50);

    // Gaps of 5, 6 and 20 ms anywhere in a block, one across a block's edge.
    std::vector<std::int16_t> clicks = tone(6.0, 8000);
    for (const auto& [at, ms] : {std::pair{1.5123, 5.0}, std::pair{2.2071, 6.0},
                                 std::pair{3.0995, 5.0}, std::pair{4.4402, 20.0}}) {
        silence(clicks, at, ms);
    }
    const Continuity clicked = testing::JudgeContinuity(clicks, kHz);
    EXPECT_EQ(clicked.gapped, clicked.blocks - clicked.carrying);
    EXPECT_GE(clicked.gapped, 4);
    EXPECT_LE(clicked.gapped, 5);
    EXPECT_LT(clicked.Share(), 0.95);

    // Sound that steps up by 3 dB and back, as an AGC may, has no gap.
    std::vector<std::int16_t> steps = tone(6.0, 8000);
    const std::vector<std::int16_t> louder = tone(6.0, 11300);
    std::copy(louder.begin() + 2 * 48000, louder.begin() + 4 * 48000, steps.begin() + 2 * 48000);
    const Continuity stepped = testing::JudgeContinuity(steps, kHz);
    EXPECT_EQ(stepped.carrying, stepped.blocks);
}

class ContinuityTest : public ::testing::TestWithParam<Scene> {
  protected:
    void TearDown() override {
        m_progress.reset();
        m_app.reset();
        m_simulator.reset();
    }

    // Starts the console with a tone for each channel, and the program playing each channel on
    // its own sink, connected to it.
    void StartProgram() {
        m_simulator = testing::StartToneConsole(GetParam());
        ASSERT_TRUE(m_simulator);
        m_app = testing::StartCountingGaps(m_nGaps);
        ASSERT_TRUE(m_app);
        testing::ApplyToneChannels(*m_app, GetParam());
        testing::ConnectToConsole(*m_app, *m_simulator);
    }

    std::uint64_t Sum(std::uint64_t (*read)(CDemodThread&)) {
        std::uint64_t total = 0;
        for (int k = 0; k < GetParam().channels; ++k) {
            total += read(m_app->Threads().Demod(k));
        }
        return total;
    }
    std::uint64_t Underruns() {
        return Sum([](CDemodThread& d) { return d.Soundcard().Underruns(); });
    }
    bool ProgramFellBehind() {
        return m_progress->MachineFellBehind(static_cast<std::uint64_t>(m_nGaps.load()),
                                             Sum([](CDemodThread& d) { return d.DroppedBlocks(); }),
                                             StallLimit());
    }
    std::chrono::milliseconds StallLimit() const {
        const auto unit = std::chrono::milliseconds(65536LL * 1000 / GetParam().rate);
        return std::max(std::chrono::milliseconds(500), 2 * unit);
    }
    // Listens to every channel's sink until each has 5 s judged (or 40 s have passed).
    std::vector<Continuity> Listen(int latencyMs) {
        const Scene scene = GetParam();
        std::vector<std::unique_ptr<CSinkListener>> listeners;
        for (int k = 0; k < scene.channels; ++k) {
            listeners.push_back(std::make_unique<CSinkListener>(
                "kestrel_sink_" + std::to_string(k + 1), latencyMs));
            EXPECT_TRUE(listeners.back()->IsRunning());
        }
        auto judged = [&] {
            std::vector<Continuity> results;
            results.reserve(listeners.size());
            for (auto& listener : listeners) {
                results.push_back(listener->Judge());
            }
            return results;
        };
        m_app->RunUntil(
            [&] {
                for (const Continuity& c : judged()) {
                    if (c.blocks < 50) {
                        return false;
                    }
                }
                return true;
            },
            std::chrono::seconds(40));
        for (auto& listener : listeners) {
            listener->Stop();
        }
        return judged();
    }

    testing::CHeadlessGlobals m_globals;  // first: put back after the program has gone
    std::unique_ptr<sim::CConsoleSimulator> m_simulator;
    std::unique_ptr<CHeadlessApp> m_app;
    std::atomic<long> m_nGaps{0};
    // How long the channels went without demodulating a unit.
    std::unique_ptr<testing::CProgressWatcher> m_progress;
};

TEST_P(ContinuityTest, EveryChannelPlaysSteadilyWhateverDrivesItsSink) {
    KESTREL_REQUIRE_SOUND_SERVER();
    const Scene scene = GetParam();
#ifdef KESTREL_SANITIZED
    if (scene.channels > 1) {
        GTEST_SKIP() << "15 channels of a wide stream do not run in real time under sanitizers";
    }
#endif
    StartProgram();
    ASSERT_TRUE(m_app->RunUntil([&] { return m_app->Threads().Demod(0).UnitsRun() > 0; },
                                std::chrono::seconds(20)));

    m_progress = std::make_unique<testing::CProgressWatcher>(
        [this] { return Sum([](CDemodThread& d) { return d.UnitsRun(); }); });
    // Nobody listening: the sinks run as the streams alone ask.
    m_app->RunUntil([] { return false; }, std::chrono::seconds(4));
    const std::uint64_t unheard = Underruns();
    const std::vector<Continuity> byDefault = Listen(0);
    const std::vector<Continuity> lowLatency = Listen(20);
    m_progress->Stop();

    if (ProgramFellBehind()) {
        GTEST_SKIP() << testing::NoteSkippedJudgement(
            "the machine could not keep up with the stream (" + std::to_string(m_nGaps.load()) +
            " sequence gaps, channels stalled up to " +
            std::to_string(m_progress->LongestStall().count()) +
            " ms, tasks waited for a processor " +
            std::to_string(static_cast<int>(100 * m_progress->CpuPressure())) +
            " % of the time); continuity is not judged");
    }
    EXPECT_EQ(unheard, 0u) << "underruns with nobody listening";
    EXPECT_EQ(Underruns(), 0u);
    for (const auto& [reader, results] :
         {std::pair{"default", &byDefault}, std::pair{"20 ms", &lowLatency}}) {
        for (int k = 0; k < scene.channels; ++k) {
            const Continuity& c = (*results)[static_cast<std::size_t>(k)];
            SCOPED_TRACE(std::string("reader ") + reader + ", channel " + std::to_string(k + 1));
            ASSERT_TRUE(c.heard);
            EXPECT_GE(c.blocks, 50);
            EXPECT_GE(c.Share(), 0.99)
                << c.carrying << " of " << c.blocks << " blocks, " << c.gapped << " with a gap";
            EXPECT_GT(c.level, 5000.0);
        }
    }
    EXPECT_TRUE(m_app->Shutdown());
}

INSTANTIATE_TEST_SUITE_P(Scenes, ContinuityTest,
                         ::testing::Values(Scene{192000, 1}, Scene{2000000, 1}, Scene{8000000, 15}),
                         SceneName);

// The silent 20 ms blocks of a recording, from the block where the sound first reaches
// onsetAmplitude: blocks 40 dB or more below the recording's median level from there. A ring
// that ran dry plays nothing at all; the chain's own start, quieter for a few blocks, is sound.
struct Silences {
    int blocks = 0;          // 20 ms blocks from the first sound on
    std::vector<double> at;  // when each silent block began, in seconds from the first sound
};

Silences FindSilences(const std::vector<std::int16_t>& samples, int onsetAmplitude = 1000) {
    constexpr std::size_t kBlock = 960;  // 20 ms
    const auto onset = std::find_if(samples.begin(), samples.end(),
                                    [&](std::int16_t s) { return std::abs(s) >= onsetAmplitude; });
    // From the first whole block that follows the first sound.
    const auto first = static_cast<std::size_t>(onset - samples.begin()) / kBlock + 1;
    std::vector<double> levels;
    for (std::size_t block = first; (block + 1) * kBlock <= samples.size(); ++block) {
        double power = 0.0;
        for (std::size_t i = block * kBlock; i < (block + 1) * kBlock; ++i) {
            power += static_cast<double>(samples[i]) * samples[i];
        }
        levels.push_back(std::sqrt(power / kBlock));
    }
    Silences result;
    result.blocks = static_cast<int>(levels.size());
    if (levels.empty()) {
        return result;
    }
    std::vector<double> sorted = levels;
    std::nth_element(sorted.begin(),
                     sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const double median = sorted[sorted.size() / 2];
    for (std::size_t k = 0; k < levels.size(); ++k) {
        if (levels[k] < median / 100) {
            result.at.push_back(static_cast<double>(k) * 0.02);
        }
    }
    return result;
}

// At the low stream rates one run of the chain is more than a second of sound, and its end may
// wait in Data Main for more than another second: the channel still plays without a gap from its
// first sound on, as a recorder at its default settings hears it.
class FirstSoundTest : public ContinuityTest {};

TEST_P(FirstSoundTest, ALowRateChannelPlaysWithoutAGapFromItsFirstSound) {
    KESTREL_REQUIRE_SOUND_SERVER();
#ifdef KESTREL_SANITIZED
    GTEST_SKIP() << "40 s of real-time sound are judged in the release build";
#endif
    constexpr double kJudgedSeconds = 40.0;
    CSinkListener listener("kestrel_sink_1", 0);
    ASSERT_TRUE(listener.IsRunning());
    StartProgram();
    m_progress = std::make_unique<testing::CProgressWatcher>(
        [this] { return Sum([](CDemodThread& d) { return d.UnitsRun(); }); });
    const auto judged = static_cast<std::size_t>((kJudgedSeconds + 0.5) * 48000);
    const bool heard = m_app->RunUntil([&] { return listener.SamplesSinceLoud(1000) >= judged; },
                                       std::chrono::seconds(80));
    listener.Stop();
    m_progress->Stop();
    ASSERT_TRUE(heard) << "the channel did not play 40 s";
    if (ProgramFellBehind()) {
        GTEST_SKIP() << testing::NoteSkippedJudgement(
            "the machine could not keep up with the stream (" + std::to_string(m_nGaps.load()) +
            " sequence gaps, the channel stalled up to " +
            std::to_string(m_progress->LongestStall().count()) +
            " ms); the gaps from the first sound are not judged");
    }
    const Silences silences = FindSilences(listener.Samples());
    EXPECT_GE(silences.blocks, static_cast<int>(kJudgedSeconds * 50));
    std::string when;
    for (const double at : silences.at) {
        when += " " + std::to_string(at);
    }
    EXPECT_TRUE(silences.at.empty())
        << silences.at.size() << " of " << silences.blocks << " blocks silent, at (s):" << when;
    EXPECT_EQ(Underruns(), 0u);
    EXPECT_TRUE(m_app->Shutdown());
}

INSTANTIATE_TEST_SUITE_P(LowRates, FirstSoundTest,
                         ::testing::Values(Scene{48000, 1}, Scene{64000, 1}, Scene{96000, 1}),
                         SceneName);

}  // namespace
}  // namespace kestrel
