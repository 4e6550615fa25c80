// Sound without a server: nothing listens, or something listens and never answers. Every call
// returns an error and the log says why; nothing hangs or crashes.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/AppState.h"
#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "engine/DemodThread.h"
#include "engine/SoundcardList.h"
#include "engine/SoundcardOutput.h"
#include "platform/PulseAudio.h"
#include "tests/support/LogThread.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/SilentSoundServer.h"
#include "tests/support/TempDir.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace kestrel {
namespace {

using testing::CLogThread;

// A PulseAudio server of the test's own, with one null sink, listening where PULSE_SERVER
// points; stopped when the object goes.
class CLateSoundServer {
  public:
    // Returns once the process is started, without waiting for its socket, so callers must poll
    // until a connection works. The description goes unquoted into the module arguments and must
    // therefore be a single word.
    CLateSoundServer(const std::filesystem::path& socket, const std::filesystem::path& runtime,
                     const std::string& sinkDescription) {
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        // With -n the default startup script is skipped, so just the two modules named here are
        // loaded. Staying in the foreground keeps the server a direct child, whose pid the
        // destructor can signal and wait for. The idle time of -1 stops it from quitting while it
        // has no clients.
        std::vector<std::string> args = {
            "pulseaudio",
            "-n",
            "--daemonize=no",
            "--exit-idle-time=-1",
            "--use-pid-file=no",
            "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket.string(),
            "--load=module-null-sink sink_name=kestrel_late_sink rate=48000 channels=1 "
            "sink_properties=device.description=" +
                sinkDescription};
        std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime.string()};
        // The server gets the test's environment except for the runtime folder, replaced above,
        // and the PULSE_ variables, which include the PULSE_SERVER meant for the client side.
        // rfind with position 0 matches at the start of the entry only.
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            if (entry.rfind("XDG_RUNTIME_DIR=", 0) != 0 && entry.rfind("PULSE_", 0) != 0) {
                env.push_back(entry);
            }
        }
        // These arrays point into the strings of args and env, so neither vector may change before
        // the spawn. Both end with the null pointer that posix_spawnp needs to find their end.
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : env) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        // After a failed spawn the pid is unspecified; 0 marks that there is no child.
        if (posix_spawnp(&m_pid, "pulseaudio", nullptr, nullptr, argv.data(), envp.data()) != 0) {
            m_pid = 0;
        }
    }
    ~CLateSoundServer() {
        // A pid of 0 would make kill signal the test's own process group. The wait reaps the child
        // and blocks until it has exited, so its socket folder can be removed afterwards.
        if (m_pid != 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // A copy would signal and wait for the same process a second time.
    CLateSoundServer(const CLateSoundServer&) = delete;
    CLateSoundServer& operator=(const CLateSoundServer&) = delete;

    bool IsRunning() const { return m_pid != 0; }

  private:
    pid_t m_pid = 0;
};

// Points PULSE_SERVER at a socket path inside the test's own temporary folder before each test
// body runs. Nothing listens there unless a test starts a server itself.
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
    // The failed Open leaves no stream, so writing and closing report an invalid handle rather
    // than the driver error.
    EXPECT_EQ(output.Write("ab", 2), kAudioInvalidHandle);
    EXPECT_EQ(output.QueuedBytes(), 0u);
    EXPECT_EQ(output.Close(), kAudioInvalidHandle);

    PulseDeviceList devices;
    // A leftover entry, so that the empty list below proves a failed listing clears what was
    // there.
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
    // 50000 samples are 100000 bytes, more than 24 blocks of 4096, so the write on the closed
    // output covers many blocks.
    const std::vector<std::int16_t> samples(50000);
    output.Write(samples.data(), static_cast<int>(samples.size()));
    output.Close(true);
    // The window is a local object and an ASSERT below may leave the function early, so it is
    // unregistered first.
    SetMainWindow(nullptr);

    EXPECT_FALSE(output.IsOpen());
    const auto lines = window.LogLines(RegMsgZUZ::nMsgSendLogfile);
    // Must stop here if the count differs, because the indexes below reach 12. The failed open is
    // the last four lines: what was tried, the error text with its code, the detail from the sound
    // server, and an empty line.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[9].second, "Error opening Kestrel_Test_Sink_1 (ID = 1) at 48000Hz -");
    EXPECT_EQ(lines[10].second, "No device driver present, Error code 6");
    EXPECT_NE(lines[11].second.find("sound server"), std::string::npos);
    EXPECT_EQ(lines[12].second, "");
}

TEST_F(NoSoundServerTest, TheSoundcardListIsEmpty) {
    testing::CRecordingWindow window;
    GetLogfile().SetWindow(&window);
    // The constructor does the listing, so the log window has to be set before it.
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
    // The error code is the same as when nothing listens; only the detail text tells the two cases
    // apart.
    EXPECT_EQ(output.Open("Kestrel_Test_Sink_1", 0, AudioFormat{}), kAudioNoDriver);
    EXPECT_NE(output.LastErrorDetail().find("did not answer"), std::string::npos)
        << output.LastErrorDetail();
}

// The sound server starts after the program: a channel that wants its soundcard finds it the way
// it finds a card that comes back, without being asked again. The failure is logged once.
TEST_F(NoSoundServerTest, AServerThatStartsLaterIsFound) {
    if (std::system("command -v pulseaudio >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "pulseaudio is not installed";
    }
    testing::CRecordingWindow window;
    SetMainWindow(&window);
    // Counts the logged lines that begin with the prefix, reading the window anew on each call.
    const auto count = [&](const std::string& prefix) {
        const auto lines = window.LogLines(RegMsgZUZ::nMsgSendLogfile);
        return std::count_if(lines.begin(), lines.end(),
                             [&](const auto& line) { return line.second.rfind(prefix, 0) == 0; });
    };
    {
        // The inner scope ends the demod thread before the window it logs to is unregistered.
        CDemodThread demod(1, 15,
                           std::make_unique<CPulseOutput>("Kestrel test channel", 819200, 4096,
                                                          &ResolveSoundcard));
        ASSERT_TRUE(demod.Start());
        demod.SetChannel(0, "Early");
        demod.PostOpenSoundcard("Kestrel_Late_Sink", 0);
        // Once the queue is empty the first open has been tried and has failed, so the check below
        // sees its outcome.
        ASSERT_TRUE(demod.WaitQueueEmpty(20000));
        EXPECT_FALSE(demod.Soundcard().IsOpen());
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // a try in between

        // The same socket path that SetUp put into PULSE_SERVER, so the waiting channel needs no
        // new address.
        const CLateSoundServer server(m_folder / "no-server-here", m_folder / "runtime",
                                      "Kestrel_Late_Sink");
        ASSERT_TRUE(server.IsRunning());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // No second open is posted here; the channel has to connect by itself. The deadline covers
        // both the server's start and the wait for the next try.
        while (!demod.Soundcard().IsOpen() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(demod.Soundcard().IsOpen());
        demod.PostCloseSoundcard();
        ASSERT_TRUE(demod.WaitQueueEmpty(20000));
        EXPECT_TRUE(demod.Stop());
    }
    SetMainWindow(nullptr);
    // One line although several tries failed: the retries during the sleep must stay silent.
    EXPECT_EQ(count("Error opening Kestrel_Late_Sink (ID = 0)"), 1);
    EXPECT_EQ(count("Ready"), 1);
    // The card was asked for by its description; the log adds the server's own sink name in
    // brackets.
    EXPECT_EQ(count("Device ........................: Kestrel_Late_Sink (kestrel_late_sink)"), 1);
}

}  // namespace
}  // namespace kestrel
