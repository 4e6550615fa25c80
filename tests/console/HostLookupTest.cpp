/*
 * Tests name lookups, both the system resolver itself and the object that runs a resolver in the
 * background. CHeldResolver blocks each lookup until Release(), so a test can act while one is
 * certainly in progress. Waiting for Asked() to show a name proves that the lookup has entered the
 * resolver before the test abandons it or destroys its owner.
 */
#include "console/HostLookup.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "tests/console/ConsoleTestSupport.h"

namespace kestrel {
namespace {

using testing::WaitUntil;

// Answers only when the test lets it; records the names it was asked.
class CHeldResolver : public IHostResolver {
  public:
    HostAnswer Resolve(const std::string& name) override {
        std::unique_lock<std::mutex> guard(m_lock);
        m_asked.push_back(name);
        // Waiting gives up m_lock, so Asked() and Release() can get in while a lookup hangs here.
        // m_bRelease stays set, so later lookups pass straight through.
        m_changed.wait(guard, [this] { return m_bRelease; });
        HostAnswer answer;
        answer.found = true;
        // The address is the number of names asked so far, which tells the answers apart: 1 for
        // "first", 2 for "second".
        answer.address = static_cast<std::uint32_t>(m_asked.size());
        return answer;
    }
    void Release() {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_bRelease = true;
        m_changed.notify_all();
    }
    std::vector<std::string> Asked() {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_asked;
    }

  private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_asked;
    bool m_bRelease = false;
};

TEST(HostLookup, TheSystemFindsLocalhostAndNamesTheFailureOfAnInvalidName) {
    CSystemHostResolver resolver;
    const HostAnswer local = resolver.Resolve("localhost");
    ASSERT_TRUE(local.found) << local.error;
    EXPECT_EQ(local.address, htonl(INADDR_LOOPBACK));
    // The top-level domain .invalid is reserved and does not resolve.
    const HostAnswer invalid = resolver.Resolve("no-such-host.invalid");
    EXPECT_FALSE(invalid.found);
    EXPECT_FALSE(invalid.error.empty());
}

TEST(HostLookup, OneLookupAtATimeAndAnAnswerGivenUpOnIsDropped) {
    auto resolver = std::make_shared<CHeldResolver>();
    CHostLookup lookup(resolver);
    lookup.Start("first");
    ASSERT_TRUE(WaitUntil([&] { return resolver->Asked().size() == 1; }));
    EXPECT_FALSE(lookup.TakeAnswer().has_value());

    // Given up on, then a second name: it waits until the first lookup has ended.
    lookup.Abandon();
    lookup.Start("second");
    EXPECT_TRUE(lookup.Running());
    EXPECT_EQ(resolver->Asked(), std::vector<std::string>{"first"});

    resolver->Release();
    std::optional<HostAnswer> answer;
    ASSERT_TRUE(WaitUntil([&] { return (answer = lookup.TakeAnswer()).has_value(); }));
    EXPECT_EQ(resolver->Asked(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(answer->address, 2U) << "the first lookup's late answer was dropped";
    EXPECT_FALSE(lookup.Running());
}

TEST(HostLookup, ALookupStillRunningOutlivesItsOwner) {
    auto resolver = std::make_shared<CHeldResolver>();
    {
        CHostLookup lookup(resolver);
        lookup.Start("slow");
        ASSERT_TRUE(WaitUntil([&] { return resolver->Asked().size() == 1; }));
    }
    resolver->Release();  // the thread ends on its own, touching only what it holds
    // A count of 1 means only the test still holds the resolver, so the lookup has let go of its
    // share.
    ASSERT_TRUE(WaitUntil([&] { return resolver.use_count() == 1; }));
}

}  // namespace
}  // namespace kestrel
