#include "base/callback_timer.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/timer_queue.h"
#include "platform/win32_types.h"

namespace {

struct Calls {
    std::vector<CallbackTimerId> ids;
};

void Record(CallbackTimerId id, void* parameter) {
    static_cast<Calls*>(parameter)->ids.push_back(id);
}

// Pumps the main queue far enough ahead that every live timer is due; each
// call a minute later than the one before.
std::size_t PumpAll() {
    static std::uint64_t ahead = 0;
    ahead += 60'000;
    platform::timer_queue& queue = platform::main_timer_queue();
    return queue.pump(queue.now_ms() + ahead);
}

// Stops the queue's timer and forgets its callback when a test ends.
struct TimerScope {
    CallbackTimerId id;
    ~TimerScope() {
        RemoveCallbackTimer(id);
        platform::main_timer_queue().remove(id);
    }
};

}  // namespace

TEST(CallbackTimer, NullCallbackIsRefused) {
    platform::set_last_error(0);
    EXPECT_EQ(SetCallbackTimer(nullptr, nullptr), 0u);
    EXPECT_EQ(platform::last_error(), ERROR_INVALID_PARAMETER);
}

TEST(CallbackTimer, CallsItsCallbackWithIdAndParameterWhenDue) {
    Calls calls;
    // Not yet due at the time it was set: the interval is 10 ms. (The time is
    // taken before, so that a slow machine cannot make it due already.)
    const std::uint64_t set_at = platform::main_timer_queue().now_ms();
    const CallbackTimerId id = SetCallbackTimer(&Record, &calls);
    ASSERT_NE(id, 0u);
    TimerScope scope{id};
    platform::main_timer_queue().pump(set_at);
    EXPECT_TRUE(calls.ids.empty());
    PumpAll();
    PumpAll();
    EXPECT_EQ(calls.ids, (std::vector<CallbackTimerId>{id, id}));
}

TEST(CallbackTimer, RemovedEntryDispatchesToNothing) {
    Calls calls;
    const CallbackTimerId id = SetCallbackTimer(&Record, &calls);
    TimerScope scope{id};
    EXPECT_EQ(RemoveCallbackTimer(id), 1u);
    EXPECT_EQ(RemoveCallbackTimer(id), 0u);
    // The queue's timer still runs until the caller stops it.
    EXPECT_EQ(PumpAll(), 1u);
    EXPECT_TRUE(calls.ids.empty());
}

TEST(CallbackTimer, DispatchOfAnUnknownIdDoesNothing) {
    DispatchCallbackTimer(0);
    DispatchCallbackTimer(0xFFFFFFFFu);
}

TEST(CallbackTimer, CallbackMayRemoveItselfAndStartAnother) {
    struct State {
        CallbackTimerId self = 0;
        CallbackTimerId started = 0;
        int calls = 0;
    } state;
    const CallbackTimerId id = SetCallbackTimer(
        [](CallbackTimerId me, void* p) {
            auto* s = static_cast<State*>(p);
            ++s->calls;
            // The table's lock is not held here: both calls take it.
            EXPECT_EQ(RemoveCallbackTimer(me), 1u);
            platform::main_timer_queue().remove(me);
            s->started = SetCallbackTimer([](CallbackTimerId, void*) {}, nullptr);
        },
        &state);
    state.self = id;
    TimerScope scope{id};
    PumpAll();
    EXPECT_EQ(state.calls, 1);
    ASSERT_NE(state.started, 0u);
    TimerScope started_scope{state.started};
    PumpAll();
    EXPECT_EQ(state.calls, 1);
}
