// A channel's sound catches up after the sound server stalls: the whole program, fed by a console
// on loopback, plays into the private server's sinks while the test stops that server (SIGSTOP)
// and continues it. The delay judged is the one a listener hears, as the server itself reports it
// for each stream to any client that asks (`pactl`: the stream's buffer latency plus its sink's),
// asked from outside the program so that the asking changes nothing in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/DemodMode.h"
#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "core/RegistryOptions.h"
#include "core/SettingsStore.h"
#include "engine/SoundcardOutput.h"
#include "platform/PulseAudio.h"
#include "shell/HeadlessApp.h"
#include "tests/console/ConsoleTestSupport.h"
#include "tests/engine/SoundTestSupport.h"
#include "tests/integration/ToneConsole.h"
#include "tests/integration/ToneScene.h"
#include "tests/support/FrozenSoundServer.h"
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
using Seconds = std::chrono::duration<double>;

// What a channel queues before it plays, and what its stream asks the server to hold: the delay
// of a channel that plays normally.
constexpr double kNormalDepth =
    static_cast<double>(CSoundcardOutput::kStartBuffers * CSoundcardOutput::kSamplesPerBuffer) /
        CSoundcardOutput::kSampleRate +
    CPulseOutput::kTargetLatencyMs / 1000.0;

// Each channel's delay (index 0 for channel 1), as the server reports it now; channels the server
// does not report are left out.
std::map<int, double> ServerDelays() {
    std::map<int, double> delays;
    std::istringstream report(testing::RunCommand("LC_ALL=C pactl list sink-inputs 2>/dev/null"));
    double buffer = 0.0;
    double sink = 0.0;
    for (std::string line; std::getline(report, line);) {
        const auto field = [&](const std::string& name, double& value) {
            const std::size_t at = line.find(name);
            if (at != std::string::npos) {
                value = std::stod(line.substr(at + name.size())) / 1e6;
            }
        };
        if (line.rfind("Sink Input #", 0) == 0) {
            buffer = sink = 0.0;
        }
        field("Buffer Latency: ", buffer);
        field("Sink Latency: ", sink);
        const std::string name = "media.name = \"Kestrel channel ";
        if (const std::size_t at = line.find(name); at != std::string::npos) {
            delays[std::stoi(line.substr(at + name.size())) - 1] = buffer + sink;
        }
    }
    return delays;
}

class CatchingUpTest : public ::testing::Test {
  protected:
    void TearDown() override {
        m_progress.reset();
        m_app.reset();
        m_simulator.reset();
    }

    // Channel k plays tone k on sink k + 1, until every channel has played for a few seconds.
    void Start(const Scene& scene) {
        m_scene = scene;
        m_simulator = testing::StartToneConsole(scene);
        ASSERT_TRUE(m_simulator);
        m_app = testing::StartCountingGaps(m_nGaps);
        ASSERT_TRUE(m_app);
        testing::ApplyToneChannels(*m_app, scene);
        testing::ConnectToConsole(*m_app, *m_simulator);
        ASSERT_TRUE(m_app->RunUntil([&] { return m_app->Threads().Demod(0).UnitsRun() > 0; },
                                    std::chrono::seconds(20)));
        m_progress = std::make_unique<testing::CProgressWatcher>([this] { return UnitsRun(); });
        Run(Seconds(5));
    }

    void Run(Seconds time) {
        m_app->RunUntil([] { return false; },
                        std::chrono::duration_cast<std::chrono::milliseconds>(time));
    }
    // Stops the server for a while, the program running on; returns whether it was stopped.
    bool Stall(Seconds time) {
        const testing::CFrozenSoundServer frozen;
        Run(time);
        return frozen.IsFrozen();
    }

    std::uint64_t UnitsRun() {
        std::uint64_t total = 0;
        for (int k = 0; k < m_scene.channels; ++k) {
            total += m_app->Threads().Demod(k).UnitsRun();
        }
        return total;
    }
    std::uint64_t DroppedBlocks() {
        std::uint64_t total = 0;
        for (int k = 0; k < m_scene.channels; ++k) {
            total += m_app->Threads().Demod(k).DroppedBlocks();
        }
        return total;
    }

    // Each channel's delay: the median of a few of the server's reports, 100 ms apart (what
    // the server holds rises and falls as it takes the sound in pieces). Every channel must be
    // reported.
    std::vector<double> Delays() {
        std::vector<std::vector<double>> reports(static_cast<std::size_t>(m_scene.channels));
        for (int i = 0; i < 5; ++i) {
            const std::map<int, double> now = ServerDelays();
            for (int k = 0; k < m_scene.channels; ++k) {
                const auto found = now.find(k);
                EXPECT_NE(found, now.end()) << "channel " << k + 1 << " has no stream";
                reports[static_cast<std::size_t>(k)].push_back(found != now.end() ? found->second
                                                                                  : 0.0);
            }
            Run(Seconds(0.1));
        }
        std::vector<double> medians;
        for (std::vector<double>& samples : reports) {
            std::nth_element(samples.begin(), samples.begin() + 2, samples.end());
            medians.push_back(samples[2]);
        }
        return medians;
    }

    // Skips the judgement when the machine, not the program, fell behind.
    bool MachineFellBehind(std::string& why) {
        m_progress->Stop();
        const auto unit = std::chrono::milliseconds(65536LL * 1000 / m_scene.rate);
        if (!m_progress->MachineFellBehind(static_cast<std::uint64_t>(m_nGaps.load()),
                                           DroppedBlocks(),
                                           std::max(std::chrono::milliseconds(500), 2 * unit))) {
            return false;
        }
        why = "the machine could not keep up with the stream (" + std::to_string(m_nGaps.load()) +
              " sequence gaps, channels stalled up to " +
              std::to_string(m_progress->LongestStall().count()) +
              " ms, tasks waited for a processor " +
              std::to_string(static_cast<int>(100 * m_progress->CpuPressure())) +
              " % of the time); the delay is not judged";
        return true;
    }

    long CatchUps() const {
        long count = 0;
        for (const auto& [source, text] : m_globals.Log().LogLines(RegMsgZUZ::nMsgAddText)) {
            count += source == "Write Soundcard" &&
                     text.find(" of queued sound dropped") != std::string::npos;
        }
        return count;
    }

    testing::CHeadlessGlobals m_globals;  // first: put back after the program has gone
    Scene m_scene{};
    std::unique_ptr<sim::CConsoleSimulator> m_simulator;
    std::unique_ptr<CHeadlessApp> m_app;
    std::atomic<long> m_nGaps{0};
    std::unique_ptr<testing::CProgressWatcher> m_progress;
};

class CatchingUpAfterAStopTest : public CatchingUpTest,
                                 public ::testing::WithParamInterface<Scene> {};

// Stopped for 10 s, the server gets ten seconds of sound too many at once: every channel drops
// it, once, and plays on at its delay from before, without a gap.
TEST_P(CatchingUpAfterAStopTest, EveryChannelIsBackToItsDelaySoonAfterTheServerAnswersAgain) {
    KESTREL_REQUIRE_SOUND_SERVER();
#ifdef KESTREL_SANITIZED
    GTEST_SKIP() << "the channels do not run in real time under sanitizers";
#endif
    const Scene scene = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(scene));
    const std::vector<double> before = Delays();
    const std::uint64_t unitsBefore = UnitsRun();
    ASSERT_TRUE(Stall(Seconds(10)));
    EXPECT_GT(UnitsRun(), unitsBefore) << "the channels stood still while the server did";
    Run(Seconds(5));
    const std::vector<double> after5 = Delays();

    std::vector<std::unique_ptr<CSinkListener>> listeners;
    listeners.reserve(static_cast<std::size_t>(scene.channels));
    for (int k = 0; k < scene.channels; ++k) {
        listeners.push_back(
            std::make_unique<CSinkListener>("kestrel_sink_" + std::to_string(k + 1), 0));
    }
    Run(Seconds(24.5));
    const std::vector<double> after30 = Delays();
    for (auto& listener : listeners) {
        listener->Stop();
    }
    std::string why;
    if (MachineFellBehind(why)) {
        GTEST_SKIP() << testing::NoteSkippedJudgement(why);
    }
    for (int k = 0; k < scene.channels; ++k) {
        SCOPED_TRACE("channel " + std::to_string(k + 1));
        const auto i = static_cast<std::size_t>(k);
        // A channel that started with a little more queued than its start depth (its first
        // units came in a burst) keeps that excess until a catch-up drops it: its delay may then
        // fall back further, to the normal depth.
        EXPECT_LT(before[i], kNormalDepth + 1.0);
        for (const auto& [when, after] :
             {std::pair{"5 s", after5[i]}, std::pair{"30 s", after30[i]}}) {
            EXPECT_LT(after, before[i] + 0.5) << when << " after the stop";
            EXPECT_GT(after, std::min(before[i], kNormalDepth) - 0.5) << when << " after the stop";
        }
        const Continuity c = listeners[i]->Judge();
        ASSERT_TRUE(c.heard);
        EXPECT_GE(c.blocks, 200);
        EXPECT_GE(c.Share(), 0.99)
            << c.carrying << " of " << c.blocks << " blocks, " << c.gapped << " with a gap";
    }
    EXPECT_EQ(CatchUps(), scene.channels) << "one catch-up for each channel";
    EXPECT_TRUE(m_app->Shutdown());
}

INSTANTIATE_TEST_SUITE_P(Scenes, CatchingUpAfterAStopTest,
                         ::testing::Values(Scene{2000000, 1}, Scene{8000000, 15}), SceneName);

// A server that stops for half a second again and again never lets a channel fall behind by
// more than a second beyond its normal delay: between the stalls, each channel's delay is back
// under that bound.
TEST_F(CatchingUpTest, AServerThatStallsAgainAndAgainNeverLeavesAChannelFarBehind) {
    KESTREL_REQUIRE_SOUND_SERVER();
#ifdef KESTREL_SANITIZED
    GTEST_SKIP() << "the channels do not run in real time under sanitizers";
#endif
    const Scene scene{8000000, 15};
    ASSERT_NO_FATAL_FAILURE(Start(scene));
    std::vector<double> worst(static_cast<std::size_t>(scene.channels), 0.0);
    for (int stall = 0; stall < 12; ++stall) {
        ASSERT_TRUE(Stall(Seconds(0.5)));
        Run(Seconds(0.3));
        const std::map<int, double> delays = ServerDelays();
        for (const auto& [k, delay] : delays) {
            worst[static_cast<std::size_t>(k)] =
                std::max(worst[static_cast<std::size_t>(k)], delay);
        }
    }
    std::string why;
    if (MachineFellBehind(why)) {
        GTEST_SKIP() << testing::NoteSkippedJudgement(why);
    }
    for (int k = 0; k < scene.channels; ++k) {
        EXPECT_LT(worst[static_cast<std::size_t>(k)], kNormalDepth + 1.0) << "channel " << k + 1;
    }
    // A null sink that wakes from a stall plays the stalled stretch at once from what it holds,
    // so half-second stalls leave no backlog here: a drop would be a gap for nothing.
    EXPECT_EQ(CatchUps(), 0);
    EXPECT_TRUE(m_app->Shutdown());
}

}  // namespace
}  // namespace kestrel
