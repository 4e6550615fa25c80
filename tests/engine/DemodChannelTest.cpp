#include "engine/DemodChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "core/DemodMode.h"
#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "tests/engine/DspTestUtil.h"
#include "tests/support/LogThread.h"
#include "tests/support/RecordingWindow.h"

namespace kestrel {
namespace {

namespace M = DemodMode;
using testing::CToneSource;
using testing::Scaled;

constexpr int kUnit = CDemodChannel::kUnitPairs;
constexpr double kAudioRate = CDemodChannel::kAudioRate;
// Samples the chain holds back at most, in 48000 Hz samples: a partial band-pass pass, a
// partial demodulation block and the audio resampler's look-ahead, at the lowest mode rate.
constexpr double kMaxHeldBack = (255 + 2047 + 128 + 64) * 6.0;

// Feeds units from a generator and keeps all the audio; checks the count after every unit.
struct ChainRun {
    std::vector<float> audio;
    std::vector<int> counts;
};

using Generator = std::function<void(ComplexFloat*, std::size_t)>;

ChainRun Feed(CDemodChannel& channel, const Generator& generate, int rate, int units) {
    ChainRun run;
    std::vector<ComplexFloat> unit(kUnit);
    for (int u = 0; u < units; ++u) {
        generate(unit.data(), unit.size());
        channel.Process(unit.data(), kUnit, rate);
        run.counts.push_back(channel.GetAudioCount());
        run.audio.insert(run.audio.end(), channel.GetAudio(),
                         channel.GetAudio() + channel.GetAudioCount());
    }
    return run;
}

Generator Tones(std::initializer_list<std::pair<double, double>> tones, double rate) {
    auto source = std::make_shared<CToneSource>();
    for (const auto& [hz, amplitude] : tones) {
        source->Add(hz, amplitude, rate);
    }
    return [source](ComplexFloat* out, std::size_t n) { source->Fill(out, n); };
}

// White noise, uniform in +-scale (a cheap generator: these runs are long).
Generator Noise(float scale) {
    auto state = std::make_shared<std::uint32_t>(0x9E3779B9U);
    return [state, scale](ComplexFloat* out, std::size_t n) {
        auto next = [&] {
            std::uint32_t x = *state;
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            *state = x;
            return scale * (static_cast<float>(x) * 4.656613e-10F - 1.0F);
        };
        for (std::size_t i = 0; i < n; ++i) {
            const float re = next();
            out[i] = {re, next()};
        }
    };
}

// The last `seconds` of the audio (a whole number of 1000 Hz periods).
std::vector<float> Tail(const std::vector<float>& audio, double seconds) {
    const auto n = static_cast<std::size_t>(seconds * kAudioRate) / 48 * 48;
    if (audio.size() < n) {
        return {};
    }
    return {audio.end() - static_cast<std::ptrdiff_t>(n), audio.end()};
}

double Amplitude(const std::vector<float>& x, double hz) {
    return testing::ToneAmplitude(x, hz, kAudioRate);
}

// Captures the log lines that one channel writes.
class DemodChannelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GetLogfile().SetWindow(&m_window);
        channel.SetLogThread(&m_logThread);
    }
    void TearDown() override { GetLogfile().SetWindow(nullptr); }

    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        for (const auto& [source, text] : m_window.LogLines(RegMsgZUZ::nMsgAddText)) {
            if (source == "Demod test") {
                lines.push_back(text);
            }
        }
        return lines;
    }

    CDemodChannel channel;

  private:
    testing::CRecordingWindow m_window;
    testing::CLogThread m_logThread{"Demod test"};
};

TEST_F(DemodChannelTest, FreshChannelPlaysSilenceOfTheRightLengthUntilABandIsSet) {
    EXPECT_EQ(channel.GetMode(), M::kSam);
    const ChainRun run = Feed(channel, Noise(3000.0F), 192000, 6);
    const double expected = 6.0 * kUnit * kAudioRate / 192000;
    EXPECT_LE(static_cast<double>(run.audio.size()), expected + 8);
    EXPECT_GE(static_cast<double>(run.audio.size()), expected - kMaxHeldBack);
    EXPECT_TRUE(std::all_of(run.audio.begin(), run.audio.end(), [](float v) { return v == 0.0F; }));
}

// The filter edges become a band by the mode's side; refused bands leave the old one.
TEST_F(DemodChannelTest, FilterEdgesFormTheBandByTheModesSide) {
    const int rate = 192000;
    const int offset = 25000;
    auto level = [&](int mode, int first, int second, double toneHz, double audioHz) {
        CDemodChannel ch;
        ch.SetMode(mode);
        ch.SetOffset(offset);
        ch.SetFilter(first, second);
        ch.SetFilter(0, 0);  // changes nothing
        const ChainRun run = Feed(ch, Tones({{offset + toneHz, 1000.0}}, rate), rate, 4);
        const std::vector<float> tail = Tail(run.audio, 0.4);
        return Amplitude(tail, audioHz);
    };
    // A passed tone comes out near the AGC's 22937; a stopped one alone is lifted by up to
    // 35000 times from below the knee, so "stopped" here means at least 60 dB down after that.
    constexpr double kPassed = 10000.0;
    constexpr double kStopped = 20.0;
    // ECSS is symmetric: both sides pass, outside the edge nothing.
    EXPECT_GT(level(M::kEcss, 300, 2700, 1000.0, 1000.0), kPassed);
    EXPECT_GT(level(M::kEcss, 300, 2700, -1000.0, 1000.0), kPassed);
    EXPECT_LT(level(M::kEcss, 300, 2700, 3500.0, 3500.0), kStopped);
    // Upper side: 300 .. 2700 Hz only.
    EXPECT_GT(level(M::kUsb, 300, 2700, 1000.0, 1000.0), kPassed);
    EXPECT_LT(level(M::kUsb, 300, 2700, -1000.0, 1000.0), kStopped);
    EXPECT_LT(level(M::kUsb, 300, 2700, 3000.0, 3000.0), kStopped);
    // Lower side: -2700 .. -300 Hz.
    EXPECT_GT(level(M::kLsb, 300, 2700, -1000.0, 1000.0), kPassed);
    EXPECT_LT(level(M::kLsb, 300, 2700, 1000.0, 1000.0), kStopped);
}

TEST_F(DemodChannelTest, RefusedBandKeepsThePreviousOneAndIsTriedAgainAtTheNextMode) {
    const int rate = 192000;
    channel.SetMode(M::kEcss);  // 16000 Hz, symmetric
    channel.SetFilter(300, 2700);
    channel.SetFilter(0, 9000);  // (-9000, 9000) reaches half of 16000: refused
    ChainRun run = Feed(channel, Tones({{1000.0, 1000.0}, {5000.0, 1000.0}}, rate), rate, 5);
    std::vector<float> tail = Tail(run.audio, 0.5);
    EXPECT_GT(Amplitude(tail, 1000.0), 10000.0);
    EXPECT_LT(Amplitude(tail, 5000.0), 1.0);
    // Data-U (48000 Hz, upper side) takes the stored edges: 0 .. 9000 Hz now passes 5000.
    channel.SetMode(M::kDataU);
    run = Feed(channel, Tones({{5000.0, 1000.0}}, rate), rate, 5);
    tail = Tail(run.audio, 0.5);
    EXPECT_GT(Amplitude(tail, 5000.0), 10000.0);
}

// With both sidebands present, the unwanted one is at least 80 dB below the wanted one.
TEST_F(DemodChannelTest, OppositeSidebandIsRejected) {
    struct Case {
        int mode;
        double wantedHz;    // relative to the channel
        double unwantedHz;  // relative to the channel, comes out at |unwantedHz| if let through
    };
    for (const Case c : {Case{M::kUsb, 1000.0, -1500.0}, Case{M::kLsb, -1000.0, 1500.0},
                         Case{M::kEccsU, 1000.0, -1500.0}, Case{M::kEccsL, -1000.0, 1500.0}}) {
        SCOPED_TRACE(c.mode);
        const int rate = 2000000;
        const int offset = -700000;
        CDemodChannel ch;
        ch.SetMode(c.mode);
        ch.SetOffset(offset);
        ch.SetFilter(300, 2700);
        const ChainRun run =
            Feed(ch, Tones({{offset + c.wantedHz, 1000.0}, {offset + c.unwantedHz, 1000.0}}, rate),
                 rate, Scaled(32, 24));
        const std::vector<float> tail = Tail(run.audio, 0.25);
        ASSERT_FALSE(tail.empty());
        const double wanted = Amplitude(tail, 1000.0);
        EXPECT_GT(wanted, 10000.0);
        EXPECT_LT(testing::Db(Amplitude(tail, 1500.0) / wanted), -80.0);
    }
}

// A tone far from the stream's centre comes out as one pure tone: the shift keeps its phase
// from unit to unit, so no click marks the unit boundaries.
TEST_F(DemodChannelTest, ContinuousAcrossUnitsAtLargeOffsets) {
    for (const int rate : {2000000, 192000}) {
        SCOPED_TRACE(rate);
        const int offset = static_cast<int>(0.45 * rate);
        CDemodChannel ch;
        ch.SetMode(M::kUsb);
        ch.SetOffset(offset);
        ch.SetFilter(300, 2700);
        const ChainRun run = Feed(ch, Tones({{offset + 1000.0, 1000.0}}, rate), rate,
                                  static_cast<int>(1.2 * rate / kUnit) + 1);
        const std::vector<float> tail = Tail(run.audio, 0.5);
        ASSERT_FALSE(tail.empty());
        EXPECT_LT(testing::ResidualDb(tail.data(), tail.size(), 1000.0, kAudioRate), -80.0);
    }
}

// A unit handed over in pieces, however it is cut (within a chunk of the chain, on a chunk's
// edge, in many small pieces, with empty ones), gives exactly the audio of the same pairs in one.
TEST_F(DemodChannelTest, AUnitInPiecesGivesTheSameAudioAsInOne) {
    const int rate = 192000;
    const int units = 4;
    std::vector<ComplexFloat> stream(static_cast<std::size_t>(units) * kUnit);
    Noise(2000.0F)(stream.data(), stream.size());
    std::vector<ComplexFloat> tone(stream.size());
    Tones({{41000.0, 6000.0}}, rate)(tone.data(), tone.size());
    std::transform(stream.begin(), stream.end(), tone.begin(), stream.begin(),
                   std::plus<ComplexFloat>());
    const auto setUp = [](CDemodChannel& ch) {
        ch.SetMode(M::kUsb);
        ch.SetOffset(40000);
        ch.SetFilter(300, 2700);
    };
    CDemodChannel whole;
    setUp(whole);
    std::vector<float> expected;
    for (int u = 0; u < units; ++u) {
        whole.Process(stream.data() + static_cast<std::ptrdiff_t>(u) * kUnit, kUnit, rate);
        expected.insert(expected.end(), whole.GetAudio(), whole.GetAudio() + whole.GetAudioCount());
    }
    ASSERT_GT(expected.size(), 40000U);
    ASSERT_GT(*std::max_element(expected.begin(), expected.end()), 100.0F);

    std::vector<int> manySmall(65, 1000);
    manySmall.push_back(kUnit - 65 * 1000);
    const std::vector<std::vector<int>> cuts{{kUnit},
                                             {1000, kUnit - 1000},
                                             {4096, kUnit - 4096},
                                             {40000, kUnit - 40000},
                                             {1, kUnit - 1},
                                             {kUnit - 1, 1},
                                             {0, 30000, 0, 35536, 0},
                                             manySmall,
                                             {3000, 2000, kUnit - 5000}};
    for (const std::vector<int>& cut : cuts) {
        SCOPED_TRACE(cut.size() > 1 ? cut[0] : 0);
        CDemodChannel pieced;
        setUp(pieced);
        std::vector<float> audio;
        for (int u = 0; u < units; ++u) {
            std::vector<CDemodChannel::UnitPiece> pieces;
            const ComplexFloat* at = stream.data() + static_cast<std::ptrdiff_t>(u) * kUnit;
            for (const int n : cut) {
                pieces.emplace_back(at, static_cast<std::size_t>(n));
                at += n;
            }
            pieced.Process(pieces, rate);
            audio.insert(audio.end(), pieced.GetAudio(),
                         pieced.GetAudio() + pieced.GetAudioCount());
        }
        ASSERT_EQ(audio.size(), expected.size());
        EXPECT_EQ(std::memcmp(audio.data(), expected.data(), audio.size() * sizeof(float)), 0);
    }
}

// At every stream rate, the chain delivers 48000 samples a second of stream, held back by at
// most a bounded amount and never drifting, and a tone comes out at its frequency.
TEST_F(DemodChannelTest, EveryStreamRateKeepsTheSampleCount) {
    const int rates[] = {8000, 24000, 44100, 48000, 192000, 2000000, 8000000, 20000000};
    for (const int rate : rates) {
        for (const int mode : {M::kUsb, M::kSam, M::kWfm, M::kBfm, M::kDataL}) {
            SCOPED_TRACE(::testing::Message() << rate << " Hz, mode " << mode);
            CDemodChannel ch;
            ch.SetMode(mode);
            ch.SetFilter(300, 2700);
            ch.SetOffset(rate / 8);
            const int units = rate >= 2000000 ? Scaled(12, 4) : Scaled(6, 3);
            const ChainRun run = Feed(ch, Noise(1000.0F), rate, units);
            double produced = 0.0;
            for (int u = 0; u < units; ++u) {
                produced += run.counts[static_cast<std::size_t>(u)];
                const double expected = (u + 1.0) * kUnit * kAudioRate / rate;
                ASSERT_LE(produced, expected + 8) << u;
                ASSERT_GE(produced, expected - kMaxHeldBack) << u;
                ASSERT_LE(run.counts[static_cast<std::size_t>(u)], CDemodChannel::kMaxAudioPerUnit);
            }
            ASSERT_TRUE(std::all_of(run.audio.begin(), run.audio.end(),
                                    [](float v) { return std::isfinite(v); }));
        }
    }
    // A tone through USB at each rate where the chain runs (long enough to pass its delay).
    for (const int rate : rates) {
        if (rate < 16000 || (testing::kSanitized && rate > 2000000)) {
            continue;
        }
        SCOPED_TRACE(rate);
        CDemodChannel ch;
        ch.SetMode(M::kUsb);
        ch.SetFilter(300, 2700);
        ch.SetOffset(rate / 8);
        const int units = static_cast<int>(std::ceil(0.75 * rate / kUnit)) + 1;
        const ChainRun run =
            Feed(ch, Tones({{static_cast<double>(rate / 8) + 1000.0, 1000.0}}, rate), rate, units);
        const std::vector<float> tail = Tail(run.audio, 0.25);
        ASSERT_FALSE(tail.empty());
        EXPECT_GT(Amplitude(tail, 1000.0), 10000.0);
        EXPECT_LT(testing::ResidualDb(tail.data(), tail.size(), 1000.0, kAudioRate), -60.0);
    }
}

TEST_F(DemodChannelTest, LongRunsDoNotDrift) {
    for (const int rate : {44100, 2000000}) {
        CDemodChannel ch;
        ch.SetMode(M::kLsb);
        ch.SetFilter(300, 2700);
        const int units = rate == 44100 ? Scaled(120, 30) : Scaled(300, 30);
        const ChainRun run = Feed(
            ch, [](ComplexFloat*, std::size_t) {}, rate, units);
        std::int64_t produced = 0;
        for (int u = 0; u < units; ++u) {
            produced += run.counts[static_cast<std::size_t>(u)];
            const double expected = (u + 1.0) * kUnit * kAudioRate / rate;
            ASSERT_LE(static_cast<double>(produced), expected + 8) << u;
            ASSERT_GE(static_cast<double>(produced), expected - kMaxHeldBack) << u;
        }
    }
}

TEST_F(DemodChannelTest, OffsetOutsideTheStreamGivesSilence) {
    const int rate = 192000;
    channel.SetMode(M::kUsb);
    channel.SetFilter(300, 2700);
    CToneSource source;
    source.Add(-95000.0, 1000.0, rate);  // would fold in from the other side
    source.Add(97000.0 - 192000.0, 1000.0, rate);
    auto generate = [&](ComplexFloat* out, std::size_t n) { source.Fill(out, n); };
    for (const int offset : {96001, -96001, 250000}) {
        SCOPED_TRACE(offset);
        channel.SetOffset(offset);
        const ChainRun run = Feed(channel, generate, rate, 3);
        const double expected = 3.0 * kUnit * kAudioRate / rate;
        EXPECT_GE(static_cast<double>(run.audio.size()), expected - kMaxHeldBack);
        EXPECT_TRUE(
            std::all_of(run.audio.begin(), run.audio.end(), [](float v) { return v == 0.0F; }));
    }
    channel.SetOffset(96000);  // the edge itself is inside
    const ChainRun run = Feed(channel, generate, rate, 5);
    EXPECT_GT(Amplitude(Tail(run.audio, 0.5), 1000.0), 10000.0);
}

TEST_F(DemodChannelTest, StreamBelowTwiceTheModeRateGivesSilenceAndOneLogLine) {
    channel.SetMode(M::kBfm);  // 96000 Hz
    channel.SetFilter(300, 2700);
    ChainRun run = Feed(channel, Noise(1000.0F), 48000, 4);
    for (int count : run.counts) {
        EXPECT_EQ(count, kUnit);  // 65536 * 48000 / 48000
    }
    EXPECT_TRUE(std::all_of(run.audio.begin(), run.audio.end(), [](float v) { return v == 0.0F; }));
    run = Feed(channel, Noise(1000.0F), 44100, 3);  // a new configuration
    std::int64_t total = 0;
    for (int count : run.counts) {
        total += count;
    }
    EXPECT_EQ(total, 3LL * kUnit * 48000 / 44100);  // exact, no drift
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "Stream rate 48000 Hz is below twice the 96000 Hz of mode BFM: the "
                              "channel is silent",
                              "Stream rate 44100 Hz is below twice the 96000 Hz of mode BFM: the "
                              "channel is silent"}));

    channel.SetMode(M::kUsb);  // 8000 Hz: the chain runs at 44100
    CToneSource source;
    source.Add(1000.0, 1000.0, 44100);
    run = Feed(
        channel, [&](ComplexFloat* out, std::size_t n) { source.Fill(out, n); }, 44100, 2);
    EXPECT_GT(Amplitude(Tail(run.audio, 0.5), 1000.0), 10000.0);
    EXPECT_EQ(LogLines().size(), 2U);

    // 8000 Hz serves no mode: silence at 6 samples per pair.
    run = Feed(channel, Noise(1.0F), 8000, 1);
    EXPECT_EQ(run.counts[0], kUnit * 6);
    EXPECT_EQ(LogLines().size(), 3U);
}

TEST_F(DemodChannelTest, UnusableCallsProduceNothing) {
    std::vector<ComplexFloat> unit(kUnit + 1);
    channel.Process(unit.data(), kUnit, 0);
    EXPECT_EQ(channel.GetAudioCount(), 0);
    EXPECT_TRUE(LogLines().empty());
    channel.Process(unit.data(), kUnit, 7999);
    EXPECT_EQ(channel.GetAudioCount(), 0);
    channel.Process(unit.data(), kUnit, -48000);
    EXPECT_EQ(channel.GetAudioCount(), 0);
    channel.Process(unit.data(), kUnit + 1, 192000);
    EXPECT_EQ(channel.GetAudioCount(), 0);
    channel.Process(nullptr, kUnit, 192000);
    EXPECT_EQ(channel.GetAudioCount(), 0);
    const std::vector<CDemodChannel::UnitPiece> tooMany{{unit.data(), 2}, {unit.data(), kUnit}};
    channel.Process(tooMany, 192000);
    EXPECT_EQ(channel.GetAudioCount(), 0);
    EXPECT_EQ(LogLines().size(), 5U);
}

// Every mode demodulates its own kind of signal into a 1000 Hz tone (W-USB and numbers outside
// the table into silence), and a change of mode between units takes effect at once.
TEST_F(DemodChannelTest, EveryModeThroughTheWholeChain) {
    const int rate = 192000;
    const int offset = 30000;
    struct Signal {
        double carrierHz;  // relative to the channel
        double amDepth;
        double fmDeviationHz;
    };
    auto signalFor = [](int mode) -> Signal {
        switch (mode) {
            case M::kLsb:
            case M::kCwL:
            case M::kEccsL:
            case M::kDataL:
            case M::kWideL:
                return {-1000.0, 0.0, 0.0};
            case M::kAm:
                return {0.0, 0.5, 0.0};
            case M::kSam:
                return {200.0, 0.5, 0.0};
            case M::kFm:
            case M::kWfm:
            case M::kBfm:
                return {0.0, 0.0, 1000.0};
            default:
                return {1000.0, 0.0, 0.0};
        }
    };
    for (int mode = 0; mode <= kDemodModeCount; ++mode) {
        SCOPED_TRACE(mode);
        const Signal s = signalFor(mode);
        CDemodChannel ch;
        ch.SetMode(M::kFm);  // start in another mode: the change must reach the chain
        ch.SetOffset(offset);
        ch.SetFilter(300, 2700);
        Feed(ch, Noise(100.0F), rate, 1);
        ch.SetMode(mode);
        EXPECT_EQ(ch.GetMode(), mode);
        double fmPhase = 0.0;
        long long n = 0;
        const ChainRun run = Feed(
            ch,
            [&](ComplexFloat* out, std::size_t count) {
                for (std::size_t i = 0; i < count; ++i, ++n) {
                    const double t = static_cast<double>(n) / rate;
                    const double m = std::cos(2 * std::numbers::pi * 1000.0 * t);
                    fmPhase +=
                        2 * std::numbers::pi * (offset + s.carrierHz + s.fmDeviationHz * m) / rate;
                    fmPhase = std::remainder(fmPhase, 2 * std::numbers::pi);
                    out[i] = std::polar(static_cast<float>(1000.0 * (1.0 + s.amDepth * m)),
                                        static_cast<float>(fmPhase));
                }
            },
            rate, Scaled(5, 4));
        const std::vector<float> tail = Tail(run.audio, 0.4);
        ASSERT_FALSE(tail.empty());
        if (mode == M::kWUsb || mode == kDemodModeCount) {
            EXPECT_TRUE(std::all_of(tail.begin(), tail.end(), [](float v) { return v == 0.0F; }));
            continue;
        }
        const double tone = Amplitude(tail, 1000.0);
        EXPECT_GT(tone, 3000.0);
        for (double other : {500.0, 1500.0, 2000.0, 3000.0}) {
            EXPECT_LT(Amplitude(tail, other), tone / 10.0) << other;
        }
    }
}

TEST_F(DemodChannelTest, ModeChangesWhileRunning) {
    const int rate = 192000;
    channel.SetFilter(300, 2700);
    channel.SetOffset(10000);
    const Generator generate = Tones({{11000.0, 1000.0}, {-30000.0, 5000.0}}, rate);
    double produced = 0.0;
    // Every mode in turn, two numbers outside the table, then a high and a low rate again.
    std::vector<int> modes;
    for (int mode = 0; mode <= kDemodModeCount; ++mode) {
        modes.push_back(mode);
    }
    modes.insert(modes.end(), {-1, M::kBfm, M::kUsb});
    int units = 0;
    for (const int mode : modes) {
        channel.SetMode(mode);
        const ChainRun run = Feed(channel, generate, rate, 1);
        ++units;
        produced += run.counts[0];
        ASSERT_TRUE(std::all_of(run.audio.begin(), run.audio.end(),
                                [](float v) { return std::isfinite(v); }));
    }
    EXPECT_NEAR(produced, units * kUnit * kAudioRate / rate, kMaxHeldBack);
    const ChainRun run = Feed(channel, generate, rate, 3);  // USB, the tone 1000 Hz above
    EXPECT_GT(Amplitude(Tail(run.audio, 0.5), 1000.0), 10000.0);
}

// The console may change its rate while the channel runs: the shift and decimation follow at
// the next unit, and the channel plays on.
TEST_F(DemodChannelTest, StreamRateChangesWhileRunning) {
    channel.SetMode(M::kUsb);
    channel.SetFilter(300, 2700);
    channel.SetOffset(12000);
    for (const int rate : {192000, 2000000, 48000, 192000}) {
        SCOPED_TRACE(rate);
        const int units = static_cast<int>(std::ceil(0.75 * rate / kUnit)) + 1;
        const ChainRun run = Feed(channel, Tones({{13000.0, 1000.0}}, rate), rate, units);
        const double expected = units * static_cast<double>(kUnit) * kAudioRate / rate;
        EXPECT_NEAR(static_cast<double>(run.audio.size()), expected, kMaxHeldBack);
        EXPECT_GT(Amplitude(Tail(run.audio, 0.25), 1000.0), 10000.0);
    }
}

}  // namespace
}  // namespace kestrel
