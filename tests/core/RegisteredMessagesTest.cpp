#include "core/RegisteredMessages.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace kestrel {
namespace {

TEST(RegisteredMessages, EachNameHasOneNumberForEveryCaller) {
    EXPECT_EQ(RegisterMessageName("RegMsgZUZ::nMsgFFTData"), RegMsgZUZ::nMsgFFTData);
    EXPECT_EQ(RegisteredMessageName(RegMsgZUZ::nMsgAddText), "RegMsgZUZ::nMsgAddText");

    const std::set<unsigned> numbers = {
        RegMsgZUZ::nMsgAddText,        RegMsgZUZ::nMsgSendLogfile, RegMsgZUZ::nMsgQueueSize,
        RegMsgZUZ::nMsgFFTData,        RegMsgZUZ::nMsgCurrSignal,  RegMsgZUZ::nMsgCurrFrequency,
        RegMsgZUZ::nMsgCurrSampleRate, RegMsgZUZ::nMsgSyncLost,    RegMsgZUZ::nMsgCommsStatus,
        RegMsgZUZ::nMsgAsyncSelect,    RegMsgZUZ::nMsgHighQuality, RegMsgZUZ::nMsgSetDecodeFreq,
        RegMsgZUZ::nMsgAddChannel,     RegMsgZUZ::nMsgStopTracking};
    EXPECT_EQ(numbers.size(), 14U);
    EXPECT_GE(*numbers.begin(), 0xC000U);
}

TEST(RegisteredMessages, ConcurrentRegistrationAgrees) {
    std::vector<unsigned> results(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back(
            [&results, i] { results[i] = RegisterMessageName("Test::Concurrent"); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (unsigned result : results) {
        EXPECT_EQ(result, results[0]);
    }
    EXPECT_TRUE(RegisteredMessageName(0x1234).empty());
}

}  // namespace
}  // namespace kestrel
