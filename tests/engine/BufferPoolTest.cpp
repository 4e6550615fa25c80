// The pool that hands large buffers back to their maker: what comes back is what was given, at
// most the kept number is held, and buffers given back from many threads at once all arrive.
#include "engine/BufferPool.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace kestrel {
namespace {

using Pool = CBufferPool<std::vector<int>>;

TEST(BufferPoolTest, GivesBackWhatWasGivenUpToTheKeptNumber) {
    const auto pool = Pool::Make(2);
    EXPECT_TRUE(pool->Take().empty());  // nothing kept yet: a new, empty buffer
    std::vector<int> a(1000, 1);
    std::vector<int> b(2000, 2);
    std::vector<int> c(3000, 3);
    const int* memoryOfB = b.data();
    pool->Give(std::move(a));
    pool->Give(std::move(b));
    pool->Give(std::move(c));  // one too many: freed
    EXPECT_EQ(pool->Kept(), 2u);
    const std::vector<int> taken = pool->Take();
    EXPECT_EQ(taken.data(), memoryOfB);  // the same memory, contents untouched
    EXPECT_EQ(taken.size(), 2000u);
    EXPECT_EQ(pool->Take().size(), 1000u);
    EXPECT_TRUE(pool->Take().empty());
}

TEST(BufferPoolTest, BuffersGivenBackFromManyThreadsAllArrive) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    const auto pool = Pool::Make(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([pool, t] {
            for (int r = 0; r < kRounds; ++r) {
                std::vector<int> buffer = pool->Take();
                buffer.assign(16, t);
                pool->Give(std::move(buffer));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_LE(pool->Kept(), static_cast<std::size_t>(kThreads));
    EXPECT_GE(pool->Kept(), 1u);
    while (pool->Kept() > 0) {
        EXPECT_EQ(pool->Take().size(), 16u);
    }
}

}  // namespace
}  // namespace kestrel
