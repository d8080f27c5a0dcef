/*
 * Drives the timer queue with a clock held in a fixture, so due times are exact numbers and no
 * test has to sleep. Adding a timer takes its start from that clock, while pumping gets its time
 * as an argument; the tests leave the clock at 1000 and pass later times to the pump. Fired timers
 * append their names to a shared list, which gives the order of calls. The later tests change the
 * queue from inside a callback, by removing, adding, pumping again or throwing. The last one uses
 * the real process-wide queue.
 */
#include "platform/timer_queue.h"

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::timer_queue;
using timer_id = timer_queue::timer_id;

// A queue whose clock the test sets.
struct fixture {
    std::uint64_t now = 1000;
    // The clock reads the member through this, so a fixture must not be copied or moved: the queue
    // would go on reading the old object.
    timer_queue queue{[this] { return now; }};
    std::vector<std::string> calls;

    // Returns the queue's id. The callback stores its own copy of the name but reaches the call
    // list through this.
    timer_id add(std::uint32_t interval, std::string name) {
        return queue.add(interval, [this, name](timer_id) { calls.push_back(name); });
    }
};

TEST(TimerQueue, FiresOneIntervalAfterItWasAdded) {
    fixture f;
    f.add(100, "a");
    EXPECT_EQ(f.queue.next_due(), 1100u);
    EXPECT_EQ(f.queue.pump(1099), 0u);
    EXPECT_EQ(f.queue.pump(1100), 1u);
    EXPECT_EQ(f.queue.next_due(), 1200u);
    EXPECT_EQ(f.queue.pump(1150), 0u);
    EXPECT_EQ(f.queue.pump(1200), 1u);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"a", "a"}));
}

TEST(TimerQueue, LatePumpFiresOnceAndReschedulesFromNow) {
    fixture f;
    f.add(100, "a");
    // Due times 1100, 1200 and so on up to 5000 have passed, 40 in all, yet the timer is called
    // once. The missed ones are dropped, and the next is 5000 + 100.
    EXPECT_EQ(f.queue.pump(5000), 1u);
    EXPECT_EQ(f.queue.pump(5000), 0u);
    EXPECT_EQ(f.queue.next_due(), 5100u);
}

TEST(TimerQueue, CallsDueTimersByDueTimeThenCreation) {
    fixture f;
    // Created first but due at 1050, so it comes after the two due at 1030; those tie and keep
    // their order of creation.
    f.add(50, "slow");
    f.add(30, "first");
    f.add(30, "second");
    f.add(500, "not due");
    EXPECT_EQ(f.queue.pump(1200), 3u);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"first", "second", "slow"}));
}

TEST(TimerQueue, IntervalsAreKeptWithinWindowTimerBounds) {
    struct interval_case {
        std::uint32_t requested;
        std::uint64_t due;
    };
    // Requests below 10 are raised to 10 and the largest is cut to 0x7FFFFFFF; 11 passes
    // unchanged, which fixes the lower edge.
    const interval_case cases[] = {
        {0, 1010}, {9, 1010}, {10, 1010}, {11, 1011}, {0xFFFFFFFF, 1000 + 0x7FFFFFFFull}};
    for (const interval_case& c : cases) {
        fixture f;
        f.add(c.requested, "t");
        EXPECT_EQ(f.queue.next_due(), c.due) << "interval " << c.requested;
    }
}

TEST(TimerQueue, IdsAreNonZeroAndUniqueAndRemoveOnlyOnce) {
    fixture f;
    std::set<timer_id> ids;
    for (int i = 0; i < 100; ++i) {
        const timer_id id = f.add(10, "t");
        EXPECT_NE(id, 0u);
        EXPECT_TRUE(ids.insert(id).second);
    }
    const timer_id some = *ids.begin();
    EXPECT_TRUE(f.queue.remove(some));
    EXPECT_FALSE(f.queue.remove(some));
    EXPECT_FALSE(f.queue.remove(0));
    // An empty callback is refused, and the id 0, which no timer gets here, reports it.
    EXPECT_EQ(f.queue.add(10, nullptr), 0u);
}

TEST(TimerQueue, EmptyQueueHasNoDueTime) {
    fixture f;
    EXPECT_EQ(f.queue.next_due(), std::nullopt);
    const timer_id id = f.add(10, "t");
    f.queue.remove(id);
    EXPECT_EQ(f.queue.next_due(), std::nullopt);
    EXPECT_EQ(f.queue.pump(100000), 0u);
}

TEST(TimerQueue, CallbackMayRemoveItsOwnTimer) {
    fixture f;
    // The capture outlives the removal only if the queue keeps the callback
    // alive while it runs; the sanitizer catches it otherwise.
    const std::string long_name(200, 'x');
    int calls = 0;
    // The removal comes first on purpose: the counter and the string are captures, read after the
    // timer has left the queue.
    f.queue.add(10, [&f, &calls, long_name](timer_id self) {
        EXPECT_TRUE(f.queue.remove(self));
        ++calls;
        EXPECT_EQ(long_name.size(), 200u);
    });
    EXPECT_EQ(f.queue.pump(2000), 1u);
    EXPECT_EQ(f.queue.pump(4000), 0u);
    EXPECT_EQ(calls, 1);
}

TEST(TimerQueue, TimerRemovedByAnEarlierCallbackIsNotCalled) {
    fixture f;
    // Captured by reference because its id is known only after the remover has been added. The
    // remover must be the earlier one, due at 1010 against 1020, to act before the victim's turn
    // in the same pump.
    timer_id victim = 0;
    f.queue.add(10, [&](timer_id) {
        f.calls.push_back("remover");
        f.queue.remove(victim);
    });
    victim = f.add(20, "victim");
    EXPECT_EQ(f.queue.pump(2000), 1u);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"remover"}));
}

TEST(TimerQueue, TimerAddedDuringAPumpWaitsForTheNext) {
    fixture f;
    timer_id added = 0;
    f.queue.add(10, [&](timer_id self) {
        f.queue.remove(self);
        // Due at once by the clock, yet not called by the running pump.
        added = f.add(10, "added");
    });
    EXPECT_EQ(f.queue.pump(2000), 1u);
    EXPECT_NE(added, 0u);
    EXPECT_TRUE(f.calls.empty());
    EXPECT_EQ(f.queue.pump(2000), 1u);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"added"}));
}

TEST(TimerQueue, PumpInsideACallbackCallsEachTimerOnce) {
    fixture f;
    f.queue.add(10, [&](timer_id) {
        f.calls.push_back("outer");
        // The inner pump calls b and c but not the outer timer, which is still running; otherwise
        // this would recurse without end. Back in the outer pump, b and c have had their turn and
        // are not called again.
        f.queue.pump(2000);
    });
    f.add(20, "b");
    f.add(30, "c");
    f.queue.pump(2000);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"outer", "b", "c"}));
}

TEST(TimerQueue, ThrowingCallbackLeavesLaterTimersDue) {
    fixture f;
    f.queue.add(10, [](timer_id) { throw std::runtime_error("tick failed"); });
    f.add(20, "later");
    EXPECT_THROW(f.queue.pump(2000), std::runtime_error);
    EXPECT_TRUE(f.calls.empty());
    // The timer that threw was due at 1010, so 1020 as the earliest time shows that it has already
    // been moved on and will not throw again in the next pump at 2000.
    EXPECT_EQ(f.queue.next_due(), 1020u);  // "later" is still due
    EXPECT_EQ(f.queue.pump(2000), 1u);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"later"}));
}

TEST(TimerQueue, MainQueueIsOneObjectOnTheSteadyClock) {
    timer_queue& q = platform::main_timer_queue();
    EXPECT_EQ(&q, &platform::main_timer_queue());
    const std::uint64_t before = timer_queue::steady_now_ms();
    // Read between two samples of the steady clock, so the bounds hold however slowly the test
    // runs.
    const std::uint64_t now = q.now_ms();
    EXPECT_GE(now, before);
    EXPECT_LE(now, timer_queue::steady_now_ms());
}

}  // namespace
