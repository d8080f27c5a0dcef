// wait_drive: a function called once the sub container has gone idle.

#include <functional>
#include <memory>

#include "base/driver/driver.h"
#include "battle/presentation/interface/command.h"
#include "core/core.h"
#include "facade_fixture.h"

namespace facade_testing {
namespace {

using FacadeWaitDrive = FacadeFixture;

TEST_F(FacadeWaitDrive, AnEmptyFunctionSuicidesOnTheFirstIdleStep) {
    // Only a weak pointer is kept, so its expiry shows exactly when the core releases the node.
    std::weak_ptr<void> watcher = F().wait_drive({});
    EXPECT_FALSE(watcher.expired()) << "the core's owned nodes keep it";
    H().step(0.125, /*running=*/false);
    EXPECT_TRUE(watcher.expired()) << "idle on its first step, running or not";
}

TEST_F(FacadeWaitDrive, TheFunctionRunsOnceWhenTheSubContainerEmpties) {
    int calls = 0;
    double at = -1.0;
    F().sub_container()->push(F().wait_time(0.25));
    const std::shared_ptr<void> kept = F().wait_drive([&] {
        ++calls;
        at = H().now();
    });
    H().steps(2, 0.125);
    EXPECT_EQ(calls, 0) << "the wait ends after the watcher looked in the second step";
    H().step(0.125);
    EXPECT_EQ(calls, 1);
    // The wait of 0.25 s fills two steps, and the watcher finds the container empty in the third:
    // 3 * 0.125 = 0.375.
    EXPECT_EQ(at, 0.375);
    H().steps(3, 0.125);
    EXPECT_EQ(calls, 1);
}

TEST_F(FacadeWaitDrive, CommandsThatQueueAgainKeepItWaiting) {
    bool again = true;
    std::function<void()> requeue;
    // Captures itself and the switch by reference, so each run can queue the next one until the
    // switch is cleared.
    requeue = [&] {
        if (!again)
            return;
        F().sub_container()
            ->push(F().wait_time(0.25))
            ->push(node_ptr(make_callback(&H().state(), requeue)));
    };
    // Queued before the watcher exists, so that it never meets an empty container on its first
    // look.
    requeue();
    int calls = 0;
    F().wait_drive([&calls] { ++calls; });
    // 2.5 s, many times the single wait of 0.25 s.
    H().steps(20, 0.125);
    EXPECT_EQ(calls, 0);
    again = false;
    H().steps(3, 0.125);
    EXPECT_EQ(calls, 1);
}

TEST_F(FacadeWaitDrive, CommandsOfTheMainContainerDoNotHoldItBack) {
    int calls = 0;
    F().container()->push(F().wait_time(1.0));
    F().wait_drive([&calls] { ++calls; });
    H().step(0.125);
    // The main container's wait of 1 s still has most of its time to run.
    EXPECT_EQ(calls, 1);
}

TEST_F(FacadeWaitDrive, AWatcherLeftAtTheEndIsReleasedUncalled) {
    int calls = 0;
    F().sub_container()->push(F().wait_time(1.0));
    std::weak_ptr<void> watcher = F().wait_drive([&calls] { ++calls; });
    // The facade goes before the harness that carries it, and no step has run, so the wait is
    // still pending.
    H().drop_facade();
    harness_.reset();
    EXPECT_TRUE(watcher.expired());
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace facade_testing
