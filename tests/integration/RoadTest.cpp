// The whole road of the samples: a console on loopback streams datagrams, the program's worker
// threads carry them to several channels, and each channel's tone is read back from its sink.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/AppState.h"
#include "core/DemodMode.h"
#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "core/RegistryOptions.h"
#include "core/SettingsStore.h"
#include "definitions/ChannelDefns.h"
#include "engine/DemodThread.h"
#include "shell/HeadlessApp.h"
#include "tests/console/ConsoleTestSupport.h"
#include "tests/engine/SoundTestSupport.h"
#include "tests/support/HeadlessGlobals.h"
#include "tests/support/ProgressWatcher.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/SinkListener.h"
#include "tests/support/SkippedJudgement.h"
#include "tests/support/TempDir.h"
#include "tools/console-sim/ConsoleSimulator.h"

namespace kestrel {
namespace {

using testing::CRecordingWindow;
using testing::CSinkListener;

// The level of one frequency in a recording, as an amplitude: Hann-windowed Goertzel over 20 ms
// blocks, powers averaged, so that a phase jump (a sequence gap) does not cancel the tone.
double LevelAt(const std::vector<std::int16_t>& samples, double frequency) {
    // A block of 960 samples is 20 ms at 48 kHz, so its frequency bins lie 50 Hz apart. The tones
    // measured here (400, 700, 1000 and 1300 Hz) fit a whole number of periods into it, 8 for 400
    // Hz, and lie 6 or more bins apart. With the Hann window a steady tone therefore adds
    // practically nothing to the reading of another. A tone off the 50 Hz grid would read low.
    constexpr std::size_t kBlock = 960;
    const double w = 2.0 * M_PI * frequency / 48000.0;
    double power = 0.0;
    std::size_t blocks = 0;
    // Only whole blocks count; a tail shorter than 960 samples is left out. Each block starts its
    // phase again at i = 0, which does no harm because hypot discards the phase.
    for (std::size_t start = 0; start + kBlock <= samples.size(); start += kBlock, ++blocks) {
        double re = 0.0;
        double im = 0.0;
        for (std::size_t i = 0; i < kBlock; ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / kBlock);
            const double x = hann * samples[start + i];
            re += x * std::cos(w * static_cast<double>(i));
            im -= x * std::sin(w * static_cast<double>(i));
        }
        // Scales back to the amplitude in sample units. A sine of amplitude 3000 correlates to
        // 3000 * 960 / 4 = 720000, and 4 * 720000 / 960 gives 3000 again.
        const double amplitude = 4.0 * std::hypot(re, im) / kBlock;  // Hann's gain is 1/2
        power += amplitude * amplitude;
    }
    // A recording shorter than one block has no level and yields 0 instead of dividing by zero.
    return blocks == 0 ? 0.0 : std::sqrt(power / static_cast<double>(blocks));
}

// The stretch of a recording after the sound started, at most seconds long.
std::vector<std::int16_t> SoundAfterOnset(const std::vector<std::int16_t>& samples, double seconds,
                                          int threshold = 500) {
    // The onset is the first sample whose magnitude exceeds the threshold. In a silent recording
    // first runs to the end, the limits below hold it there, and the result is empty. Callers
    // therefore check the size before they measure levels.
    std::size_t first = 0;
    while (first < samples.size() && std::abs(samples[first]) <= threshold) {
        ++first;
    }
    // 24000 samples are half a second. With seconds = 1.5 the result holds at most 72000 samples,
    // taken from 0.5 s to 2 s after the onset.
    first = std::min(samples.size(), first + 24000);  // skip the AGC's attack
    const std::size_t end =
        std::min(samples.size(), first + static_cast<std::size_t>(seconds * 48000));
    return {samples.begin() + static_cast<std::ptrdiff_t>(first),
            samples.begin() + static_cast<std::ptrdiff_t>(end)};
}

// The sound server as PipeWire may leave it: no output numbered 0 (the sink that had the number is
// loaded again and numbered anew) and the default output another one. The default is given back
// afterwards; the reloaded sink keeps its new number.
class CDefaultOutputElsewhere {
  public:
    // The former default is read in the initializer, before the body changes anything. Reloading a
    // sink can itself move the default, so reading it later could save the wrong one.
    explicit CDefaultOutputElsewhere(const std::string& sinkName)
        : m_strPrevious(testing::RunCommand("pactl get-default-sink 2>/dev/null")) {
        ReloadTheSinkNumberedZero();
        // Set after the reload, so that whatever the server chose as default while that sink was
        // gone is overruled.
        testing::RunCommand("pactl set-default-sink " + sinkName);
        PulseDeviceList devices;
        std::string detail;
        // The state is read back from the server because the pactl calls report no failure here. A
        // constructor cannot use ASSERT_TRUE, so the outcome is kept for the test to assert
        // through IsReady(). If the output numbered 0 is not a null sink it stays loaded, and this
        // is false.
        m_bReady = ListPulseDevices(devices, detail) == kAudioOk &&
                   devices.defaultSink == sinkName &&
                   std::none_of(devices.sinks.begin(), devices.sinks.end(),
                                [](const PulseDevice& sink) { return sink.index == 0; });
    }
    ~CDefaultOutputElsewhere() {
        // With no former default known there is nothing to give back, and pactl would be called
        // without a name.
        if (!m_strPrevious.empty()) {
            testing::RunCommand("pactl set-default-sink " + m_strPrevious);
        }
    }
    // A copy would give the default back a second time, and the first time while the test still
    // needs its own.
    CDefaultOutputElsewhere(const CDefaultOutputElsewhere&) = delete;
    CDefaultOutputElsewhere& operator=(const CDefaultOutputElsewhere&) = delete;

    bool IsReady() const { return m_bReady; }

  private:
    // Finds the sink with index 0, looks up the module that made it, and loads that module again
    // with the same arguments. The sink keeps its name, so tests that use it by name still find
    // it, but the server gives it a new index.
    static void ReloadTheSinkNumberedZero() {
        PulseDeviceList devices;
        std::string detail;
        ListPulseDevices(devices, detail);
        const auto zero = std::find_if(devices.sinks.begin(), devices.sinks.end(),
                                       [](const PulseDevice& sink) { return sink.index == 0; });
        if (zero == devices.sinks.end()) {
            return;
        }
        // "ID<tab>module-null-sink<tab>sink_name=NAME rate=..." for each loaded module.
        std::istringstream modules(testing::RunCommand("pactl list short modules"));
        for (std::string line; std::getline(modules, line);) {
            const std::size_t tab = line.find('\t');
            const std::size_t args = line.find('\t', tab + 1);
            // A line without tabs is caught here too: npos + 1 wraps to 0, the second search also
            // finds nothing, and both tests see npos. The space searched for after the name keeps
            // kestrel_sink_1 from matching the module of kestrel_sink_10.
            if (tab == std::string::npos || args == std::string::npos ||
                line.compare(tab + 1, args - tab - 1, "module-null-sink") != 0 ||
                (line.substr(args + 1) + " ").find("sink_name=" + zero->name + " ") ==
                    std::string::npos) {
                continue;
            }
            // Unload first, since two sinks cannot share one name. The id is the text before the
            // first tab.
            testing::RunCommand("pactl unload-module " + line.substr(0, tab));
            testing::RunCommand("pactl load-module module-null-sink " + line.substr(args + 1) +
                                " >/dev/null");
            // One sink at most has index 0, and the module list read above is out of date after
            // the reload.
            return;
        }
    }

    std::string m_strPrevious;
    bool m_bReady = false;
};

// Ties a signal in the simulated band to the channel meant to hear it. For the side band channel
// the tone is the difference of the two frequencies, 10000 - 9000 = 1000 Hz. The others are tuned
// onto their carrier and play the tone it is modulated with.
struct Carrier {
    sim::SceneSignal signal;
    ChannelSetup channel;
    double toneHz;  // what the channel should play
};

// Holds the console simulator and the program for one test. A test describes a scene, starts the
// simulator, starts the program, applies its channels and connects, then judges what Record()
// brings back from the sinks.
class RoadTest : public ::testing::Test {
  protected:
    // The program goes before the console that feeds it, and both before globals, which is
    // destroyed with the fixture.
    void TearDown() override {
        app.reset();
        simulator.reset();
    }

    void StartSimulator(sim::SimulatorOptions options) {
        // Port 0 lets the system choose a free port, so tests running side by side do not collide.
        // Console() asks the simulator for the port it got.
        options.tcpPort = 0;
        simulator = std::make_unique<sim::CConsoleSimulator>(std::move(options));
        std::string error;
        ASSERT_TRUE(simulator->Start(error)) << error;
    }

    // Call this after StartSimulator(), and again after each new start: the TCP port belongs to
    // the simulator that is running now.
    ConsoleConnectSettings Console(int udpPort) const {
        ConsoleConnectSettings console;
        console.address = "127.0.0.1";
        console.tcpPort = std::to_string(simulator->Port());
        console.udpPort = std::to_string(udpPort);
        return console;
    }

    // Records each sink as a listener's recorder does (parec at its default settings) while the
    // program's loop runs, until each has seconds of sound after its first loud sample.
    std::vector<std::vector<std::int16_t>> Record(const std::vector<std::string>& sinks,
                                                  double seconds) {
        // All recorders start before the loop runs, so the sinks are heard over the same stretch
        // of time. The recordings come back in the order of the sinks, and callers pair them by
        // index.
        std::vector<std::unique_ptr<CSinkListener>> listeners;
        for (const std::string& sink : sinks) {
            listeners.push_back(std::make_unique<CSinkListener>(sink, 0));
            // EXPECT and not ASSERT, because ASSERT returns without a value and this function must
            // return one.
            EXPECT_TRUE(listeners.back()->IsRunning());
        }
        const auto enough = static_cast<std::size_t>(seconds * 48000);
        // The program's loop has to run while the test waits. The limit is the wanted length plus
        // 30 s, 36 s for 6.0. Running out of time is not reported here: the recording is just
        // short or silent, and the caller's size check fails. The loudness limit of 500 is also
        // the default of SoundAfterOnset(), so both mean the same onset.
        app->RunUntil(
            [&] {
                return std::all_of(listeners.begin(), listeners.end(), [&](const auto& listener) {
                    return listener->SamplesSinceLoud(500) >= enough;
                });
            },
            std::chrono::milliseconds(static_cast<int>(seconds * 1000) + 30000));
        std::vector<std::vector<std::int16_t>> recordings;
        for (auto& listener : listeners) {
            listener->Stop();
            recordings.push_back(listener->Samples());
        }
        return recordings;
    }

    // Looks for text anywhere in a line; an empty source matches lines from any source. The whole
    // log of the test is searched, so a line from an earlier phase counts as well.
    bool LogHas(const std::string& source, const std::string& text) const {
        for (const auto& [s, t] : globals.Log().LogLines(RegMsgZUZ::nMsgAddText)) {
            if ((source.empty() || s == source) && t.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    testing::CHeadlessGlobals globals;  // first: put back after the program has gone
    std::unique_ptr<sim::CConsoleSimulator> simulator;
    std::unique_ptr<CHeadlessApp> app;
};

TEST_F(RoadTest, EachChannelPlaysItsOwnCarrierAndTheProgramStopsCleanly) {
    KESTREL_REQUIRE_SOUND_SERVER();
    using Kind = sim::SceneSignal::Kind;
    // Four kinds of modulation on carriers far apart, each with a tone of its own. No tone is a
    // multiple of another, so a harmonic of one channel is not mistaken for crosstalk from its
    // neighbour.
    const std::vector<Carrier> carriers = {
        {{Kind::kTone, 10000, -20, 0, 0, 0},
         {0, "USB", 9000, 1, 300, 2700, "Kestrel_Test_Sink_1"},
         1000},
        {{Kind::kAm, -200000, -20, 400, 0.8, 0},
         {1, "AM", -200000, 6, -4000, 4000, "Kestrel_Test_Sink_2"},
         400},
        {{Kind::kFm, 300000, -20, 700, 0, 3000},
         {2, "FM", 300000, 7, -6000, 6000, "Kestrel_Test_Sink_3"},
         700},
        {{Kind::kAm, 500000, -20, 1300, 0.8, 0},
         {3, "SAM", 500000, 10, -4000, 4000, "Kestrel_Test_Sink_4"},
         1300},
    };
    sim::SimulatorOptions options;
    options.scene.sampleRate = 2000000;
    for (const Carrier& carrier : carriers) {
        options.scene.signals.push_back(carrier.signal);
    }
    StartSimulator(options);

    app = std::make_unique<CHeadlessApp>();
    std::atomic<int> gaps{0};
    // Set before Start() so that no lost-sync message goes uncounted. The count later helps to
    // tell a slow machine from a faulty program.
    app->SetOtherMessageHandler(
        [&](WindowMessage& message) { gaps += message.id == RegMsgZUZ::nMsgSyncLost ? 1 : 0; });
    ASSERT_TRUE(app->Start());
    // Applied before connecting, so the channels are set up when the first samples arrive.
    for (const Carrier& carrier : carriers) {
        app->ApplyChannel(carrier.channel);
    }
    app->Connect(Console(testing::FreePort(SOCK_DGRAM)));
    ASSERT_TRUE(app->RunUntil([&] { return app->Threads().Demod(0).UnitsRun() > 0; },
                              std::chrono::seconds(20)));
    // Sums one counter over the channels in use. The lambdas passed to it capture nothing, which
    // is what lets them convert to a plain function pointer.
    auto channelsTotal = [&](std::uint64_t (*read)(CDemodThread&)) {
        std::uint64_t total = 0;
        for (const Carrier& carrier : carriers) {
            total += read(app->Threads().Demod(carrier.channel.index));
        }
        return total;
    };
    // Started after channel 0 has run its first unit, so that the wait for the connection is not
    // taken for a stall.
    testing::CProgressWatcher progress(
        [&] { return channelsTotal([](CDemodThread& d) { return d.UnitsRun(); }); });

    std::vector<std::string> sinks;
    for (const Carrier& carrier : carriers) {
        // parec needs the sink's name, while the channels name the card by its description:
        // channel 0 plays on Kestrel_Test_Sink_1 and is recorded from kestrel_sink_1.
        sinks.push_back("kestrel_sink_" + std::to_string(carrier.channel.index + 1));
    }
    const auto recordings = Record(sinks, 6.0);
    progress.Stop();
    // Gaps in the sound say nothing about the program when the machine could not keep up.
    // Levels and cross-talk are judged either way.
    const bool keptUp = !progress.MachineFellBehind(
        static_cast<std::uint64_t>(gaps.load()),
        channelsTotal([](CDemodThread& d) { return d.DroppedBlocks(); }),
        std::chrono::milliseconds(500));
    // A note and not a skip, because GTEST_SKIP would leave the test here and the checks of level
    // and crosstalk below would be lost.
    if (!keptUp) {
        std::cout << "[   NOTE   ] "
                  << testing::NoteSkippedJudgement(
                         "the machine fell behind (" + std::to_string(gaps.load()) +
                         " sequence gaps, channels stalled up to " +
                         std::to_string(progress.LongestStall().count()) +
                         " ms, tasks waited for a processor " +
                         std::to_string(static_cast<int>(100 * progress.CpuPressure())) +
                         " % of the time): continuity is not judged")
                  << "\n";
    }
    for (std::size_t i = 0; i < carriers.size(); ++i) {
        SCOPED_TRACE(carriers[i].channel.title);
        const auto sound = SoundAfterOnset(recordings[i], 1.5);
        // More than half a second must remain after the skipped half second. This also ensures
        // that LevelAt() has whole blocks to average.
        ASSERT_GT(sound.size(), 24000U) << "no sound on " << sinks[i];
        // Heard steadily, not only loud enough somewhere.
        const testing::Continuity steady =
            testing::JudgeContinuity(recordings[i], carriers[i].toneHz);
        EXPECT_GE(steady.blocks, 40);
        if (keptUp) {
            EXPECT_GE(steady.Share(), 0.99) << steady.carrying << " of " << steady.blocks << ", "
                                            << steady.gapped << " with a gap";
        }
        const double own = LevelAt(sound, carriers[i].toneHz);
        EXPECT_GT(own, 2000.0);
        for (std::size_t j = 0; j < carriers.size(); ++j) {
            if (j != i) {
                // The limit follows the channel's own level: with own at 2400, another channel's
                // tone must stay below 80.
                EXPECT_LT(LevelAt(sound, carriers[j].toneHz), own / 30.0)  // 30 dB down
                    << "tone of " << carriers[j].channel.title;
            }
        }
    }

    EXPECT_EQ(app->Router().SampleRate(), 2000000U);
    // The first number is 2^18, and the two differ by 200000, a tenth of the sample rate. The next
    // test sees the same relation at half the rate: 131072 - 31072 = 100000.
    EXPECT_EQ(app->Router().CurrentFft(), (std::pair<std::int32_t, std::int32_t>{262144, 62144}));
    EXPECT_TRUE(app->Shutdown());
    EXPECT_FALSE(app->Threads().Comms().IsRunning());
    EXPECT_FALSE(app->Threads().Listener().IsRunning());
    EXPECT_FALSE(app->Threads().DataMain().IsRunning());
    // Goes through all the Demod threads, also those that no channel of this test used.
    for (int i = 0; i < CWorkerThreads::kDemodCount; ++i) {
        EXPECT_FALSE(app->Threads().Demod(i).IsRunning()) << i;
    }
}

TEST_F(RoadTest, FaultsOnTheRoadAreSurvivedAndSoundResumesWithTheData) {
    KESTREL_REQUIRE_SOUND_SERVER();
    const sim::SceneSignal tone{sim::SceneSignal::Kind::kTone, 10000, -20, 0, 0, 0};
    const ChannelSetup usb{0, "USB", 9000, 1, 300, 2700, "Kestrel_Test_Sink_5"};
    const std::vector<std::string> sink{"kestrel_sink_5"};
    std::atomic<int> syncLost{0};

    // A console with every datagram fault, some datagrams from another address.
    sim::SimulatorOptions faulty;
    faulty.scene.sampleRate = 2000000;
    faulty.scene.signals = {tone};
    // No two of these intervals share a factor, so different faults seldom meet: multiples of 29
    // and 37 first coincide at 1073.
    faulty.gapEvery = 40;
    faulty.shortEvery = 37;
    faulty.truncatedEvery = 43;
    faulty.oversizedEvery = 41;
    faulty.widthlessEvery = 47;
    faulty.foreignEvery = 29;
    StartSimulator(faulty);

    app = std::make_unique<CHeadlessApp>();
    app->SetOtherMessageHandler(
        [&](WindowMessage& message) { syncLost += message.id == RegMsgZUZ::nMsgSyncLost ? 1 : 0; });
    ASSERT_TRUE(app->Start());
    app->ApplyChannel(usb);
    app->Connect(Console(testing::FreePort(SOCK_DGRAM)));
    // There is no separate wait for the connection; the 34 s that Record() allows for 4.0 s of
    // sound cover it.
    auto rec = Record(sink, 4.0)[0];
    auto sound = SoundAfterOnset(rec, 1.0);
    ASSERT_GT(sound.size(), 24000U) << "no sound through the faults";
    EXPECT_GT(LevelAt(sound, 1000), 2000.0);
    // Shows that the gaps really reached the program, so the sound above was heard in spite of
    // them.
    EXPECT_GT(syncLost.load(), 0);
    EXPECT_TRUE(
        LogHas("UDP Listener", "Datagram from 127.0.0.2 dropped, the console is at 127.0.0.1"));
    EXPECT_TRUE(LogHas("UDP Listener", "dropped"));

    // The console disappears: the program notices, stops listening and runs on.
    simulator->Stop();
    ASSERT_TRUE(
        app->RunUntil([&] { return !app->Connection().IsConnected(); }, std::chrono::seconds(10)));
    // What the channel had queued plays out meanwhile.
    app->RunUntil([] { return false; }, std::chrono::milliseconds(3000));
    // The workers outlive the connection; the same program is connected again below without a new
    // Start().
    EXPECT_TRUE(app->Threads().DataMain().IsRunning());
    EXPECT_TRUE(app->Threads().Demod(0).IsRunning());
    EXPECT_TRUE(LogHas("Console Connection", "Closing..."));

    // A console comes back at another sample rate: the spectrum follows it and sound resumes.
    sim::SimulatorOptions slower;
    slower.scene.sampleRate = 1000000;
    slower.scene.signals = {tone};
    StartSimulator(slower);
    // The channel is not applied again: its setup has to survive the loss of the console. The tone
    // keeps its offset of 10000, so 1000 Hz is expected at the new rate too.
    app->Connect(Console(testing::FreePort(SOCK_DGRAM)));
    rec = Record(sink, 4.0)[0];
    sound = SoundAfterOnset(rec, 1.0);
    ASSERT_GT(sound.size(), 24000U) << "no sound after the console came back";
    EXPECT_GT(LevelAt(sound, 1000), 2000.0);
    EXPECT_EQ(app->Router().SampleRate(), 1000000U);
    EXPECT_EQ(app->Router().CurrentFft(), (std::pair<std::int32_t, std::int32_t>{131072, 31072}));
    EXPECT_TRUE(app->Shutdown());
}

// kestrel-headless's channels that name no soundcard.
TEST_F(RoadTest, AChannelThatNamesNoSoundcardPlaysOnTheDefaultOutput) {
    KESTREL_REQUIRE_SOUND_SERVER();
    const testing::CTestSink output("kestrel_default_out", "Kestrel_Default_Output");
    // Declared after the sink, so it is destroyed first and gives the default back while the
    // test's sink object still exists.
    const CDefaultOutputElsewhere server("kestrel_default_out");
    ASSERT_TRUE(server.IsReady());
    sim::SimulatorOptions options;
    options.scene.sampleRate = 2000000;
    options.scene.signals = {{sim::SceneSignal::Kind::kTone, 10000, -20, 0, 0, 0}};
    StartSimulator(options);

    app = std::make_unique<CHeadlessApp>();
    ASSERT_TRUE(app->Start());
    // The empty name is the case under test. No output has index 0 now, and the default is a sink
    // of the test's own, so sound there cannot come from a channel that merely opened output 0.
    app->ApplyChannel({0, "USB", 9000, 1, 300, 2700, ""});
    app->Connect(Console(testing::FreePort(SOCK_DGRAM)));
    const auto sound = SoundAfterOnset(Record({"kestrel_default_out"}, 3.0)[0], 1.0);
    ASSERT_GT(sound.size(), 24000U) << "no sound on the default output";
    EXPECT_GT(LevelAt(sound, 1000), 2000.0);
    EXPECT_TRUE(app->Shutdown());
}

// The demo profile that scripts/run.sh writes, when the default output is the second of two
// cards of one make: its channels name that card as the soundcard list shows it and play there.
TEST_F(RoadTest, TheDemoSetPlaysOnTheDefaultOutput) {
    KESTREL_REQUIRE_SOUND_SERVER();
    // The card named b is created before a, yet the set is expected to call it "(2)": the number
    // must not depend on the order of loading.
    const testing::CTestSink second("kestrel_twin_b", "Kestrel_Twin_Card");
    const testing::CTestSink first("kestrel_twin_a", "Kestrel_Twin_Card");
    const CDefaultOutputElsewhere server("kestrel_twin_b");
    ASSERT_TRUE(server.IsReady());

    const testing::CTempDir folder;
    const std::filesystem::path profile = folder / "run";
    // bash -c hands the words after the script to it as $0 and $1, here the profile folder and the
    // build directory. The script is sourced by a relative path, hence the cd before it. The two
    // ports go into the profile; this test connects through Console() and does not use them.
    const std::string write =
        "bash -c '. scripts/run-common.sh && write_demo_profile \"$0\" \"$1\" 50009 50010' '" +
        profile.string() + "' '" KESTREL_BUILD_DIR "'";
    ASSERT_EQ(std::system(("cd '" KESTREL_SOURCE_DIR "' && " + write).c_str()), 0);
    std::ifstream conf(profile / "config/Vantreco-Kestrel/Kestrel.conf");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A missing file gives an empty string, and the two checks below fail.
    const std::string settings((std::istreambuf_iterator<char>(conf)),
                               std::istreambuf_iterator<char>());
    // %3A stands for a colon, so the key reads CKestrelView::m_nDecoderRows. The newline in the
    // search makes the value exactly 2 and not, say, 20.
    EXPECT_NE(settings.find("CKestrelView%3A%3Am_nDecoderRows=2\n"), std::string::npos);
    EXPECT_NE(settings.find("CKestrelView%3A%3Am_nDecoderColumns=3\n"), std::string::npos);
    CChannelDefns defns;
    ASSERT_EQ(defns.LoadFile((profile / "data/Vantreco/KestrelChannelDefns.xml").string()).status,
              DefnsFileStatus::kOk);
    // ASSERT, because the set is dereferenced on the next line.
    ASSERT_EQ(defns.GetCount(), 1U);
    const CChannelDefn& set = *defns.GetAt(0);
    ASSERT_EQ(set.GetChannelCount(), 4U);

    // The scene that scripts/run-common.sh gives the simulator.
    using Kind = sim::SceneSignal::Kind;
    // This has to stay in step with the script, since the channels read from the profile are tuned
    // to these signals.
    sim::SimulatorOptions options;
    options.scene.sampleRate = 2000000;
    options.scene.signals = {{Kind::kTone, 10000, -20, 0, 0, 0},
                             {Kind::kAm, -200000, -20, 400, 0.8, 0},
                             {Kind::kFm, 300000, -20, 700, 0, 3000},
                             {Kind::kAm, 500000, -20, 1300, 0.8, 0}};
    StartSimulator(options);
    app = std::make_unique<CHeadlessApp>();
    ASSERT_TRUE(app->Start());
    for (std::size_t i = 0; i < set.GetChannelCount(); ++i) {
        const CDefnChannel& channel = *set.GetChannel(i);
        EXPECT_EQ(channel.m_strSoundcardName, "Kestrel_Twin_Card (2)");
        EXPECT_TRUE(channel.m_bAudio);
        // The definitions hold absolute frequencies while ApplyChannel() takes offsets from the
        // centre of the stream, so the set's centre is subtracted.
        app->ApplyChannel({static_cast<int>(i), channel.m_strTitle,
                           static_cast<int>(channel.m_nFrequency - set.m_nCenterFrequency),
                           channel.m_nMode, channel.m_nFilterLow, channel.m_nFilterHigh,
                           channel.m_strSoundcardName,
                           static_cast<unsigned>(channel.m_nSoundcardIndex)});
    }
    app->Connect(Console(testing::FreePort(SOCK_DGRAM)));
    // All four channels play on one card, so a single recording carries their mix.
    const auto sound = SoundAfterOnset(Record({"kestrel_twin_b"}, 3.0)[0], 1.5);
    ASSERT_GT(sound.size(), 24000U) << "no sound on the default output";
    // One tone for each of the four signals. There is no crosstalk check here, as all of these
    // tones belong on this output.
    for (const double tone : {1000.0, 400.0, 700.0, 1300.0}) {
        EXPECT_GT(LevelAt(sound, tone), 1000.0) << tone << " Hz";
    }
    EXPECT_TRUE(app->Shutdown());
}

}  // namespace
}  // namespace kestrel
