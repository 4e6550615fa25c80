// The soundcard ring against a scripted device, where exact buffer counts matter.
#include "engine/SoundcardOutput.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "core/AppState.h"
#include "core/RegisteredMessages.h"
#include "tests/support/LogThread.h"
#include "tests/support/RecordingWindow.h"

namespace kestrel {
namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

// A device that plays only when the test says so.
class CFakeDevice : public IAudioOutput {
  public:
    int Open(const std::string&, unsigned, const AudioFormat& format) override {
        calls.emplace_back("open");
        lastFormat = format;
        open = openResult == kAudioOk;
        return openResult;
    }
    int Pause() override {
        calls.emplace_back("pause");
        return pauseResult;
    }
    int Restart() override {
        calls.emplace_back("restart");
        return restartResult;
    }
    int Write(const void*, std::size_t bytes) override {
        ++writes;
        if (writeResult != kAudioOk) {
            return writeResult;
        }
        written += bytes;
        return kAudioOk;
    }
    std::uint64_t QueuedBytes() override {
        ++queries;
        return written - played;
    }
    std::uint64_t Underflows() override { return underflows; }
    bool TakeBacklogReport(AudioBacklog& backlog) override {
        if (reports.empty()) {
            return false;
        }
        backlog = reports.front();
        reports.pop_front();
        return true;
    }
    int Reset() override {
        calls.emplace_back("reset");
        played = written;
        return kAudioOk;
    }
    int Close() override {
        calls.emplace_back("close");
        if (!closeResults.empty()) {
            const int result = closeResults.front();
            closeResults.pop_front();
            return result;
        }
        open = false;
        return kAudioOk;
    }
    bool IsOpen() const override { return open; }
    int CheckOpen() override { return open ? checkResult : kAudioInvalidHandle; }
    bool IsOpenOn(const std::string&, unsigned) override { return open; }
    std::string LastErrorDetail() const override { return detail; }
    std::string DeviceText() const override { return "Speakers (speakers_0)"; }

    // Plays n whole buffers.
    void Play(int buffers) { played += static_cast<std::uint64_t>(buffers) * 4096; }
    int Count(const std::string& call) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }

    std::vector<std::string> calls;
    AudioFormat lastFormat;
    bool open = false;
    int openResult = kAudioOk;
    int pauseResult = kAudioOk;
    int restartResult = kAudioOk;
    int writeResult = kAudioOk;
    int checkResult = kAudioOk;
    std::deque<int> closeResults;
    std::string detail;
    int writes = 0;
    int queries = 0;  // of QueuedBytes
    std::uint64_t written = 0;
    std::uint64_t played = 0;
    std::uint64_t underflows = 0;
    std::deque<AudioBacklog> reports;  // the device's own reports, one taken at a time
};

using testing::CLogThread;

class SoundcardOutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetMainWindow(&m_window);
        auto device = std::make_unique<CFakeDevice>();
        m_device = device.get();
        m_output = std::make_unique<CSoundcardOutput>(m_logThread, std::move(device));
        m_output->SetChannel(3, "Tower");
    }
    void TearDown() override { SetMainWindow(nullptr); }

    Lines TakeLines() {
        Lines lines = m_window.LogLines(RegMsgZUZ::nMsgSendLogfile);
        m_window.Take();
        return lines;
    }
    void WriteBuffers(int buffers) {
        const std::vector<std::int16_t> samples(
            static_cast<std::size_t>(buffers) * CSoundcardOutput::kSamplesPerBuffer, 100);
        m_output->Write(samples.data(), static_cast<int>(samples.size()));
    }

    testing::CRecordingWindow m_window;
    CLogThread m_logThread;
    CFakeDevice* m_device = nullptr;
    std::unique_ptr<CSoundcardOutput> m_output;
};

TEST(WaveErrorTextTest, FormatsTextAndCode) {
    EXPECT_EQ(WaveErrorText(0), "OK, Error code 0");
    EXPECT_EQ(WaveErrorText(4), "Device already allocated, Error code 4");
    EXPECT_EQ(WaveErrorText(12),
              "Handle being used simultaneously on another thread (eg callback), Error code 12");
    EXPECT_EQ(WaveErrorText(21), "More data to be returned, Error code 21");
    EXPECT_EQ(WaveErrorText(33), "Unknown error, Error code 33");
    EXPECT_EQ(WaveErrorText(-1), "Unknown error, Error code -1");
}

TEST_F(SoundcardOutputTest, OpenLogsTheFormatAndLeavesTheDevicePausedAndEmpty) {
    m_output->Open("Speakers", 7);
    const Lines expected = {
        {"Output Soundcard", "Channel .......................: 3, Tower"},
        {"", "Opening .......................: Speakers, (ID = 7)"},
        {"", "WAVEFORMATEX.cbSize ...........: 18"},
        {"", "WAVEFORMATEX.wFormatTag .......: 1"},
        {"", "WAVEFORMATEX.nChannels ........: 1"},
        {"", "WAVEFORMATEX.nSamplesPerSec ...: 48000"},
        {"", "WAVEFORMATEX.nAvgBytesPerSec ..: 96000"},
        {"", "WAVEFORMATEX.nBlockAlign ......: 2"},
        {"", "WAVEFORMATEX.wBitsPerSample ...: 16"},
        {"", "Open"},
        {"", "Adding buffers"},
        {"", "Buffers to add ................: 200"},
        {"", "Buffer size ...................: 4096 bytes"},
        {"", "Ready"},
        {"", "Device ........................: Speakers (speakers_0)"},
        {"", ""},
    };
    EXPECT_EQ(TakeLines(), expected);
    EXPECT_TRUE(m_output->IsOpen());
    EXPECT_TRUE(m_output->IsPaused());
    EXPECT_EQ(m_output->CountQueued(), 0);
    EXPECT_EQ(m_device->calls, (std::vector<std::string>{"open", "pause"}));
    EXPECT_EQ(m_device->lastFormat.sampleRate, 48000);
}

TEST_F(SoundcardOutputTest, BuffersFillInWholeStepsAndTheTwentyFirstStartsPlayback) {
    m_output->Open("Speakers", 7);
    const std::vector<std::int16_t> samples(2047, 5);
    m_output->Write(samples.data(), 2047);
    EXPECT_EQ(m_device->writes, 0);
    EXPECT_EQ(m_output->StagedSamples(), 2047);
    m_output->Write(samples.data(), 1);
    EXPECT_EQ(m_device->writes, 1);
    EXPECT_EQ(m_output->RingCounter(), 1);
    EXPECT_EQ(m_output->StagedSamples(), 0);

    WriteBuffers(19);  // buffers 1 .. 19: 20 queued, still paused
    EXPECT_EQ(m_output->CountQueued(), 20);
    EXPECT_TRUE(m_output->IsPaused());
    EXPECT_EQ(m_device->Count("restart"), 0);
    WriteBuffers(1);  // ring index 20
    EXPECT_FALSE(m_output->IsPaused());
    EXPECT_EQ(m_device->Count("restart"), 1);
    EXPECT_EQ(m_device->Count("pause"), 1);  // only the open's

    // Nothing written but zero or negative counts: nothing changes.
    m_output->Write(samples.data(), 0);
    m_output->Write(samples.data(), -5);
    EXPECT_EQ(m_device->writes, 21);
}

TEST_F(SoundcardOutputTest, RunningDryPausesAndTwentyOneBuffersRestartWhereverTheRingStands) {
    m_output->Open("Speakers", 7);
    WriteBuffers(57);
    ASSERT_FALSE(m_output->IsPaused());
    m_device->Play(57);
    m_device->underflows = 1;  // the device says it ran out
    WriteBuffers(1);
    EXPECT_TRUE(m_output->IsPaused());
    EXPECT_EQ(m_device->Count("pause"), 2);
    EXPECT_EQ(m_output->Underruns(), 1u);
    WriteBuffers(19);
    EXPECT_TRUE(m_output->IsPaused());
    WriteBuffers(1);  // the 21st since the pause, at ring index 77
    EXPECT_FALSE(m_output->IsPaused());
    EXPECT_EQ(m_output->RingCounter(), 78);
    EXPECT_EQ(m_device->Count("restart"), 2);
    // One report is one pause: the next writes go on playing.
    WriteBuffers(5);
    EXPECT_FALSE(m_output->IsPaused());
    EXPECT_EQ(m_output->Underruns(), 1u);
}

// A channel whose sound comes in long, uneven runs asks for a deeper start: the ring then starts
// the device only once that much is queued, after an open and after running dry alike, within
// its bounds.
TEST_F(SoundcardOutputTest, TheStartDepthAskedForDecidesWhenPlaybackStarts) {
    struct Case {
        int samples;
        int buffers;
    };
    constexpr int kBuffer = CSoundcardOutput::kSamplesPerBuffer;
    for (const Case& c : {Case{0, 21}, Case{20 * kBuffer, 21}, Case{21 * kBuffer + 1, 22},
                          Case{151776, 75}, Case{1 << 30, CSoundcardOutput::kMaxStartBuffers}}) {
        SCOPED_TRACE(c.samples);
        m_output->SetStartDepth(c.samples);
        EXPECT_EQ(m_output->StartBuffers(), c.buffers);
        m_output->Open("Speakers", 7);
        const int restarts = m_device->Count("restart");
        WriteBuffers(c.buffers - 1);
        EXPECT_TRUE(m_output->IsPaused());
        WriteBuffers(1);
        EXPECT_FALSE(m_output->IsPaused());
        EXPECT_EQ(m_device->Count("restart"), restarts + 1);
        // Run dry: the same depth starts it again.
        m_device->Play(c.buffers);
        ++m_device->underflows;
        WriteBuffers(c.buffers - 1);
        EXPECT_TRUE(m_output->IsPaused());
        WriteBuffers(1);
        EXPECT_FALSE(m_output->IsPaused());
        m_output->Close(true);
    }
}

// A device driven at a large latency takes seconds of sound at once and then nothing for as
// long, while it plays steadily: right after each such take, nothing seems queued.
TEST_F(SoundcardOutputTest, ADeviceThatTakesSoundInBurstsNeitherPausesNorDrops) {
    m_output->Open("Speakers", 7);
    constexpr int kBurstBuffers = 47;                    // about 2 s
    for (int written = 1; written <= 1500; ++written) {  // about 64 s
        WriteBuffers(1);
        if (written > CSoundcardOutput::kStartBuffers && written % kBurstBuffers == 0) {
            m_device->played = m_device->written;  // all of it taken at once
        }
    }
    EXPECT_EQ(m_device->Count("pause"), 1);  // only the open's
    EXPECT_EQ(m_device->Count("restart"), 1);
    EXPECT_FALSE(m_output->IsPaused());
    EXPECT_EQ(m_output->Underruns(), 0u);
    EXPECT_EQ(m_output->DroppedBuffers(), 0u);
    EXPECT_EQ(m_device->writes, 1500);
}

TEST_F(SoundcardOutputTest, AFullRingDropsNewBuffersInsteadOfOverwritingQueuedOnes) {
    m_output->Open("Speakers", 7);
    WriteBuffers(200);
    EXPECT_EQ(m_output->CountQueued(), 200);
    TakeLines();
    WriteBuffers(3);
    EXPECT_EQ(m_device->writes, 200);
    EXPECT_EQ(m_output->DroppedBuffers(), 3u);
    EXPECT_EQ(m_output->RingCounter(), 200);
    const Lines lines = TakeLines();
    ASSERT_EQ(lines.size(), 1u);  // at most one line a second
    EXPECT_EQ(lines[0],
              (std::pair<std::string, std::string>{
                  "Write Soundcard", "Channel 3, ring buffer 0 still queued, 1 buffers dropped"}));
    m_device->Play(1);  // ring buffer 0 played: it takes the next buffer
    WriteBuffers(1);
    EXPECT_EQ(m_device->writes, 201);
    EXPECT_EQ(m_output->RingCounter(), 1);
    EXPECT_EQ(m_output->DroppedBuffers(), 3u);
}

// Every channel's device may share one lock, so a buffer asks the device once what is queued,
// while it writes; only a ring that seems full by the last answer asks again before it.
TEST_F(SoundcardOutputTest, EachBufferAsksTheDeviceOnceWhatIsQueued) {
    m_output->Open("Speakers", 7);
    WriteBuffers(30);
    EXPECT_EQ(m_device->queries, 30);
    m_device->Play(10);
    WriteBuffers(1);
    EXPECT_EQ(m_output->QueuedAtLastWrite(), 20);  // the 30 before it, less the 10 played
    EXPECT_EQ(m_device->queries, 31);
    WriteBuffers(169);  // the ring's last buffer: still room
    EXPECT_EQ(m_device->queries, 200);
    EXPECT_EQ(m_output->DroppedBuffers(), 0u);
    WriteBuffers(10);  // the ten played by the last answer are reused without asking again
    EXPECT_EQ(m_device->writes, 210);
    EXPECT_EQ(m_device->queries, 210);
    EXPECT_EQ(m_output->DroppedBuffers(), 0u);
    EXPECT_EQ(m_output->QueuedAtLastWrite(), 199);
}

// A device whose server stood still while the channel wrote on plays its sound late, though by
// the ring's count, carried forward from the device's last word, it has played it: the device's
// fresh report shows what it holds. Holding more than a second beyond what it would hold had it
// played on, it drops all it holds at once, and the ring starts again as after an open.
TEST_F(SoundcardOutputTest, ADeviceFarBehindDropsWhatItHoldsAndTheRingStartsAgain) {
    m_output->Open("Speakers", 7);
    WriteBuffers(30);
    m_device->Play(9);  // playing steadily, 21 queued
    ASSERT_FALSE(m_output->IsPaused());
    TakeLines();
    // Ten seconds later, it holds ten seconds, and its output 150 ms more.
    m_device->reports.push_back(
        {960000, 150000, std::chrono::steady_clock::now() + std::chrono::seconds(10)});
    WriteBuffers(1);
    const Lines expected = {
        {"Write Soundcard", "Channel 3, 10150 ms behind, 10000 ms of queued sound dropped"}};
    EXPECT_EQ(TakeLines(), expected);
    EXPECT_EQ(m_device->calls,
              (std::vector<std::string>{"open", "pause", "restart", "pause", "reset"}));
    EXPECT_TRUE(m_output->IsPaused());
    EXPECT_EQ(m_output->QueuedAtLastWrite(), 0);  // nothing ahead of the buffer after the drop
    EXPECT_EQ(m_output->CountQueued(), 1);
    WriteBuffers(19);
    EXPECT_TRUE(m_output->IsPaused());
    WriteBuffers(1);  // the 21st since the drop
    EXPECT_FALSE(m_output->IsPaused());
    EXPECT_EQ(m_device->Count("restart"), 2);
    EXPECT_EQ(m_output->CountQueued(), 21);
    EXPECT_EQ(m_output->Underruns(), 0u);
    EXPECT_EQ(m_output->DroppedBuffers(), 0u);
    EXPECT_EQ(m_device->writes, 51);
}

// Only what the device holds beyond the ring's own queue, played on in real time since the ring
// started it, counts: not the channel's own bursts, nor what the device's output holds.
TEST_F(SoundcardOutputTest, OnlyASecondHeldBeyondTheRingsOwnQueueDropsTheSound) {
    constexpr std::uint64_t kSecond = 96000;
    constexpr std::uint64_t kBuffer = 4096;
    const struct {
        int buffers;         // written at once after the open
        std::uint64_t held;  // what the device reports
        std::uint64_t outputUsec;
        int secondsLater;  // when its report came
        bool drops;
    } cases[] = {
        {21, 21 * kBuffer + kSecond - kBuffer, 0, 0, false},
        {21, 21 * kBuffer + kSecond - kBuffer, 5000000, 0, false},
        {21, 21 * kBuffer + kSecond + kBuffer, 0, 0, true},
        {117, 117 * kBuffer, 0, 0, false},  // five seconds written at once
        {117, 117 * kBuffer, 0, 3, true},   // and all of them still held three seconds later
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.buffers << " buffers, " << c.held << " held "
                                          << c.secondsLater << " s later");
        m_output->Open("Speakers", 7);
        WriteBuffers(c.buffers);
        m_device->calls.clear();
        m_device->reports.push_back(
            {c.held, c.outputUsec,
             std::chrono::steady_clock::now() + std::chrono::seconds(c.secondsLater)});
        WriteBuffers(1);
        EXPECT_TRUE(m_device->reports.empty());
        EXPECT_EQ(m_device->Count("reset"), c.drops ? 1 : 0);
        EXPECT_EQ(m_output->IsPaused(), c.drops);
    }
}

TEST_F(SoundcardOutputTest, CloseResetsWaitsAndLogs) {
    m_output->Close(true);  // not open: nothing at all
    EXPECT_TRUE(TakeLines().empty());
    EXPECT_TRUE(m_device->calls.empty());

    m_output->Open("Speakers", 7);
    WriteBuffers(30);
    TakeLines();
    m_output->SetChannel(4, "Approach");
    m_output->Close(true);
    const Lines expected = {
        {"Output Soundcard", "Channel 4, Approach"},
        {"", "Closing Speakers, (ID = 7), Reset Yes"},
        {"Output Soundcard", "Queue size 0"},
        {"Output Soundcard", "Closed after 0 ms"},
        {"", ""},
    };
    EXPECT_EQ(TakeLines(), expected);
    EXPECT_FALSE(m_output->IsOpen());
    EXPECT_EQ(m_device->Count("reset"), 1);
    WriteBuffers(1);  // dropped while closed
    EXPECT_EQ(m_device->writes, 30);
}

TEST_F(SoundcardOutputTest, CloseIsBoundedWhenTheDeviceNeverLetsGo) {
    m_output->Open("Speakers", 7);
    WriteBuffers(5);
    TakeLines();
    m_device->closeResults = {kAudioStillPlaying, kAudioStillPlaying, kAudioOk};
    m_output->Close(false);  // nothing plays: the drain gives up after 100 rounds
    Lines lines = TakeLines();
    ASSERT_EQ(lines.size(), 2u + 100u + 2u);
    EXPECT_EQ(lines[1].second, "Closing Speakers, (ID = 7), Reset No");
    EXPECT_EQ(lines[2].second, "Queue size 5");
    EXPECT_EQ(lines[101].second, "Queue size 5");
    EXPECT_EQ(lines[102].second, "Closed after 1020 ms");
    EXPECT_FALSE(m_output->IsOpen());

    m_output->Open("Speakers", 7);
    TakeLines();
    m_device->closeResults = {kAudioInvalidHandle};
    m_output->Close(true);
    lines = TakeLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], (std::pair<std::string, std::string>{
                            "Output Soundcard", "Error Handle is invalid, Error code 5"}));
    EXPECT_EQ(lines[4].second, "Closed after 0 ms");
    EXPECT_FALSE(m_output->IsOpen());
}

TEST_F(SoundcardOutputTest, FailedOpenLogsTheReasonAndDropsTheAudio) {
    m_device->openResult = kAudioNoDriver;
    m_device->detail = "cannot connect to the sound server: Connection refused";
    m_output->Open("Speakers", 7);
    const Lines lines = TakeLines();
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[9], (std::pair<std::string, std::string>{
                            "", "Error opening Speakers (ID = 7) at 48000Hz -"}));
    EXPECT_EQ(lines[10].second, "No device driver present, Error code 6");
    EXPECT_EQ(lines[11].second, "cannot connect to the sound server: Connection refused");
    EXPECT_EQ(lines[12].second, "");
    EXPECT_FALSE(m_output->IsOpen());
    WriteBuffers(2);
    EXPECT_EQ(m_device->writes, 0);
    m_output->Close(true);
    EXPECT_TRUE(TakeLines().empty());
}

TEST_F(SoundcardOutputTest, PauseAndRestartFailuresAreLoggedAndPlayGoesOn) {
    m_device->pauseResult = kAudioError;
    m_device->restartResult = kAudioInvalidHandle;
    m_output->Open("Speakers", 7);
    Lines lines = TakeLines();
    EXPECT_EQ(lines[10].second, "Error pausing Speakers (ID = 7) -");
    EXPECT_EQ(lines[11].second, "Unspecified error, Error code 1");
    EXPECT_EQ(lines[12].second, "");
    EXPECT_EQ(lines.back().second, "");
    EXPECT_TRUE(m_output->IsOpen());
    WriteBuffers(21);
    lines = TakeLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (std::pair<std::string, std::string>{
                            "Write Soundcard", "Error restarting Speakers (ID = 7) -"}));
    EXPECT_EQ(lines[1], (std::pair<std::string, std::string>{"Write Soundcard",
                                                             "Handle is invalid, Error code 5"}));
    // A blank separator line has the empty source, whatever heading the lines above had.
    EXPECT_EQ(lines[2], (std::pair<std::string, std::string>{"", ""}));
    EXPECT_FALSE(m_output->IsPaused());
}

TEST_F(SoundcardOutputTest, AWriteFailureClosesTheSoundcard) {
    m_output->Open("Speakers", 7);
    WriteBuffers(2);
    TakeLines();
    m_device->writeResult = kAudioError;
    m_device->detail = "the stream has ended";
    WriteBuffers(3);
    const Lines lines = TakeLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0],
              (std::pair<std::string, std::string>{
                  "Write Soundcard", "Error writing buffer 2 - Unspecified error, Error code 1"}));
    EXPECT_EQ(lines[1].second, "the stream has ended");
    EXPECT_EQ(lines[2].second, "");
    EXPECT_EQ(lines[3].second, "Channel 3, Tower");
    EXPECT_EQ(lines[4].second, "Closing Speakers, (ID = 7), Reset Yes");
    EXPECT_FALSE(m_output->IsOpen());
    EXPECT_EQ(m_device->writes, 3);  // the two buffers after the failure were dropped
}

TEST_F(SoundcardOutputTest, OpeningAgainClosesFirstAndStartsAFreshRing) {
    m_output->Open("Speakers", 7);
    WriteBuffers(25);
    TakeLines();
    m_output->Open("Headphones", 2);
    const Lines lines = TakeLines();
    EXPECT_EQ(lines[1].second, "Closing Speakers, (ID = 7), Reset Yes");
    EXPECT_EQ(m_output->RingCounter(), 0);
    EXPECT_TRUE(m_output->IsPaused());
    EXPECT_EQ(m_output->CountQueued(), 0);
}

}  // namespace
}  // namespace kestrel
