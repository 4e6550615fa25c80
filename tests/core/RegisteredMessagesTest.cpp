/*
 * Checks the table that ties message names to numbers from 0xC000 upwards, in both directions. The
 * program's constants must be registered before these tests ask for them, distinct from one
 * another and complete as a list. The last test registers one new name from several threads at
 * once, and the prefix filter in the listing keeps such extra names out of the comparison.
 */
#include "core/RegisteredMessages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kestrel {
namespace {

TEST(RegisteredMessages, EachNameHasOneNumberForEveryCaller) {
    EXPECT_EQ(RegisterMessageName("RegMsgZUZ::nMsgFFTData"), RegMsgZUZ::nMsgFFTData);
    EXPECT_EQ(RegisteredMessageName(RegMsgZUZ::nMsgAddText), "RegMsgZUZ::nMsgAddText");

    // A set drops repeats, so twelve elements mean that no two constants share a number; its first
    // element is the smallest, which bounds the rest.
    const std::set<unsigned> numbers = {
        RegMsgZUZ::nMsgAddText,        RegMsgZUZ::nMsgSendLogfile, RegMsgZUZ::nMsgQueueSize,
        RegMsgZUZ::nMsgFFTData,        RegMsgZUZ::nMsgCurrSignal,  RegMsgZUZ::nMsgCurrFrequency,
        RegMsgZUZ::nMsgCurrSampleRate, RegMsgZUZ::nMsgSyncLost,    RegMsgZUZ::nMsgCommsStatus,
        RegMsgZUZ::nMsgAsyncSelect,    RegMsgZUZ::nMsgHighQuality, RegMsgZUZ::nMsgSetDecodeFreq};
    EXPECT_EQ(numbers.size(), 12U);
    EXPECT_GE(*numbers.begin(), 0xC000U);
}

TEST(RegisteredMessages, ExactlyTheTwelveProgramMessagesAreRegistered) {
    // Numbers are handed out densely from 0xC000, so walking them until an unknown one lists
    // every name registered so far; the program's own all carry the "RegMsgZUZ::" holder.
    std::set<std::string> names;
    for (unsigned id = 0xC000;; ++id) {
        const std::string name = RegisteredMessageName(id);
        if (name.empty()) {
            break;
        }
        if (name.starts_with("RegMsgZUZ::")) {
            names.insert(name);
        }
    }
    const std::set<std::string> expected = {
        "RegMsgZUZ::nMsgAddText",        "RegMsgZUZ::nMsgAsyncSelect",
        "RegMsgZUZ::nMsgCommsStatus",    "RegMsgZUZ::nMsgCurrFrequency",
        "RegMsgZUZ::nMsgCurrSampleRate", "RegMsgZUZ::nMsgCurrSignal",
        "RegMsgZUZ::nMsgFFTData",        "RegMsgZUZ::nMsgHighQuality",
        "RegMsgZUZ::nMsgQueueSize",      "RegMsgZUZ::nMsgSendLogfile",
        "RegMsgZUZ::nMsgSetDecodeFreq",  "RegMsgZUZ::nMsgSyncLost"};
    EXPECT_EQ(names, expected);
}

TEST(RegisteredMessages, ConcurrentRegistrationAgrees) {
    // Sized before the threads start: each one writes only its own element and nothing
    // reallocates, so no lock is needed.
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
    // A number below the range has no name and gives empty text, the same answer that ends the
    // walk above.
    EXPECT_TRUE(RegisteredMessageName(0x1234).empty());
}

}  // namespace
}  // namespace kestrel
