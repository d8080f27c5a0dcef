/*
 * Tests events that threads wait on, alone or in groups. A manual-reset event stays set until it
 * is reset, while an auto-reset event is consumed by the wait it satisfies; wait_any consumes at
 * most one event and wait_all takes them together or not at all. Helper threads report through
 * atomics, which the main thread reads after joining them or by polling. Where a test claims that
 * nothing more happens, a short sleep gives a wrong wake-up time to show itself.
 */
#include "platform/event.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::event;
using mode = platform::event::mode;
using namespace std::chrono_literals;

// Generous bound for waits that must succeed; reaching it fails the test
// rather than hanging it.
constexpr std::uint32_t must_succeed_ms = 10000;

// Polls `done` for up to ten seconds.
template <class Pred>
bool eventually(Pred done) {
    // The steady clock keeps the limit independent of changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(Event, ManualResetReleasesEveryWaiterAndStaysSet) {
    event e(mode::manual_reset);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&] {
            if (e.wait(must_succeed_ms)) {
                ++released;
            }
        });
    }
    // Some threads may not have reached their wait yet. They pass all the same because the event
    // stays set, so no start signal is needed.
    e.set();
    for (std::thread& t : waiters) {
        t.join();
    }
    EXPECT_EQ(released.load(), 4);
    EXPECT_TRUE(e.is_set());
    e.reset();
    EXPECT_FALSE(e.is_set());
    EXPECT_FALSE(e.wait(0));
}

TEST(Event, AutoResetReleasesOneWaitPerSet) {
    event e(mode::auto_reset, true);
    EXPECT_TRUE(e.is_set());
    // A timeout of 0 only polls, but a success still consumes the event, so the second poll fails.
    EXPECT_TRUE(e.wait(0));
    EXPECT_FALSE(e.is_set());
    EXPECT_FALSE(e.wait(0));

    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i) {
        waiters.emplace_back([&] {
            if (e.wait(must_succeed_ms)) {
                ++released;
            }
        });
    }
    e.set();
    EXPECT_TRUE(eventually([&] { return released.load() == 1; }));
    // Gives the second waiter time to slip through, should one set have released both.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(released.load(), 1);
    EXPECT_FALSE(e.is_set());
    e.set();
    for (std::thread& t : waiters) {
        t.join();
    }
    EXPECT_EQ(released.load(), 2);
    EXPECT_FALSE(e.is_set());
}

TEST(Event, WaitTimesOutAfterItsTimeout) {
    event e(mode::manual_reset);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(e.wait(30));
    // Only the lower bound is checked; a busy machine may wake the thread much later.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

TEST(Event, AutoResetPingPongLosesNoWakeup) {
    event ping(mode::auto_reset);
    event pong(mode::auto_reset);
    constexpr int rounds = 2000;
    std::atomic<int> answered{0};
    std::thread other([&] {
        for (int i = 0; i < rounds; ++i) {
            // Leaving on a timeout lets the join below return even when a wake-up was lost.
            if (!ping.wait(must_succeed_ms)) {
                return;
            }
            ++answered;
            pong.set();
        }
    });
    for (int i = 0; i < rounds; ++i) {
        // Each round waits for the answer before the next set. An auto-reset event does not count
        // its sets, so two in a row could merge into one.
        ping.set();
        if (!pong.wait(must_succeed_ms)) {
            ADD_FAILURE() << "no answer in round " << i;
            break;
        }
    }
    other.join();
    EXPECT_EQ(answered.load(), rounds);
}

TEST(WaitAny, ReturnsTheLowestSetIndexAndConsumesOnlyIt) {
    event a(mode::auto_reset);
    event b(mode::auto_reset, true);
    event c(mode::manual_reset, true);
    // The position in the list decides: b at 1 wins over c at 2 although both are set, and c is
    // left untouched.
    event* list[] = {&a, &b, &c};
    EXPECT_EQ(platform::wait_any(list, 0), 1u);
    EXPECT_FALSE(b.is_set());
    EXPECT_TRUE(c.is_set());
    EXPECT_EQ(platform::wait_any(list, 0), 2u);
    EXPECT_EQ(platform::wait_any(list, 0), 2u);  // manual reset: still set
    c.reset();
    EXPECT_EQ(platform::wait_any(list, 20), std::nullopt);
}

TEST(WaitAny, WakesForAnEventSetByAnotherThread) {
    event a(mode::auto_reset);
    event b(mode::auto_reset);
    event* list[] = {&a, &b};
    std::thread setter([&] {
        std::this_thread::sleep_for(10ms);
        b.set();
    });
    EXPECT_EQ(platform::wait_any(list, must_succeed_ms), 1u);
    setter.join();
    EXPECT_FALSE(b.is_set());
}

TEST(WaitAny, EmptyListReturnsAtOnce) {
    // With nothing to wait for, even an infinite timeout must return, and there is no index to
    // report.
    EXPECT_EQ(platform::wait_any({}, platform::infinite_wait), std::nullopt);
}

TEST(WaitAll, TimeOutConsumesNothing) {
    event a(mode::auto_reset, true);
    event b(mode::auto_reset);
    event* list[] = {&a, &b};
    EXPECT_FALSE(platform::wait_all(list, 20));
    EXPECT_TRUE(a.is_set());
}

TEST(WaitAll, ConsumesTheAutoResetEventsWhenAllAreSet) {
    event a(mode::auto_reset, true);
    event b(mode::manual_reset, true);
    event* list[] = {&a, &b};
    EXPECT_TRUE(platform::wait_all(list, 0));
    EXPECT_FALSE(a.is_set());
    EXPECT_TRUE(b.is_set());
    // For an empty list "all are set" holds trivially, so this is true where wait_any gives no
    // index.
    EXPECT_TRUE(platform::wait_all({}, platform::infinite_wait));
}

TEST(WaitAll, WaitsUntilAllAreSetAtOnce) {
    event a(mode::auto_reset);
    event b(mode::auto_reset);
    event* list[] = {&a, &b};
    std::atomic<bool> returned{false};
    std::atomic<bool> result{false};
    std::thread waiter([&] {
        // The result is stored before the flag, so whoever sees the flag set can rely on the
        // result.
        result = platform::wait_all(list, must_succeed_ms);
        returned = true;
    });
    a.set();
    // Another wait takes `a` before `b` is set: the waiter must keep waiting.
    EXPECT_TRUE(a.wait(must_succeed_ms));
    b.set();
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(returned.load());
    // The waiter leaves b set while a is missing: it takes no event early. Only the next set of a
    // completes the pair.
    EXPECT_TRUE(b.is_set());
    a.set();
    waiter.join();
    EXPECT_TRUE(result.load());
    EXPECT_FALSE(a.is_set());
    EXPECT_FALSE(b.is_set());
}

}  // namespace
