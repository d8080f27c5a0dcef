#include "base/lock.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

TEST(CriticalSection, OwnerMayEnterAgain) {
    CCriticalSection cs;
    cs.Enter();
    cs.Enter();
    EXPECT_EQ(cs.Leave(), 0);
    // Still held once: another thread cannot take it.
    bool other_got_it = true;
    std::thread([&] { other_got_it = cs.TryEnter(); }).join();
    EXPECT_FALSE(other_got_it);
    cs.Leave();
    std::thread([&] {
        other_got_it = cs.TryEnter();
        if (other_got_it)
            cs.Leave();
    }).join();
    EXPECT_TRUE(other_got_it);
}

TEST(CriticalSection, GuardLeavesOnExceptionPath) {
    CCriticalSection cs;
    try {
        cs.Enter();
        CCriticalSectionGuard guard(&cs);
        throw 1;
    } catch (int) {
    }
    bool free_now = false;
    std::thread([&] {
        free_now = cs.TryEnter();
        if (free_now)
            cs.Leave();
    }).join();
    EXPECT_TRUE(free_now);
}

TEST(CriticalSection, GuardsACounterAcrossThreads) {
    CCriticalSection cs;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                CCriticalSectionScope scope(cs);
                ++counter;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 40000);
}

TEST(BattleTextLock, TwoThreadsGetTheSameLock) {
    std::atomic<CCriticalSection*> a{nullptr}, b{nullptr};
    std::thread t1([&] { a = &GetBattleTextLock(); });
    std::thread t2([&] { b = &GetBattleTextLock(); });
    t1.join();
    t2.join();
    EXPECT_EQ(a.load(), b.load());
    EXPECT_EQ(a.load(), &GetBattleTextLock());
}
