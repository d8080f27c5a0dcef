// The command and wait nodes on a real stepping core: when each wait ends,
// which steps count, and what a callback does to the object it holds.

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "base/driver/driver.h"
#include "battle/presentation/interface/command.h"
#include "battle/presentation/interface/waits.h"
#include "core/core.h"
#include "core/draw_node.h"
#include "core/scene.h"
#include "device/render_container.h"
#include "facade_fixture.h"

namespace facade_testing {
namespace {

// Measures on which step each wait ends, using a callback pushed behind it as the probe. Watch
// puts the pair into the main container and Step numbers the steps, so done_at_ tells exactly when
// the wait let the callback run. The flags of Step separate paused steps and steps behind another
// process from those that count. The later tests use the same containers to follow object
// lifetimes through callbacks, and a branch that hangs on a running node.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class WaitNodes : public FacadeFixture {
protected:
    // Pushes `wait` into the main container with a callback behind it that
    // notes the step it ran in (0 before any step).
    void Watch(const node_ptr& wait) {
        // Cleared before the push, because a wait that ended at its drive would run the callback
        // inside the push and note the current step count.
        done_at_ = -1;
        F().container()->push(wait)->push(
            node_ptr(make_callback(&H().state(), [this] { done_at_ = steps_; })));
    }
    void Step(double dt, bool running = true, bool front = true) {
        // Counted before the step runs, so a callback started within the step notes that step's
        // own number, from 1 on.
        ++steps_;
        H().step(dt, running, front);
    }
    // Step 0 counts as done: it means the callback ran during the push, before any step.
    bool Done() const { return done_at_ >= 0; }

    int steps_ = 0;
    int done_at_ = -1;
};

struct wait_case_t {
    double seconds;
    double dt;
    int ends_on;  // the counting step it ends on
};

std::ostream& operator<<(std::ostream& out, const wait_case_t& c) {
    return out << "wait_time(" << c.seconds << ") with steps of " << c.dt << " s";
}

TEST_F(WaitNodes, WaitTimeEndsOnTheStepThatReachesItsTime) {
    // The time is reached, not passed: 0.5 s in steps of 0.125 ends on step 4, and one step of 1.5
    // s ends a wait of 1 s. Zero, negative and NaN times end on the first step, not at the drive.
    const std::vector<wait_case_t> cases = {
        {1.0, 1.0 / 60.0, 60}, {1.0, 1.5, 1},         {0.5, 0.125, 4},
        {0.0, 1.0 / 60.0, 1},  {-1.0, 1.0 / 60.0, 1}, {kNaN, 1.0 / 60.0, 1},
    };
    for (const wait_case_t& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c));
        // Each case gets a fresh stage, and the step count, which belongs to the shared fixture,
        // starts again with it.
        Make();
        steps_ = 0;
        Watch(F().wait_time(c.seconds));
        EXPECT_FALSE(Done()) << "a wait never ends at its drive";
        // The bound turns a wait that never ends, as a NaN time could cause, into a failed check
        // instead of a hang.
        while (!Done() && steps_ < 1000)
            Step(c.dt);
        EXPECT_EQ(done_at_, c.ends_on);
    }
}

TEST_F(WaitNodes, PausedStepsDoNotCount) {
    Watch(F().wait_time(0.5));
    for (int i = 0; i < 10; ++i)
        Step(0.125, /*running=*/false);
    EXPECT_FALSE(Done());
    // Running steps count while another process is in front.
    Step(0.125, true, /*front=*/false);
    Step(0.125, true, false);
    Step(0.125);
    EXPECT_FALSE(Done());
    Step(0.125);
    // Ten paused steps add nothing, and the four running ones make 4 x 0.125 = 0.5 s, so the wait
    // ends on step 14.
    EXPECT_EQ(done_at_, 14);
}

TEST_F(WaitNodes, AWaitCountingFrontStepsOnlySkipsStepsBehindAnotherProcess) {
    // The last argument says whether steps behind another process count. With false the first two
    // add nothing, and steps 3 and 4 make up the 0.25 s.
    Watch(std::make_shared<wait_time_t>(&H().state(), 0.25, false));
    Step(0.125, true, /*front=*/false);
    Step(0.125, true, false);
    EXPECT_FALSE(Done());
    Step(0.125);
    EXPECT_FALSE(Done());
    Step(0.125);
    EXPECT_EQ(done_at_, 4);
}

TEST_F(WaitNodes, AStoppedWaitNoLongerCounts) {
    auto wait = std::make_shared<wait_time_t>(&H().state(), 0.25, true);
    F().container()->push(node_ptr(wait));
    Step(0.125);
    Step(0.125);
    ASSERT_TRUE(wait->stopped());
    // The test still holds the stopped node, so its remaining time can be read again after another
    // step.
    const double left = wait->remaining();
    Step(0.125);
    EXPECT_EQ(wait->remaining(), left) << "the stop took the wait out of the advancer container";
}

// A sustained command that advances, draws and renders, and counts each.
class all_parts_t : public sustained_command_t,
                    public tavrin::advancer::node_t,
                    public tavrin::draw::node_t,
                    public tavrin::render::node_t {
public:
    explicit all_parts_t(implement_t* state)
        : sustained_command_t(state), tavrin::draw::node_t(0, 0.0f) {}
    void advance(const tavrin::advancer::state_t&) override { ++advances; }
    void draw(const tavrin::draw::context_t&) override { ++draws; }
    void render(const tavrin::render::context_t&) override { ++renders; }

    int advances = 0;
    int draws = 0;
    int renders = 0;
};

TEST_F(WaitNodes, ASustainedCommandTakesPartInTheModeFromItsDriveToItsStop) {
    auto node = std::make_shared<all_parts_t>(&H().state());
    tavrin::core::core_t& core = H().core();
    auto& renders = core.scene()->implement().render_container();
    // Offers the node one chance at each of its three parts, so every count rises by exactly one
    // per walk while the node is active.
    auto walk = [&] {
        H().step(0.125);
        core.draw_container().draw(tavrin::draw::context_t{});
        renders.broadcast({});
    };
    walk();
    EXPECT_EQ(node->advances + node->draws + node->renders, 0) << "made, not yet driven";
    F().container()->push(node_ptr(node));
    walk();
    EXPECT_EQ(node->advances, 1);
    EXPECT_EQ(node->draws, 1);
    EXPECT_EQ(node->renders, 1);
    // Stopping must take the node out of all three containers; the test's own pointer keeps it
    // alive, so leaving them is not a result of its destruction.
    node->stop();
    walk();
    EXPECT_EQ(node->advances, 1);
    EXPECT_EQ(node->draws, 1);
    EXPECT_EQ(node->renders, 1);
}

TEST_F(WaitNodes, WaitWatchOfAGoneObjectEndsAtTheFirstRunningStep) {
    std::weak_ptr<int> gone;
    {
        auto object = std::make_shared<int>(1);
        gone = object;
    }
    Watch(F().wait_watch(gone));
    EXPECT_FALSE(Done());
    // The object was gone before the wait was driven, yet a paused step does not end the wait. The
    // running step 2 does.
    Step(0.125, /*running=*/false);
    EXPECT_FALSE(Done());
    Step(0.125);
    EXPECT_EQ(done_at_, 2);
}

TEST_F(WaitNodes, WaitWatchEndsOnTheFirstRunningStepAfterItsObjectDies) {
    auto object = std::make_shared<int>(1);
    // The wait holds the object weakly, so the reset below destroys it although the wait is still
    // running.
    Watch(F().wait_watch(object));
    Step(0.125);
    Step(0.125);
    EXPECT_FALSE(Done());
    object.reset();
    Step(0.125);
    EXPECT_EQ(done_at_, 3);
}

TEST_F(WaitNodes, WaitsWatchWaitsForTheObjectStillAlive) {
    auto a = std::make_shared<int>(1);
    auto b = std::make_shared<int>(2);
    auto wait = make_waits_watch(&H().state(), {a, b});
    Watch(wait);
    // Expired objects are taken from the back of the list, so B goes in the next step and A, still
    // alive, keeps the wait going.
    b.reset();
    Step(0.125);
    EXPECT_FALSE(Done());
    EXPECT_EQ(wait->watched_count(), 1u) << "B went from the back";
    a.reset();
    Step(0.125);
    EXPECT_EQ(done_at_, 2);
}

TEST_F(WaitNodes, WaitsWatchLooksAtTheBackOnly) {
    auto a = std::make_shared<int>(1);
    auto b = std::make_shared<int>(2);
    auto wait = make_waits_watch(&H().state(), {a, b});
    Watch(wait);
    a.reset();
    Step(0.125);
    EXPECT_FALSE(Done());
    EXPECT_EQ(wait->watched_count(), 2u) << "a live B hides the expired A before it";
    // With B gone as well, a single step clears both from the back, B first and then A, and the
    // wait ends.
    b.reset();
    Step(0.125);
    EXPECT_EQ(done_at_, 2);
}

TEST_F(WaitNodes, WaitsWatchOfNothingEndsAtTheFirstRunningStep) {
    Watch(make_waits_watch(&H().state(), {}));
    Step(0.125, false);
    EXPECT_FALSE(Done());
    Step(0.125);
    EXPECT_EQ(done_at_, 2);
}

TEST_F(WaitNodes, WaitAdvEndsAfterTheQueueDrainsOnAFrontStep) {
    H().adventure().push({{}, tavrin::basic_string_t<char16_t>(u"talk"), {}, {}});
    Watch(make_wait_adv(&H().state()));
    Step(0.125);
    EXPECT_FALSE(Done()) << "a request is queued";
    // The queue is empty from here on, but the next two steps, one behind another process and one
    // paused, must not end the wait. Step 4 is the first that can.
    H().adventure().requests.clear();
    Step(0.125, true, /*front=*/false);
    Step(0.125, /*running=*/false);
    EXPECT_FALSE(Done()) << "only a front step ends it";
    Step(0.125);
    EXPECT_EQ(done_at_, 4);
}

TEST_F(WaitNodes, ACallbackHoldingTheLastReferenceDestroysItInItsDrive) {
    int alive = 0;
    auto object = std::make_shared<token_t>(&alive);
    const node_ptr wait = F().wait_time(0.25);
    // The reference is moved into the callback node, which leaves that node as the only owner
    // while the wait runs.
    F().container()->push(wait)->push(F().callback(std::move(object)));
    EXPECT_EQ(alive, 1);
    Step(0.125);
    EXPECT_EQ(alive, 1);
    Step(0.125);
    EXPECT_EQ(alive, 0) << "the callback ran behind the wait and let go";
}

TEST_F(WaitNodes, ACallbackPushedIntoARootRunsAtOnceAndStops) {
    int alive = 0;
    auto object = std::make_shared<token_t>(&alive);
    const node_ptr node = F().callback(object);
    EXPECT_FALSE(node->started());
    object.reset();
    EXPECT_EQ(alive, 1) << "a node that is only made does nothing";
    F().container()->push(node);
    // The test still holds the node, so the object was released by the node's drive and not by its
    // destruction.
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(node->stopped());
}

TEST_F(WaitNodes, TheCopyingCallbackLeavesTheCallersReference) {
    int alive = 0;
    auto object = std::make_shared<token_t>(&alive);
    F().container()->push(F().drop_handle(object));
    EXPECT_EQ(alive, 1);
    // The node's own copy is gone after its drive, which leaves the caller as the only owner.
    EXPECT_EQ(object.use_count(), 1);
}

TEST_F(WaitNodes, AnEmptyCallbackDoesNothingAndEnds) {
    const node_ptr node = make_callback(&H().state(), {});
    F().container()->push(node);
    EXPECT_TRUE(node->stopped());
}

TEST_F(WaitNodes, ABranchNodeEndsWithTheNodeItFollows) {
    const node_ptr wait = F().wait_time(0.25);
    F().container()->push(wait);
    // The branch is made while the wait is already running. What is pushed into it is held back
    // until that wait ends, although the callback is not in the main container.
    const node_ptr branch = make_branch_node(wait);
    bool ran = false;
    branch->push(node_ptr(make_callback(&H().state(), [&ran] { ran = true; })));
    Step(0.125);
    EXPECT_FALSE(ran);
    Step(0.125);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(branch->stopped());
}

}  // namespace
}  // namespace facade_testing
