// The one sound-server connection shared by every thread: callers that wait for it together all
// get an answer, whichever of them gives up on it first.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/PulseAudio.h"
#include "tests/support/SilentSoundServer.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

TEST(PulseConnection, CallersWaitingTogetherForASilentServerAllFail) {
    // A socket that takes connections into its backlog and never speaks: the first caller gives
    // up on the connection while the later ones are still waiting for it.
    const testing::CTempDir folder;
    const testing::CSilentSoundServer server(folder.Path());
    ASSERT_TRUE(server.IsListening());

    constexpr int kCallers = 3;
    std::vector<int> results(kCallers, -1);
    std::vector<std::string> details(kCallers);
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i) {
        callers.emplace_back([&results, &details, i] {
            PulseDeviceList list;
            results[static_cast<std::size_t>(i)] =
                ListPulseDevices(list, details[static_cast<std::size_t>(i)]);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    for (int i = 0; i < kCallers; ++i) {
        EXPECT_EQ(results[static_cast<std::size_t>(i)], kAudioNoDriver);
        EXPECT_FALSE(details[static_cast<std::size_t>(i)].empty());
    }
}

}  // namespace
}  // namespace kestrel
