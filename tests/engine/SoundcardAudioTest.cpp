// Channels playing through the real sound server: the private PulseAudio server with null sinks
// that scripts/with-test-services.sh starts. What a sink played is read back from its monitor.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include "core/AppState.h"
#include "core/RegisteredMessages.h"
#include "engine/SoundcardOutput.h"
#include "platform/PulseAudio.h"
#include "tests/engine/SoundTestSupport.h"
#include "tests/support/LogThread.h"
#include "tests/support/RecordingWindow.h"

namespace kestrel {
namespace {

using testing::CMonitorRecorder;
using testing::MeasureTone;
using testing::NewPulseOutput;

using testing::CLogThread;

std::vector<std::int16_t> Tone(double frequency, double amplitude, double seconds) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * 48000));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(
            std::lround(amplitude * std::sin(2 * std::numbers::pi * frequency *
                                             static_cast<double>(i) / 48000)));
    }
    return samples;
}

std::uint32_t SinkIndex(const std::string& description) {
    PulseDeviceList devices;
    std::string detail;
    EXPECT_EQ(ListPulseDevices(devices, detail), kAudioOk) << detail;
    for (const PulseDevice& sink : devices.sinks) {
        if (sink.description == description) {
            return sink.index;
        }
    }
    ADD_FAILURE() << "no sink " << description;
    return 0;
}

TEST(PulseOutputTest, OpensByListedNameNeverByNumberAlone) {
    KESTREL_REQUIRE_SOUND_SERVER();
    const AudioFormat format;
    auto output = NewPulseOutput();
    EXPECT_EQ(output->Open("Kestrel_Test_Sink_16", 999999, format), kAudioOk)
        << output->LastErrorDetail();
    EXPECT_EQ(output->DeviceName(), "kestrel_sink_16");
    EXPECT_EQ(output->DeviceText(), "Kestrel_Test_Sink_16 (kestrel_sink_16)");
    EXPECT_EQ(output->QueuedBytes(), 0u);
    EXPECT_EQ(output->Close(), kAudioOk);
    EXPECT_FALSE(output->IsOpen());

    // A name not listed is not replaced by the device its number names now.
    for (const std::uint32_t index : {SinkIndex("Kestrel_Test_Sink_15"), 999999U}) {
        EXPECT_EQ(output->Open("A device since removed", index, format), kAudioBadDeviceId);
        EXPECT_EQ(output->LastErrorDetail(),
                  "no sound output is listed as \"A device since removed\"");
        EXPECT_FALSE(output->IsOpen());
        EXPECT_EQ(output->Write("xx", 2), kAudioInvalidHandle);
    }

    const AudioFormat eightBit{48000, 1, 8};
    EXPECT_EQ(output->Open("Kestrel_Test_Sink_16", 0, eightBit), kAudioNotSupported);
}

TEST(PulseOutputTest, QueuedBytesFollowPausePlayAndReset) {
    KESTREL_REQUIRE_SOUND_SERVER();
    auto output = NewPulseOutput();
    ASSERT_EQ(output->Open("Kestrel_Test_Sink_16", 0, AudioFormat{}), kAudioOk);
    const std::vector<std::int16_t> silence(48000 / 2);  // 0.5 s
    ASSERT_EQ(output->Write(silence.data(), silence.size() * 2), kAudioOk);
    ASSERT_EQ(output->Write(silence.data(), silence.size() * 2), kAudioOk);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(output->QueuedBytes(), 96000u);  // paused from the start: nothing plays

    ASSERT_EQ(output->Restart(), kAudioOk);
    const auto start = std::chrono::steady_clock::now();
    while (output->QueuedBytes() > 0 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(output->QueuedBytes(), 0u);

    ASSERT_EQ(output->Pause(), kAudioOk);
    ASSERT_EQ(output->Write(silence.data(), silence.size() * 2), kAudioOk);
    EXPECT_EQ(output->QueuedBytes(), 48000u);
    ASSERT_EQ(output->Reset(), kAudioOk);
    EXPECT_EQ(output->QueuedBytes(), 0u);
    EXPECT_EQ(output->Close(), kAudioOk);
}

// The one-lock write reports what QueuedBytes would have said just before it, and queues alike.
TEST(PulseOutputTest, AWriteReportsWhatWasQueuedBeforeIt) {
    KESTREL_REQUIRE_SOUND_SERVER();
    auto output = NewPulseOutput();
    ASSERT_EQ(output->Open("Kestrel_Test_Sink_16", 0, AudioFormat{}), kAudioOk);
    const std::vector<std::int16_t> buffer(2048);
    std::uint64_t queuedBefore = 1;
    ASSERT_EQ(output->WriteReportingQueued(buffer.data(), 4096, queuedBefore), kAudioOk);
    EXPECT_EQ(queuedBefore, 0u);
    ASSERT_EQ(output->WriteReportingQueued(buffer.data(), 4096, queuedBefore), kAudioOk);
    EXPECT_EQ(queuedBefore, 4096u);  // paused: all of the first is still queued
    EXPECT_EQ(output->QueuedBytes(), 8192u);
    ASSERT_EQ(output->Reset(), kAudioOk);
    ASSERT_EQ(output->WriteReportingQueued(buffer.data(), 4096, queuedBefore), kAudioOk);
    EXPECT_EQ(queuedBefore, 0u);
    EXPECT_EQ(output->Close(), kAudioOk);
    EXPECT_EQ(output->WriteReportingQueued(buffer.data(), 4096, queuedBefore), kAudioInvalidHandle);
    EXPECT_EQ(queuedBefore, 0u);
}

// The backlog is the server's own answer, asked for by the writes: paused, the stream holds all
// that was written, and after a reset none of what came before it.
TEST(PulseOutputTest, WritesBringTheServersReportOfWhatItHolds) {
    KESTREL_REQUIRE_SOUND_SERVER();
    auto output = NewPulseOutput();
    ASSERT_EQ(output->Open("Kestrel_Test_Sink_16", 0, AudioFormat{}), kAudioOk);
    const std::vector<std::int16_t> buffer(2048);
    AudioBacklog backlog;
    // Writes one buffer each report interval until a report comes that is about all of them.
    const auto reportAfterWriting = [&](std::uint64_t expected) {
        for (int i = 0; i < 20; ++i) {
            ASSERT_EQ(output->Write(buffer.data(), 4096), kAudioOk);
            expected += 4096;
            std::this_thread::sleep_for(
                std::chrono::milliseconds(CPulseOutput::kBacklogReportMs + 50));
            if (output->TakeBacklogReport(backlog) && backlog.queuedBytes == expected) {
                return;
            }
        }
        ADD_FAILURE() << "no report of " << expected << " bytes; the last said "
                      << backlog.queuedBytes;
    };
    EXPECT_FALSE(output->TakeBacklogReport(backlog));  // nothing asked yet
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(output->Write(buffer.data(), 4096), kAudioOk);
    }
    reportAfterWriting(20 * 4096);
    EXPECT_FALSE(output->TakeBacklogReport(backlog));  // each report is taken once
    ASSERT_EQ(output->Reset(), kAudioOk);
    reportAfterWriting(0);
    EXPECT_EQ(output->Close(), kAudioOk);
    EXPECT_FALSE(output->TakeBacklogReport(backlog));
}

TEST(PulseOutputTest, TheServerSaysWhenPlaybackRanDry) {
    KESTREL_REQUIRE_SOUND_SERVER();
    auto output = NewPulseOutput();
    ASSERT_EQ(output->Open("Kestrel_Test_Sink_16", 0, AudioFormat{}), kAudioOk);
    const std::vector<std::int16_t> second(48000);
    ASSERT_EQ(output->Write(second.data(), second.size() * 2), kAudioOk);
    ASSERT_EQ(output->Restart(), kAudioOk);
    // Kept fed, the stream never runs dry, however the sink takes its sound.
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(output->Write(second.data(), 4800 * 2), kAudioOk);
    }
    EXPECT_EQ(output->Underflows(), 0u);
    // Left alone, it does, and the server says so.
    const auto start = std::chrono::steady_clock::now();
    while (output->Underflows() == 0 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(output->Underflows(), 1u);
    EXPECT_EQ(output->Close(), kAudioOk);
    ASSERT_EQ(output->Open("Kestrel_Test_Sink_16", 0, AudioFormat{}), kAudioOk);
    EXPECT_EQ(output->Underflows(), 0u);  // counted from each open
    EXPECT_EQ(output->Close(), kAudioOk);
}

struct ChannelRun {
    ChannelRun(std::string sink, std::string card, unsigned number, double hz)
        : sinkName(std::move(sink)), soundcard(std::move(card)), id(number), frequency(hz) {}

    std::string sinkName;   // the sink whose monitor is recorded
    std::string soundcard;  // the name and number the channel opens
    unsigned id = 0;
    double frequency = 0;
    std::unique_ptr<CLogThread> log = std::make_unique<CLogThread>();
    std::unique_ptr<CSoundcardOutput> output;
    std::unique_ptr<CMonitorRecorder> recorder;
    std::vector<std::int16_t> recorded;
};

// A channel that opens test sink n by its description.
ChannelRun TestSinkRun(int n, double frequency) {
    return {"kestrel_sink_" + std::to_string(n), "Kestrel_Test_Sink_" + std::to_string(n), 0U,
            frequency};
}

// Each channel plays its tone on its own sink from its own thread, all at once.
void PlayTones(std::vector<ChannelRun>& runs, double seconds, double amplitude) {
    for (std::size_t i = 0; i < runs.size(); ++i) {
        ChannelRun& run = runs[i];
        run.recorder = std::make_unique<CMonitorRecorder>(run.sinkName);
        ASSERT_TRUE(run.recorder->IsOpen()) << run.recorder->Error();
        run.output = std::make_unique<CSoundcardOutput>(*run.log, NewPulseOutput());
        run.output->SetChannel(static_cast<int>(i), "Tone");
    }
    std::vector<std::thread> players;
    for (ChannelRun& run : runs) {
        players.emplace_back([&run, seconds, amplitude] {
            {
                const std::lock_guard<std::mutex> lock(SoundcardLock());
                run.output->Open(run.soundcard, run.id);
            }
            // An idle null sink swallows up to about two seconds at the start: lead in with
            // silence so that most of the tone is heard.
            const std::vector<std::int16_t> leadIn(2 * 48000);
            const std::vector<std::int16_t> tone = Tone(run.frequency, amplitude, seconds);
            run.output->Write(leadIn.data(), static_cast<int>(leadIn.size()));
            run.output->Write(tone.data(), static_cast<int>(tone.size()));
            run.recorded = run.recorder->ReadSound(seconds + 10);
            run.output->Close(true);
        });
    }
    for (std::thread& player : players) {
        player.join();
    }
}

void ExpectEachSinkHeardItsTone(const std::vector<ChannelRun>& runs, double amplitude) {
    for (const ChannelRun& run : runs) {
        EXPECT_TRUE(run.output && !run.output->IsOpen());
        const auto tone = MeasureTone(run.recorded);
        EXPECT_NEAR(tone.frequency, run.frequency, 3) << run.sinkName;
        EXPECT_NEAR(tone.amplitude, amplitude, amplitude / 20) << run.sinkName;
        EXPECT_GT(tone.seconds, 1.0) << run.sinkName;
    }
}

TEST(SoundcardAudioTest, AChannelPlaysItsToneIntoItsSink) {
    KESTREL_REQUIRE_SOUND_SERVER();
    testing::CRecordingWindow window;
    SetMainWindow(&window);
    std::vector<ChannelRun> runs;
    runs.push_back(TestSinkRun(16, 1000));
    PlayTones(runs, 3.0, 8000);
    SetMainWindow(nullptr);

    const auto tone = MeasureTone(runs[0].recorded);
    EXPECT_NEAR(tone.frequency, 1000, 3);
    EXPECT_NEAR(tone.amplitude, 8000, 400);
    EXPECT_GT(tone.seconds, 1.0);
    const auto lines = window.LogLines(RegMsgZUZ::nMsgSendLogfile);
    const auto has = [&](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const auto& l) { return l.second == text; });
    };
    EXPECT_TRUE(has("Opening .......................: Kestrel_Test_Sink_16, (ID = 0)"));
    EXPECT_TRUE(has("Open"));
    EXPECT_TRUE(has("Device ........................: Kestrel_Test_Sink_16 (kestrel_sink_16)"));
    EXPECT_TRUE(has("Ready"));
    EXPECT_TRUE(has("Closing Kestrel_Test_Sink_16, (ID = 0), Reset Yes"));
    EXPECT_TRUE(has("Queue size 0"));
}

TEST(SoundcardAudioTest, FifteenChannelsPlayOnFifteenSinksAtOnce) {
    KESTREL_REQUIRE_SOUND_SERVER();
    std::vector<ChannelRun> runs;
    for (int i = 0; i < 15; ++i) {
        runs.push_back(TestSinkRun(i + 1, 500 + 100 * i));
    }
    PlayTones(runs, 3.0, 6000);
    ExpectEachSinkHeardItsTone(runs, 6000);
}

// Two cards of one make, each chosen for a channel: each channel plays on its own card, also
// after both went away and came back under new numbers; a choice kept as the plain name and the
// second card's number plays on the second card.
TEST(SoundcardAudioTest, TwinCardsEachPlayTheirOwnChannel) {
    KESTREL_REQUIRE_SOUND_SERVER();
    testing::CTestSink second("kestrel_twin_b", "Kestrel_Twin_Card");
    testing::CTestSink first("kestrel_twin_a", "Kestrel_Twin_Card");
    ASSERT_TRUE(first.IsLoaded() && second.IsLoaded());
    const unsigned firstNumber = first.Index();
    const unsigned secondNumber = second.Index();
    const auto twinRuns = [&] {
        std::vector<ChannelRun> runs;
        runs.emplace_back("kestrel_twin_a", "Kestrel_Twin_Card (1)", firstNumber, 700);
        runs.emplace_back("kestrel_twin_b", "Kestrel_Twin_Card (2)", secondNumber, 1300);
        return runs;
    };
    std::vector<ChannelRun> runs = twinRuns();
    PlayTones(runs, 2.0, 6000);
    ExpectEachSinkHeardItsTone(runs, 6000);

    // Back in the other order: the server now lists the first card first.
    first.Unload();
    second.Unload();
    first.Load();
    second.Load();
    ASSERT_NE(first.Index(), firstNumber);
    ASSERT_NE(second.Index(), secondNumber);
    runs = twinRuns();
    PlayTones(runs, 2.0, 6000);
    ExpectEachSinkHeardItsTone(runs, 6000);

    runs.clear();
    runs.emplace_back("kestrel_twin_b", "Kestrel_Twin_Card", second.Index(), 900);
    PlayTones(runs, 2.0, 6000);
    ExpectEachSinkHeardItsTone(runs, 6000);
}

}  // namespace
}  // namespace kestrel
