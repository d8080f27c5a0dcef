// Timelines: the waits by offset of the presentation orders, the rebase of
// two timelines, and the barrier behind a queued callback.

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "base/driver/driver.h"
#include "battle/presentation/interface/command.h"
#include "battle/presentation/interface/timeline.h"
#include "facade_fixture.h"

namespace facade_testing {
namespace {

class FacadeTimeline : public FacadeFixture {
protected:
    timeline_t Timeline() { return timeline_t{{}, &F(), F().container()}; }

    // A callback that notes the harness time it ran at.
    node_ptr Note(double* at) {
        return node_ptr(make_callback(&H().state(), [this, at] { *at = H().now(); }));
    }
};

TEST_F(FacadeTimeline, OneOffsetSharesOneWait) {
    timeline_t t = Timeline();
    const auto first = get_wait_node_at(t, 0.5);
    const auto second = get_wait_node_at(t, 0.5);
    EXPECT_EQ(first, second);
    EXPECT_EQ(t.waits.size(), 1u);
}

TEST_F(FacadeTimeline, CloseOffsetsAreTwoWaits) {
    timeline_t t = Timeline();
    EXPECT_NE(get_wait_node_at(t, 0.5), get_wait_node_at(t, 0.50000001));
    EXPECT_EQ(t.waits.size(), 2u);
}

TEST_F(FacadeTimeline, ANaNOffsetMakesAFreshWaitEachCallAndStoresNothing) {
    timeline_t t = Timeline();
    get_wait_node_at(t, 0.25);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto a = get_wait_node_at(t, nan);
    const auto b = get_wait_node_at(t, nan);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    ASSERT_EQ(t.waits.size(), 1u);
    EXPECT_EQ(t.waits.begin()->first, 0.25);
    double at = -1.0;
    a->push(Note(&at));
    H().step(0.125);
    EXPECT_EQ(at, 0.125) << "a NaN wait ends on its first running step";
}

TEST_F(FacadeTimeline, NodesAtAnOffsetStartThatLongAfterTheRoot) {
    timeline_t t = Timeline();
    double half = -1.0;
    double none = -1.0;
    get_wait_node_at(t, 0.5)->push(Note(&half));
    get_wait_node_at(t, 0.0)->push(Note(&none));
    H().steps(4, 0.125);
    EXPECT_EQ(none, 0.125) << "offset 0 ends on the first counting step";
    EXPECT_EQ(half, 0.5);
}

TEST_F(FacadeTimeline, AfterARebaseOffsetZeroStartsAtTheRebaseTime) {
    timeline_t first = Timeline();
    timeline_t second = Timeline();
    get_wait_node_at(first, 0.25);
    get_wait_node_at(second, 0.75);
    const auto old_root = first.root;
    rebase_timelines({&first, &second}, 0.5, F());
    EXPECT_TRUE(first.waits.empty());
    EXPECT_TRUE(second.waits.empty());
    EXPECT_NE(first.root, old_root);
    EXPECT_NE(first.root, second.root) << "each timeline waits on a wait of its own";

    double zero = -1.0;
    double later = -1.0;
    get_wait_node_at(first, 0.0)->push(Note(&zero));
    get_wait_node_at(second, 0.25)->push(Note(&later));
    H().steps(3, 0.125);
    EXPECT_EQ(zero, -1.0);
    // The rebase waits end in the step that reaches 0.5; the offsets' waits
    // start there, join the advancer walk under way and count that step
    // too: offset 0 ends in it, offset 0.25 one step later.
    H().step(0.125);
    EXPECT_EQ(zero, 0.5);
    EXPECT_EQ(later, -1.0);
    H().step(0.125);
    EXPECT_EQ(later, 0.625);
}

TEST_F(FacadeTimeline, TheOldDelayHoldersNameRebasesToo) {
    timeline_t first = Timeline();
    timeline_t second = Timeline();
    get_wait_node_at(first, 1.0);
    delay_holders({&first, &second}, 0.25, F());
    EXPECT_TRUE(first.waits.empty());
}

TEST_F(FacadeTimeline, ABarrierAfterItsCallbackRanEndsOnTheFirstRunningStep) {
    double at = -1.0;
    // Into a root: the callback runs at the push.
    push_barrier(*F().sub_container(), F())->push(Note(&at));
    H().step(0.125, /*running=*/false);
    EXPECT_EQ(at, -1.0);
    H().step(0.125);
    EXPECT_EQ(at, 0.125);
}

TEST_F(FacadeTimeline, ABarrierWaitsForItsQueuedCallback) {
    double at = -1.0;
    const node_ptr wait = F().wait_time(0.5);
    F().sub_container()->push(wait);
    push_barrier(*wait, F())->push(Note(&at));
    H().steps(3, 0.125);
    EXPECT_EQ(at, -1.0);
    H().step(0.125);
    EXPECT_EQ(at, 0.5) << "the callback ran behind the wait, earlier in the same step";
}

}  // namespace
}  // namespace facade_testing
