// A channel keeps its sound when its soundcard comes and goes, and when its set is applied
// again: the whole program fed by a console on loopback, playing into null sinks of the private
// sound server that the test loads and unloads itself, heard through `parec`.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/DemodMode.h"
#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "core/RegistryOptions.h"
#include "core/SettingsStore.h"
#include "definitions/ChannelDefns.h"
#include "definitions/DefnsWriter.h"
#include "display/ChannelGridModel.h"
#include "display/ViewCommands.h"
#include "engine/SoundcardList.h"
#include "engine/TwinNumbers.h"
#include "shell/HeadlessApp.h"
#include "shell/OptionsGridSettings.h"
#include "shell/WorkerChannelEngine.h"
#include "tests/console/ConsoleTestSupport.h"
#include "tests/display/GridFakes.h"
#include "tests/display/GridSets.h"
#include "tests/engine/SoundTestSupport.h"
#include "tests/integration/ToneConsole.h"
#include "tests/support/HeadlessGlobals.h"
#include "tests/support/ProgressWatcher.h"
#include "tests/support/PumpedCallQueue.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/SinkListener.h"
#include "tests/support/SkippedJudgement.h"
#include "tests/support/TempDir.h"
#include "tools/console-sim/ConsoleSimulator.h"

namespace kestrel {
namespace {

using testing::Continuity;
using testing::CSinkListener;

constexpr int kRate = 192000;

using testing::CTestSink;

// A null sink of the test's own on the private server (loaded at once), named apart from any
// other test process's.
std::unique_ptr<CTestSink> OwnSink(int n) {
    const std::string tag = std::to_string(getpid()) + "_" + std::to_string(n);
    return std::make_unique<CTestSink>("kestrel_keep_" + tag, "Kestrel_Keep_" + tag);
}

class KeepingSoundTest : public ::testing::Test {
  protected:
    void TearDown() override {
        if (m_app) {
            m_app->Shutdown();
        }
        m_app.reset();
        m_simulator.reset();
    }

    // A console whose stream carries a tone at 10 kHz + 20 kHz * k for each channel k, which
    // each channel (tuned 1 kHz below it, upper side band) hears as 1 kHz.
    void StartConsole(int channels) {
        std::vector<int> offsets;
        for (int k = 0; k < channels; ++k) {
            offsets.push_back(ToneOffset(k));
        }
        m_simulator = testing::StartToneConsole(kRate, offsets);
        ASSERT_TRUE(m_simulator);
        m_app = testing::StartCountingGaps(m_nGaps);
        ASSERT_TRUE(m_app);
    }
    // Connects and runs until channel k has demodulated its first unit.
    void Connect(int k) {
        testing::ConnectToConsole(*m_app, *m_simulator);
        ASSERT_TRUE(
            m_app->RunUntil([&] { return Demod(k).UnitsRun() > 0; }, std::chrono::seconds(20)));
    }
    static int ToneOffset(int k) { return 10000 + 20000 * k; }

    CDemodThread& Demod(int k) { return m_app->Threads().Demod(k); }
    // Runs the program's loop until the channel's soundcard is open (or not), for at most limit;
    // returns how long that took.
    std::chrono::milliseconds WaitSoundcard(int k, bool open, std::chrono::seconds limit) {
        const auto start = std::chrono::steady_clock::now();
        m_app->RunUntil([&] { return Demod(k).Soundcard().IsOpen() == open; }, limit);
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
    }
    bool Hear(CSinkListener& listener) {
        return m_app->RunUntil([&] { return listener.Judge().heard; }, std::chrono::seconds(20));
    }
    // Loads the sink that channel 0 wants: within a try (2 s) its soundcard is open, and it plays.
    void LoadAndHear(CTestSink& sink) {
        sink.Load();
        ASSERT_TRUE(sink.IsLoaded());
        const auto reopened = WaitSoundcard(0, true, std::chrono::seconds(20));
        ASSERT_TRUE(Demod(0).Soundcard().IsOpen());
        EXPECT_LT(reopened, std::chrono::seconds(3));
        CSinkListener listener(sink.Name(), 0);
        EXPECT_TRUE(Hear(listener));
    }
    // Whether the machine, not the program, fell behind while the channels were watched.
    bool FellBehind(const testing::CProgressWatcher& progress) const {
        const auto stallLimit = std::chrono::milliseconds(2 * 65536LL * 1000 / kRate);
        return progress.MachineFellBehind(static_cast<std::uint64_t>(m_nGaps.load()), 0,
                                          stallLimit);
    }
    std::string WhyNotJudged(const testing::CProgressWatcher& progress) const {
        return "the machine could not keep up with the stream (" + std::to_string(m_nGaps.load()) +
               " sequence gaps, channels stalled up to " +
               std::to_string(progress.LongestStall().count()) +
               " ms, tasks waited for a processor " +
               std::to_string(static_cast<int>(100 * progress.CpuPressure())) +
               " % of the time); continuity is not judged";
    }
    long CountLogLines(const std::string& prefix) const {
        long count = 0;
        for (const auto& [source, text] : m_globals.Log().LogLines(RegMsgZUZ::nMsgAddText)) {
            count += text.rfind(prefix, 0) == 0 ? 1 : 0;
        }
        return count;
    }

    testing::CHeadlessGlobals m_globals;  // first: put back after the program has gone
    std::unique_ptr<sim::CConsoleSimulator> m_simulator;
    std::unique_ptr<CHeadlessApp> m_app;
    std::atomic<long> m_nGaps{0};
};

// The soundcard a channel names is not there: the open fails once in the log, and is tried
// again, quietly, until the card appears; then the channel plays on it.
TEST_F(KeepingSoundTest, ASoundcardThatIsNotThereIsOpenedOnceItAppears) {
    KESTREL_REQUIRE_SOUND_SERVER();
    const std::unique_ptr<CTestSink> card = OwnSink(1);
    CTestSink& sink = *card;
    sink.Unload();  // not there yet
    StartConsole(1);
    m_app->ApplyChannel({0, "Later", ToneOffset(0) - 1000, DemodMode::kUsb, 300, 2700,
                         sink.Description(), 4000000});
    Connect(0);
    // Long enough for two more tries.
    m_app->RunUntil([] { return false; }, std::chrono::milliseconds(4500));
    EXPECT_FALSE(Demod(0).Soundcard().IsOpen());
    EXPECT_EQ(CountLogLines("Error opening " + sink.Description()), 1);

    LoadAndHear(sink);
    EXPECT_EQ(CountLogLines("Error opening " + sink.Description()), 1);
    EXPECT_EQ(CountLogLines("Ready"), 1);
}

// The card goes away while the channel plays, and comes back: the channel plays on it again.
TEST_F(KeepingSoundTest, ASoundcardLostWhilePlayingPlaysAgainWhenItIsBack) {
    KESTREL_REQUIRE_SOUND_SERVER();
    const std::unique_ptr<CTestSink> card = OwnSink(2);
    CTestSink& sink = *card;
    ASSERT_TRUE(sink.IsLoaded());
    StartConsole(1);
    m_app->ApplyChannel({0, "Pulled", ToneOffset(0) - 1000, DemodMode::kUsb, 300, 2700,
                         sink.Description(), 4000000});
    Connect(0);
    {
        CSinkListener listener(sink.Name(), 0);
        ASSERT_TRUE(Hear(listener));
    }
    sink.Unload();
    WaitSoundcard(0, false, std::chrono::seconds(20));
    ASSERT_FALSE(Demod(0).Soundcard().IsOpen()) << "the lost card was not noticed";

    LoadAndHear(sink);
    EXPECT_EQ(CountLogLines("Ready"), 2);
}

// The card goes away while the channel plays, and the number kept with its name is another
// card's (a number from an earlier session): meanwhile the channel plays nowhere, not on the card
// of its number, and it plays on its own card again once that is back.
TEST_F(KeepingSoundTest, ALostSoundcardIsNotReplacedByTheCardOfItsNumber) {
    KESTREL_REQUIRE_SOUND_SERVER();
    const std::unique_ptr<CTestSink> card = OwnSink(3);
    const std::unique_ptr<CTestSink> numbered = OwnSink(4);
    ASSERT_TRUE(card->IsLoaded() && numbered->IsLoaded());
    StartConsole(1);
    m_app->ApplyChannel({0, "Chan05", ToneOffset(0) - 1000, DemodMode::kUsb, 300, 2700,
                         card->Description(), numbered->Index()});
    Connect(0);
    CSinkListener elsewhere(numbered->Name(), 0);
    {
        CSinkListener listener(card->Name(), 0);
        ASSERT_TRUE(Hear(listener));
    }
    card->Unload();
    WaitSoundcard(0, false, std::chrono::seconds(20));
    ASSERT_FALSE(Demod(0).Soundcard().IsOpen()) << "the lost card was not noticed";
    // Long enough for two more tries, and for an idle sink to let through what it held.
    m_app->RunUntil([] { return false; }, std::chrono::milliseconds(6000));
    EXPECT_FALSE(Demod(0).Soundcard().IsOpen());

    LoadAndHear(*card);
    elsewhere.Stop();
    EXPECT_FALSE(elsewhere.Judge().heard) << "the channel played on the card of its number";
    // Opened twice, both times on its own card.
    EXPECT_EQ(CountLogLines("Ready"), 2);
    EXPECT_EQ(CountLogLines("Device ........................: " + card->Description() + " ("), 2);
}

// A channel set written on another platform names its card by a name no output here has, and
// by a number that is one of the outputs here: the channel plays nothing, not on that output.
TEST_F(KeepingSoundTest, AStoredCardThatIsNotListedPlaysNothingOnTheOutputOfItsNumber) {
    KESTREL_REQUIRE_SOUND_SERVER();
    const std::unique_ptr<CTestSink> numbered = OwnSink(5);
    ASSERT_TRUE(numbered->IsLoaded());
    const std::string speakers = "Speakers (Realtek High Definition Audio)";
    testing::CTempDir folder;
    const std::string path = (folder / CChannelDefns::kFileName).string();
    std::ofstream(path)
        << "<?xml version=\"1.0\"?>\n"
        << "<Vantreco-Kestrel xml:lang=\"EN\" Description=\"Channel definitions\">\n"
        << "<Defn Title=\"Shack\" EnableCenter=\"0\" CenterFrequency=\"0\">\n"
        << "<Channel SoundcardName=\"" << speakers << "\" Title=\"FT8\" Audio=\"1\" Enable=\"1\" "
        << "BandwidthHz=\"3000\" FilterHigh=\"2700\" FilterLow=\"300\" FilterWidth=\"2400\" "
        << "Frequency=\"" << ToneOffset(0) - 1000 << "\" Mode=\"1\" SoundcardIndex=\""
        << numbered->Index() << "\" />\n</Defn>\n</Vantreco-Kestrel>\n";
    CChannelDefns defns;
    ASSERT_TRUE(defns.LoadFile(path).Ok());
    ASSERT_EQ(defns.GetCount(), 1U);
    const CDefnChannel& channel = *defns.GetAt(0)->GetChannel(0);
    ASSERT_EQ(channel.m_strSoundcardName, speakers);

    StartConsole(1);
    CSinkListener listener(numbered->Name(), 0);
    // The set's centre is off and the console's stream is centred on 0 Hz.
    m_app->ApplyChannel({0, channel.m_strTitle, static_cast<int>(channel.m_nFrequency),
                         channel.m_nMode, channel.m_nFilterLow, channel.m_nFilterHigh,
                         channel.m_strSoundcardName,
                         static_cast<unsigned>(channel.m_nSoundcardIndex)});
    Connect(0);
    // Long enough for the sound to pass an idle sink, had the channel opened it.
    m_app->RunUntil([] { return false; }, std::chrono::milliseconds(6000));
    listener.Stop();
    EXPECT_FALSE(listener.Judge().heard) << "the channel played on the output of its number";
    EXPECT_FALSE(Demod(0).Soundcard().IsOpen());
    EXPECT_EQ(CountLogLines("Error opening " + speakers), 1);
    EXPECT_EQ(CountLogLines("Ready"), 0);
}

// Choosing the same set again and laying the grid out anew keeps every channel playing: the
// recordings across both show no gap.
TEST_F(KeepingSoundTest, ApplyingTheSetAgainAndANewLayoutKeepTheSoundGoing) {
    KESTREL_REQUIRE_SOUND_SERVER();
    constexpr int kChannels = 2;
    std::vector<std::unique_ptr<CTestSink>> sinks;
    for (int k = 0; k < kChannels; ++k) {
        sinks.push_back(OwnSink(10 + k));
        ASSERT_TRUE(sinks.back()->IsLoaded());
    }
    StartConsole(kChannels);

    // The grid as the window runs it, on the program's own Demod threads; the console's centre
    // is the stream's (0 here), so the channels' frequencies are their offsets.
    testing::CTempDir folder;
    CChannelDefns defns;
    std::vector<testing::ChannelSpec> channels;
    for (int k = 0; k < kChannels; ++k) {
        channels.push_back({.frequency = static_cast<std::uint32_t>(ToneOffset(k) - 1000),
                            .title = "Tone " + std::to_string(k + 1),
                            .audio = true,
                            .soundcard = sinks[static_cast<std::size_t>(k)]->Description(),
                            .soundcardIndex = 4000000,
                            .mode = DemodMode::kUsb,
                            .bandwidth = 3000});
    }
    defns.Add(testing::MakeSet("Tones", channels));
    CWorkerChannelEngine engine(m_app->Threads());
    testing::CFakeConsole console;
    console.linkOpen = false;
    CDefnsWriter writer((folder.Path() / "defns.xml").string());
    testing::CPumpedCallQueue ui;
    COptionsGridSettings settings;
    CChannelGridModel grid(engine, console, settings, defns, writer, ui);
    Options::Set(Options::kViewShowConsole, true);
    Options::Set(Options::kViewDecoderRows, 1);
    Options::Set(Options::kViewDecoderColumns, 3);
    grid.LoadSettings();
    grid.SetClientSize(608, 300);
    ASSERT_TRUE(grid.SelectChannelSet(ViewCommand::kSetFirst));
    for (int k = 1; k <= kChannels; ++k) {  // pane 0 follows the console
        Demod(k).GetChannel().SetOffset(ToneOffset(k - 1) - 1000);
    }
    m_app->Threads().DataMain().SetDemodulation(true);
    Connect(1);

    std::vector<std::unique_ptr<CSinkListener>> listeners;
    for (const auto& sink : sinks) {
        listeners.push_back(std::make_unique<CSinkListener>(sink->Name(), 0));
    }
    testing::CProgressWatcher progress([&] {
        std::uint64_t units = 0;
        for (int k = 1; k <= kChannels; ++k) {
            units += Demod(k).UnitsRun();
        }
        return units;
    });
    const auto heardFor = [&](int blocks) {
        for (const auto& listener : listeners) {
            if (listener->Judge().blocks < blocks) {
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(m_app->RunUntil([&] { return heardFor(20); }, std::chrono::seconds(30)));

    grid.SelectChannelSet(ViewCommand::kSetFirst);
    m_app->RunUntil([] { return false; }, std::chrono::seconds(1));
    grid.SetLayoutCell(6);  // 2 rows of 2: both channels stay in sight
    m_app->RunUntil([&] { return heardFor(60); }, std::chrono::seconds(30));
    progress.Stop();
    for (auto& listener : listeners) {
        listener->Stop();
    }

    if (FellBehind(progress)) {
        GTEST_SKIP() << testing::NoteSkippedJudgement(WhyNotJudged(progress));
    }
    for (int k = 0; k < kChannels; ++k) {
        const Continuity c = listeners[static_cast<std::size_t>(k)]->Judge();
        SCOPED_TRACE("channel " + std::to_string(k + 1));
        ASSERT_TRUE(c.heard);
        EXPECT_GE(c.blocks, 60);
        EXPECT_GE(c.Share(), 0.99)
            << c.carrying << " of " << c.blocks << " blocks, " << c.gapped << " with a gap";
    }
    EXPECT_EQ(CountLogLines("Closing Kestrel_Keep"), 0);
}

// Three cards of one make ("twins"), each with a channel of its own playing a tone of its own,
// numbered by a memory of the test's own.
class TwinCardsTest : public KeepingSoundTest {
  protected:
    static constexpr int kTwins = 3;

    TwinCardsTest() {
        CTwinNumbers::Outputs().UseFile(m_settings / CTwinNumbers::kFileName);
        for (const char twin : {'a', 'b', 'c'}) {
            m_cards.push_back(std::make_unique<CTestSink>(m_strName + "_" + twin, m_strName));
        }
    }
    ~TwinCardsTest() override { CTwinNumbers::Outputs().UseFile(CTwinNumbers::DefaultPath()); }

    bool AllLoaded() const {
        return std::all_of(m_cards.begin(), m_cards.end(),
                           [](const auto& card) { return card->IsLoaded(); });
    }
    CTestSink& Card(int k) { return *m_cards[static_cast<std::size_t>(k)]; }
    // Channel k's tone, as it hears it.
    static double Tone(int k) { return 700.0 + 300.0 * k; }
    // Starts the program with channel k on "Name (k + 1)", the card listed so while all three
    // are there.
    void StartChannels() {
        StartConsole(kTwins);
        for (int k = 0; k < kTwins; ++k) {
            m_app->ApplyChannel({k, "Twin " + std::to_string(k + 1),
                                 ToneOffset(k) - static_cast<int>(Tone(k)), DemodMode::kUsb, 300,
                                 2700, m_strName + " (" + std::to_string(k + 1) + ")", 4000000});
        }
        Connect(0);
    }
    std::unique_ptr<CSinkListener> Listen(int card, int channel) {
        return std::make_unique<CSinkListener>(Card(card).Name(), 0, Tone(channel));
    }
    // The channels whose tones a card carried.
    static std::vector<int> TonesOn(const CSinkListener& listener) {
        const std::vector<std::int16_t> samples = listener.Samples();
        std::vector<int> heard;
        for (int k = 0; k < kTwins; ++k) {
            if (testing::JudgeContinuity(samples, Tone(k)).heard) {
                heard.push_back(k);
            }
        }
        return heard;
    }

    testing::CTempDir m_settings;
    const std::string m_strName = "Kestrel_Trip_" + std::to_string(getpid());
    std::vector<std::unique_ptr<CTestSink>> m_cards;
};

// One card is pulled out while all three play: its channel plays nowhere meanwhile (not on a twin
// that took its number), the others play on without a break, and each card carries only its own
// channel once the card is back.
TEST_F(TwinCardsTest, ATwinPulledOutAndBackKeepsEveryChannelOnItsOwnCard) {
    KESTREL_REQUIRE_SOUND_SERVER();
    ASSERT_TRUE(AllLoaded());
    // Numbered as the program lists them, before the channels open.
    const CSoundcardList list(CSoundcardList::Logging::kOff);
    ASSERT_EQ(list.FindOutput(m_strName + " (1)", 0),
              static_cast<int>(std::find(list.GetOutputDevices().begin(),
                                         list.GetOutputDevices().end(), Card(0).Name()) -
                               list.GetOutputDevices().begin()));
    StartChannels();
    const std::unique_ptr<CSinkListener> pulled = Listen(0, 0);
    const std::unique_ptr<CSinkListener> second = Listen(1, 1);
    const std::unique_ptr<CSinkListener> third = Listen(2, 2);
    testing::CProgressWatcher progress([&] {
        std::uint64_t units = 0;
        for (int k = 0; k < kTwins; ++k) {
            units += Demod(k).UnitsRun();
        }
        return units;
    });
    ASSERT_TRUE(m_app->RunUntil(
        [&] { return pulled->Judge().heard && second->Judge().heard && third->Judge().heard; },
        std::chrono::seconds(20)));

    Card(0).Unload();
    WaitSoundcard(0, false, std::chrono::seconds(20));
    ASSERT_FALSE(Demod(0).Soundcard().IsOpen()) << "the pulled card was not noticed";
    // Long enough for two more tries by its name.
    m_app->RunUntil([] { return false; }, std::chrono::milliseconds(4500));
    EXPECT_FALSE(Demod(0).Soundcard().IsOpen()) << "the channel of the pulled card plays elsewhere";

    Card(0).Load();
    ASSERT_TRUE(Card(0).IsLoaded());
    const std::unique_ptr<CSinkListener> back = Listen(0, 0);
    const auto reopened = WaitSoundcard(0, true, std::chrono::seconds(20));
    EXPECT_TRUE(Hear(*back));
    m_app->RunUntil([] { return false; }, std::chrono::seconds(1));
    progress.Stop();
    for (CSinkListener* listener : {pulled.get(), second.get(), third.get(), back.get()}) {
        listener->Stop();
    }

    EXPECT_EQ(TonesOn(*second), std::vector<int>{1});
    EXPECT_EQ(TonesOn(*third), std::vector<int>{2});
    EXPECT_EQ(TonesOn(*back), std::vector<int>{0});
    EXPECT_EQ(CountLogLines("Ready"), kTwins + 1);
    if (FellBehind(progress)) {
        GTEST_SKIP() << testing::NoteSkippedJudgement(WhyNotJudged(progress));
    }
    EXPECT_LT(reopened, std::chrono::seconds(3)) << "not at the next try by its name";
    for (const CSinkListener* listener : {second.get(), third.get()}) {
        const Continuity c = listener->Judge();
        EXPECT_GE(c.Share(), 0.99)
            << c.carrying << " of " << c.blocks << " blocks, " << c.gapped << " with a gap";
    }
}

// A session that begins with one card missing: the others play their own channels, and the
// missing card's channel plays nowhere.
TEST_F(TwinCardsTest, AFreshStartWithATwinMissingPlaysEveryOtherChannelOnItsOwnCard) {
    KESTREL_REQUIRE_SOUND_SERVER();
    ASSERT_TRUE(AllLoaded());
    // An earlier session saw all three; this one begins without the first.
    { const CSoundcardList earlier(CSoundcardList::Logging::kOff); }
    CTwinNumbers::Outputs().UseFile(m_settings / CTwinNumbers::kFileName);
    Card(0).Unload();
    const std::unique_ptr<CSinkListener> second = Listen(1, 1);
    const std::unique_ptr<CSinkListener> third = Listen(2, 2);
    StartChannels();
    // Each card's own channel, or another's, then long enough for the missing card's channel to
    // try twice more.
    m_app->RunUntil([&] { return second->Judge().heard && third->Judge().heard; },
                    std::chrono::seconds(20));
    m_app->RunUntil([] { return false; }, std::chrono::milliseconds(4500));
    second->Stop();
    third->Stop();
    EXPECT_EQ(TonesOn(*second), std::vector<int>{1});
    EXPECT_EQ(TonesOn(*third), std::vector<int>{2});
    EXPECT_FALSE(Demod(0).Soundcard().IsOpen());
}

}  // namespace
}  // namespace kestrel
