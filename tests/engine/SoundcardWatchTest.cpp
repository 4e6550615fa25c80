// The soundcard list kept current by the sound server's change events: against the test
// services' server for devices that come and go, and against a server of the test's own for one
// that stops answering (SIGSTOP) and for one that goes away and comes back.
#include "engine/SoundcardWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Format.h"
#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "tests/engine/SoundTestSupport.h"
#include "tests/support/FrozenSoundServer.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/SilentSoundServer.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using Clock = std::chrono::steady_clock;

// Changes reach the list within this; a loaded machine is slow, the watch is not waited for.
constexpr std::chrono::seconds kEventWait{20};

class SoundcardWatchTest : public ::testing::Test {
  protected:
    void SetUp() override { GetLogfile().SetWindow(&m_window); }
    void TearDown() override { GetLogfile().SetWindow(nullptr); }

    static bool WaitUntil(const std::function<bool()>& done,
                          std::chrono::milliseconds timeout = kEventWait) {
        const auto end = Clock::now() + timeout;
        while (!done()) {
            if (Clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    static bool Lists(const CSoundcardWatch& watch, const std::string& name) {
        const auto list = watch.Current();
        const auto& names = list->GetOutputNames();
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    // How many log lines have this text (any source), or begin with it.
    int Logged(const std::string& text, bool prefix = false) const {
        const auto lines = m_window.LogLines(RegMsgZUZ::nMsgAddText);
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
            return prefix ? line.second.rfind(text, 0) == 0 : line.second == text;
        }));
    }

    testing::CRecordingWindow m_window;
    testing::CTempDir m_emptyFolder;  // no full-name library here
};

TEST_F(SoundcardWatchTest, OutputsThatComeAndGoReachTheListWithoutAskingTheServer) {
    KESTREL_REQUIRE_SOUND_SERVER();
    const CSoundcardWatch watch(m_emptyFolder.Path().string());
    ASSERT_TRUE(WaitUntil([&] { return Lists(watch, "Kestrel_Test_Sink_16"); }));
    const auto first = watch.Current();
    EXPECT_EQ(first->GetOutputCount(), static_cast<int>(first->GetOutputNames().size()));

    testing::CTestSink sink("kestrel_watch_new", "Kestrel_Watch_New");
    ASSERT_TRUE(sink.IsLoaded());
    ASSERT_TRUE(WaitUntil([&] { return Lists(watch, "Kestrel_Watch_New"); }));
    const auto added = watch.Current();
    const auto& names = added->GetOutputNames();
    const auto at = std::find(names.begin(), names.end(), "Kestrel_Watch_New") - names.begin();
    EXPECT_EQ(added->GetOutputIds()[static_cast<std::size_t>(at)], sink.Index());
    EXPECT_EQ(added->GetOutputDevices()[static_cast<std::size_t>(at)], "kestrel_watch_new");
    // The list made before the change is left as it was for whoever still holds it.
    EXPECT_FALSE(std::find(first->GetOutputNames().begin(), first->GetOutputNames().end(),
                           "Kestrel_Watch_New") != first->GetOutputNames().end());

    sink.Unload();
    ASSERT_TRUE(WaitUntil([&] { return !Lists(watch, "Kestrel_Watch_New"); }));
    EXPECT_TRUE(Lists(watch, "Kestrel_Test_Sink_1"));

    // The list's lines came with the whole load only, not with each change.
    EXPECT_EQ(Logged("Loading VISTA support DLL, handle = 00000000"), 1);
    EXPECT_EQ(Logged("OS version ", true), 1);
    EXPECT_EQ(Logged("No sound devices: ", true), 0);
}

TEST_F(SoundcardWatchTest, AServerThatStopsAnsweringLeavesTheLastListAndIsHeardAgainAfter) {
    if (!testing::CPrivateSoundServer::Available()) {
        GTEST_SKIP() << "pulseaudio is not installed";
    }
    testing::CPrivateSoundServer server;
    ASSERT_TRUE(server.Start("kestrel_frozen", "Kestrel_Frozen"));
    const CSoundcardWatch watch(m_emptyFolder.Path().string());
    ASSERT_TRUE(WaitUntil([&] { return Lists(watch, "Kestrel_Frozen"); }));
    const int count = watch.Current()->GetOutputCount();
    {
        const testing::CFrozenSoundServer frozen(server.PidFile());
        ASSERT_TRUE(frozen.IsFrozen());
        // Longer than the connection's own wait for an answer: still the list as it was.
        std::this_thread::sleep_for(std::chrono::milliseconds(CPulseDeviceWatch::kAnswerMs + 500));
        EXPECT_EQ(watch.Current()->GetOutputCount(), count);
        EXPECT_TRUE(Lists(watch, "Kestrel_Frozen"));
    }
    const testing::CTestSink sink("kestrel_watch_thawed", "Kestrel_Watch_Thawed");
    ASSERT_TRUE(sink.IsLoaded());
    EXPECT_TRUE(WaitUntil([&] { return Lists(watch, "Kestrel_Watch_Thawed"); }));
    EXPECT_EQ(Logged("No sound devices: ", true), 0);
}

TEST_F(SoundcardWatchTest, AfterTheServerRestartsTheListIsLoadedWhole) {
    if (!testing::CPrivateSoundServer::Available()) {
        GTEST_SKIP() << "pulseaudio is not installed";
    }
    testing::CPrivateSoundServer server;
    ASSERT_TRUE(server.Start("kestrel_before", "Kestrel_Before"));
    const CSoundcardWatch watch(m_emptyFolder.Path().string());
    ASSERT_TRUE(WaitUntil([&] { return Lists(watch, "Kestrel_Before"); }));

    // Gone: the list empties and says why once, however often the watch tries again.
    server.Stop();
    ASSERT_TRUE(WaitUntil([&] { return watch.Current()->GetOutputCount() == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * CPulseDeviceWatch::kRetryMs));
    EXPECT_EQ(Logged("No sound devices: ", true), 1);
    EXPECT_FALSE(watch.Current()->ErrorDetail().empty());

    // Back, with other devices: the whole list is the new server's.
    ASSERT_TRUE(server.Start("kestrel_after", "Kestrel_After"));
    ASSERT_TRUE(WaitUntil([&] { return Lists(watch, "Kestrel_After"); }));
    EXPECT_FALSE(Lists(watch, "Kestrel_Before"));
    EXPECT_TRUE(watch.Current()->ErrorDetail().empty());
    // The list's lines: at the first load, when the server went, and at the reload.
    EXPECT_EQ(Logged("Loading VISTA support DLL, handle = 00000000"), 3);
    EXPECT_EQ(Logged("OS version ", true), 3);
}

TEST_F(SoundcardWatchTest, AServerThatNeverAnswersIsSaidOnceAndTheWatchEndsAtOnce) {
    const testing::CSilentSoundServer server(m_emptyFolder.Path());
    ASSERT_TRUE(server.IsListening());
    auto watch = std::make_unique<CSoundcardWatch>(m_emptyFolder.Path().string());
    EXPECT_EQ(watch->Current()->GetOutputCount(), 0);
    EXPECT_TRUE(WaitUntil([&] {
        return Logged(StrFormat("No sound devices: the sound server did not answer within %u ms",
                                CPulseDeviceWatch::kAnswerMs)) == 1;
    }));
    const auto start = Clock::now();
    watch.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
}  // namespace kestrel
