/*
 * Checks that CCriticalSection can be entered again by its owner, keeps other threads out and, in
 * builds that track the owner, ends the program when a thread leaves a lock it does not hold.
 * Whether a lock is free is asked from a second thread, because the owner's own TryEnter would
 * succeed by re-entry. The helper classes differ: CCriticalSectionScope enters and leaves, while
 * CCriticalSectionGuard just leaves a lock that is already entered. The last test checks that all
 * callers share one battle text lock.
 */
#include "base/lock.h"

#include <atomic>
#include <functional>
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
    // Joining before the flag is read makes the plain bool safe to share. The flag starts as true,
    // so the test fails if the thread never sets it.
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
        // The guard does not enter the lock, so Enter must come first; the guard then balances it
        // while the exception unwinds.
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
                // The counter is a plain long, so without the lock the threads could overwrite
                // each other's increments and the total would fall short of 4 * 10000.
                CCriticalSectionScope scope(cs);
                ++counter;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 40000);
}

// Leaving a lock this thread does not hold is a fault of the caller; the
// checking builds end the program there and name the lock.
TEST(CriticalSection, LeavingALockNotHeldEndsTheProgramNamingIt) {
    if (!CCriticalSection::kChecksOwner)
        GTEST_SKIP() << "this build does not check the owner";
    // The re-executing style: the program may hold other threads, and the
    // thread sanitizer does not follow a fork of a threaded program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        std::function<void(CCriticalSection&)> misuse;
    };
    const Case cases[] = {
        {"never entered", [](CCriticalSection& cs) { cs.Leave(); }},
        {"left once more than entered",
         [](CCriticalSection& cs) {
             // Two enters are balanced by the first two leaves; the third is the one that must end
             // the program.
             cs.Enter();
             cs.Enter();
             cs.Leave();
             cs.Leave();
             cs.Leave();
         }},
        {"held by another thread",
         [](CCriticalSection& cs) {
             cs.Enter();
             std::thread([&] { cs.Leave(); }).join();
         }},
        {"through a guard armed without entering",
         [](CCriticalSection& cs) { CCriticalSectionGuard guard(&cs); }},
        {"through std::unique_lock released twice",
         [](CCriticalSection& cs) {
             // The explicit unlock already gives the lock up, but hold still believes it owns it,
             // so its destructor releases a second time.
             std::unique_lock<CCriticalSection> hold(cs);
             cs.unlock();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCriticalSection cs("test lock");
        // The misuse runs in a child process, so the lock in this process stays untouched and the
        // loop can go on to the next case.
        EXPECT_DEATH(c.misuse(cs), "this thread does not hold the lock \"test lock\"");
    }
}

TEST(CriticalSection, AnUnnamedLockIsNamedByItsAddress) {
    if (!CCriticalSection::kChecksOwner)
        GTEST_SKIP() << "this build does not check the owner";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CCriticalSection cs;
    EXPECT_EQ(cs.Name(), nullptr);
    EXPECT_DEATH(cs.Leave(), "does not hold the unnamed lock at 0x[0-9a-f]+");
}

TEST(CriticalSection, TheOwnerIsKnownWhileHeldAndForgottenWhenLeft) {
    if (!CCriticalSection::kChecksOwner)
        GTEST_SKIP() << "this build does not check the owner";
#if TAVRIN_CHECK_LOCK_OWNER
    CCriticalSection cs("test lock");
    EXPECT_FALSE(cs.IsHeldByThisThread());
    {
        // Two levels through different helpers: the owner must be remembered until the outer one
        // has left as well.
        std::lock_guard<CCriticalSection> outer(cs);
        CCriticalSectionScope inner(cs);
        EXPECT_TRUE(cs.IsHeldByThisThread());
        bool other_holds = true;
        std::thread([&] { other_holds = cs.IsHeldByThisThread(); }).join();
        EXPECT_FALSE(other_holds);
    }
    EXPECT_FALSE(cs.IsHeldByThisThread());
    // TryEnter has to record the owner just as Enter does, or the Leave below would be taken for a
    // fault.
    ASSERT_TRUE(cs.TryEnter());
    EXPECT_TRUE(cs.IsHeldByThisThread());
    cs.Leave();
    EXPECT_FALSE(cs.IsHeldByThisThread());
#endif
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
