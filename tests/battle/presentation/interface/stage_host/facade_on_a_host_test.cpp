// The facade on a stage host of the test's own, without a core: its root
// containers and its own advance join the host's advancers, waits and
// callbacks run from the host's steps, sustained commands join and leave the
// host's drawing, adventure requests go to the host's queue, and wait_drive
// is kept by the host's owned nodes. The program links no core, script,
// shell or device library.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/driver/advancer.h"
#include "base/driver/driver.h"
#include "base/driver/suicider.h"
#include "base/string.h"
#include "battle/presentation/interface/command.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/presentation/interface/port_makers.h"
#include "battle/presentation/interface/stage_host.h"
#include "battle/presentation/interface/waits.h"

namespace {

using tavrin::Interface::implement_t;
using tavrin::Interface::interface_t;
using tavrin::Interface::node_ptr;

// Stands in for the stage the facade runs on, so that the facade is tested with no core, scene or
// adventure behind it. The fixture hands the host to an interface_t, whose containers register
// with the host's advancers. From then on step() is the only source of time: it broadcasts one
// state to those nodes, which end waits and start what was pushed behind them. Drawing is only
// counted and adventure requests are only stored, so each test reads the effects from the host's
// public members.
class test_host_t final : public tavrin::Interface::stage_host_t {
public:
    tavrin::core::core_t* core() const override { return nullptr; }
    tavrin::core::has_3d_t* scene() const override { return nullptr; }
    tavrin::core::has_adv_t* adventure() const override { return nullptr; }
    tavrin::advancer::container_t& advancers() override { return advancers_; }
    tavrin::suicider::owner_list_t& owned_nodes() override { return owned; }
    void join_drawing(const std::shared_ptr<tavrin::driver::node_t>&) override { ++joins; }
    void leave_drawing(tavrin::driver::node_t&) override { ++leaves; }
    void request_adventure(tavrin::basic_string_t<char16_t> name, std::function<void()>,
                           std::function<void()>) override {
        // Only the name is kept and both callbacks are dropped. A request is served when the test
        // takes it off the queue, which is also what makes adventure_pending turn false.
        requests.emplace_back(name.c_str());
    }
    bool adventure_pending() const override { return !requests.empty(); }

    // One running step of `dt` seconds with the battle in front.
    void step(double dt) {
        // Every condition a wait may look at is set, so each step counts for waits of either sort,
        // those that need the battle in front and those that do not.
        tavrin::advancer::state_t state;
        state.frame_time = dt;
        state.step_time = dt;
        state.window_active = true;
        state.on_top = true;
        state.running = true;
        state.advancing = true;
        // Nodes may have joined since the last step, and the broadcast must reach them in priority
        // order.
        advancers_.sort_if_changed();
        advancers_.broadcast(state);
    }

    // Lists the priorities in the order a broadcast would visit them. The container holds its
    // nodes weakly, so expired entries are skipped.
    std::vector<std::int32_t> live_priorities() {
        advancers_.sort_if_changed();
        std::vector<std::int32_t> out;
        for (const auto& weak : advancers_.entries())
            if (const auto node = weak.lock())
                out.push_back(node->priority());
        return out;
    }

    tavrin::suicider::owner_list_t owned;
    std::deque<std::u16string> requests;
    int joins = 0;
    int leaves = 0;

private:
    tavrin::advancer::container_t advancers_;
};

class FacadeOnAHost : public ::testing::Test {
protected:
    FacadeOnAHost() {
        auto made = std::make_unique<test_host_t>();
        // The raw pointer is taken before the move, because the facade owns the host from then on.
        // It is valid only as long as the facade lives.
        host = made.get();
        facade = std::make_unique<interface_t>(std::move(made), nullptr, makers);
    }

    tavrin::Interface::port_makers_t makers;
    test_host_t* host = nullptr;
    std::unique_ptr<interface_t> facade;
};

TEST_F(FacadeOnAHost, TheRootContainersAndTheStateJoinTheHostsAdvancers) {
    // The order is part of the check: the sub container is advanced first, then the main one, then
    // the facade's own advance.
    const std::vector<std::int32_t> expected = {
        implement_t::kSubPriority, implement_t::kMainPriority, implement_t::kAdvancePriority};
    EXPECT_EQ(host->live_priorities(), expected);
    EXPECT_EQ(facade->core(), nullptr);
    EXPECT_EQ(&facade->state()->host(), host);
}

TEST_F(FacadeOnAHost, AWaitEndsOnTheHostsStepsAndStartsTheCallbackBehindIt) {
    bool ran = false;
    // Pushing into the idle container starts the wait at once, so it has joined the drawing before
    // any step. The callback starts only when the wait ends, at 0.125 + 0.125 = 0.25 s.
    facade->container()
        ->push(facade->wait_time(0.25))
        ->push(node_ptr(tavrin::Interface::make_callback(facade->state(), [&ran] { ran = true; })));
    EXPECT_EQ(host->joins, 1) << "the wait joined the host's drawing when it started";
    host->step(0.125);
    EXPECT_FALSE(ran);
    EXPECT_EQ(host->leaves, 0);
    host->step(0.125);
    EXPECT_TRUE(ran);
    EXPECT_EQ(host->leaves, 1);
}

TEST_F(FacadeOnAHost, AnEnqueueReachesTheHostsQueueAndAWaitAdvEndsOnceItIsServed) {
    bool done = false;
    facade->container()
        ->push(facade->enqueue(u"label", {}, {}))
        ->push(node_ptr(tavrin::Interface::make_wait_adv(facade->state())))
        ->push(
            node_ptr(tavrin::Interface::make_callback(facade->state(), [&done] { done = true; })));
    // The enqueue node ran during the push and ended at once, which leaves the chain at the
    // adventure wait.
    ASSERT_EQ(host->requests.size(), 1u);
    EXPECT_EQ(host->requests.front(), u"label");
    host->step(0.125);
    EXPECT_FALSE(done);
    // Taking the request off the queue ends nothing by itself; the wait notices it in the next
    // step.
    host->requests.pop_front();
    host->step(0.125);
    EXPECT_TRUE(done);
}

TEST_F(FacadeOnAHost, TheHostsOwnedNodesKeepWaitDriveUntilItsCall) {
    int calls = 0;
    // Gives wait_drive something to wait for: the sub container is busy until 0.125 s, two steps
    // of 0.0625.
    facade->sub_container()->push(facade->wait_time(0.125));
    // The test holds only a weak pointer, so the host's owned nodes are what keep the node alive
    // until it has made its call.
    std::weak_ptr<void> watcher = facade->wait_drive([&calls] { ++calls; });
    EXPECT_EQ(host->owned.size(), 1u);
    host->step(0.0625);
    EXPECT_EQ(calls, 0) << "the sub container still drives the wait";
    host->step(0.0625);
    host->step(0.0625);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(host->owned.empty());
    EXPECT_TRUE(watcher.expired());
    // One more step shows that the call is not repeated once the node has left the owned nodes.
    host->step(0.0625);
    EXPECT_EQ(calls, 1);
}

}  // namespace
