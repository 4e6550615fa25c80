// Sound without a server: nothing listens, or something listens and never answers. Every call
// returns an error and the log says why; nothing hangs or crashes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/AppState.h"
#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "engine/SoundcardList.h"
#include "engine/SoundcardOutput.h"
#include "platform/PulseAudio.h"
#include "tests/support/LogThread.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/SilentSoundServer.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using testing::CLogThread;

class NoSoundServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string server = "unix:" + (m_folder / "no-server-here").string();
        setenv("PULSE_SERVER", server.c_str(), 1);
    }

    testing::CTempDir m_folder;
};

TEST_F(NoSoundServerTest, OpeningAndListingFail) {
    CPulseOutput output("Kestrel test channel", 819200, 4096, &ResolveSoundcard);
    EXPECT_EQ(output.Open("Kestrel_Test_Sink_1", 0, AudioFormat{}), kAudioNoDriver);
    EXPECT_NE(output.LastErrorDetail().find("sound server"), std::string::npos)
        << output.LastErrorDetail();
    EXPECT_FALSE(output.IsOpen());
    EXPECT_EQ(output.Write("ab", 2), kAudioInvalidHandle);
    EXPECT_EQ(output.QueuedBytes(), 0u);
    EXPECT_EQ(output.Close(), kAudioInvalidHandle);

    PulseDeviceList devices;
    devices.sinks.push_back({});
    std::string detail;
    EXPECT_EQ(ListPulseDevices(devices, detail), kAudioNoDriver);
    EXPECT_TRUE(devices.sinks.empty());
    EXPECT_FALSE(detail.empty());
}

TEST_F(NoSoundServerTest, AChannelLogsTheFailedOpenAndDropsItsAudio) {
    testing::CRecordingWindow window;
    SetMainWindow(&window);
    CLogThread log;
    CSoundcardOutput output(log, std::make_unique<CPulseOutput>("Kestrel test channel", 819200,
                                                                4096, &ResolveSoundcard));
    output.SetChannel(0, "Tower");
    output.Open("Kestrel_Test_Sink_1", 1);
    const std::vector<std::int16_t> samples(50000);
    output.Write(samples.data(), static_cast<int>(samples.size()));
    output.Close(true);
    SetMainWindow(nullptr);

    EXPECT_FALSE(output.IsOpen());
    const auto lines = window.LogLines(RegMsgZUZ::nMsgSendLogfile);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[9].second, "Error opening Kestrel_Test_Sink_1 (ID = 1) at 48000Hz -");
    EXPECT_EQ(lines[10].second, "No device driver present, Error code 6");
    EXPECT_NE(lines[11].second.find("sound server"), std::string::npos);
    EXPECT_EQ(lines[12].second, "");
}

TEST_F(NoSoundServerTest, TheSoundcardListIsEmpty) {
    testing::CRecordingWindow window;
    GetLogfile().SetWindow(&window);
    const CSoundcardList list(m_folder.Path().string());
    GetLogfile().SetWindow(nullptr);
    EXPECT_EQ(list.GetOutputCount(), 0);
    EXPECT_EQ(list.GetInputCount(), 0);
    const auto lines = window.LogLines(RegMsgZUZ::nMsgAddText);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& line) {
        return line.second.rfind("No sound devices: ", 0) == 0;
    }));
}

TEST_F(NoSoundServerTest, AServerThatNeverAnswersTimesOut) {
    const testing::CSilentSoundServer server(m_folder.Path());
    ASSERT_TRUE(server.IsListening());

    CPulseOutput output("Kestrel test channel", 819200, 4096, &ResolveSoundcard);
    EXPECT_EQ(output.Open("Kestrel_Test_Sink_1", 0, AudioFormat{}), kAudioNoDriver);
    EXPECT_NE(output.LastErrorDetail().find("did not answer"), std::string::npos)
        << output.LastErrorDetail();
}

}  // namespace
}  // namespace kestrel
