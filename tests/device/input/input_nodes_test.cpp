// Input nodes and their container, and the input half of a mode's sub-step.

#include "device/input/input_nodes.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/input/input_devices.h"
#include "device/input/input_step.h"
#include "device/input_fixture.h"

namespace {

using tavrin::inputter::container_t;
using tavrin::inputter::node_t;
using tavrin::inputter::state_t;

// A node that notes its name and runs an optional action when served.
class Recorder : public node_t {
public:
    // The log is a plain pointer that several nodes share, so the vector must outlive any node
    // that can still be served. Without an action the function stays empty, which input() checks
    // for before calling it.
    Recorder(std::string name, std::int32_t priority, std::vector<std::string>* log,
             std::function<void(state_t&)> action = {})
        : node_t(priority), name_(std::move(name)), log_(log), action_(std::move(action)) {}

    // Notes the name before running the action, so a node whose action throws has still left its
    // mark in the log.
    void input(state_t& state) override {
        log_->push_back(name_);
        if (action_)
            action_(state);
    }

private:
    std::string name_;
    std::vector<std::string>* log_;
    std::function<void(state_t&)> action_;
};

// Lower numbers are served first: "first" at -3 comes before the two nodes at 0, and "late" at 5
// comes last although it was added first.
TEST(InputNodes, ServedByPriorityThenInTheOrderAdded) {
    std::vector<std::string> log;
    container_t nodes;
    auto late = std::make_shared<Recorder>("late", 5, &log);
    auto first = std::make_shared<Recorder>("first", -3, &log);
    auto tie_a = std::make_shared<Recorder>("tie a", 0, &log);
    auto tie_b = std::make_shared<Recorder>("tie b", 0, &log);
    for (const auto& n : {late, first, tie_a, tie_b})
        nodes.add(n);
    state_t state;
    nodes.dispatch(state);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "tie a", "tie b", "late"}));

    log.clear();
    // A new priority must take effect at the next dispatch without adding the node again: going
    // from 5 to -10 moves it ahead of -3.
    late->set_priority(-10);
    nodes.dispatch(state);
    EXPECT_EQ(log, (std::vector<std::string>{"late", "first", "tie a", "tie b"}));
    EXPECT_EQ(late->weak_self().lock(), late);
}

// The container does not keep its nodes alive; the caller's shared pointer does. Resetting gone
// destroys that node, so the dispatch passes over it and the size is 1 afterwards.
TEST(InputNodes, DeadNodesDropOut) {
    std::vector<std::string> log;
    container_t nodes;
    auto keep = std::make_shared<Recorder>("keep", 0, &log);
    auto gone = std::make_shared<Recorder>("gone", 1, &log);
    nodes.add(keep);
    nodes.add(gone);
    gone.reset();
    state_t state;
    nodes.dispatch(state);
    EXPECT_EQ(log, std::vector<std::string>{"keep"});
    EXPECT_EQ(nodes.size(), 1u);
    // A null pointer is ignored and takes no slot.
    nodes.add(nullptr);
    EXPECT_EQ(nodes.size(), 1u);
}

TEST(InputNodes, OwnerIsSetWhileANodeIsServed) {
    auto owner = std::make_shared<int>(7);
    container_t nodes(owner);
    std::vector<std::string> log;
    std::shared_ptr<void> seen;
    // The action copies the owner out of the state, because dispatch() clears it again before it
    // returns.
    auto node = std::make_shared<Recorder>("n", 0, &log, [&](state_t& s) { seen = s.owner; });
    nodes.add(node);
    state_t state;
    nodes.dispatch(state);
    EXPECT_EQ(seen, owner);
    EXPECT_EQ(state.owner, nullptr);
}

// Consuming input does not end the dispatch: later is still served and reads the cleared flag from
// the shared state. later_saw_input starts as true, so the test also fails if later is not called.
TEST(InputNodes, ConsumedInputIsNotPassedOn) {
    std::vector<std::string> log;
    container_t nodes;
    auto taker =
        std::make_shared<Recorder>("taker", 0, &log, [](state_t& s) { s.pass_through = false; });
    bool later_saw_input = true;
    auto later = std::make_shared<Recorder>("later", 1, &log,
                                            [&](state_t& s) { later_saw_input = s.pass_through; });
    nodes.add(later);
    nodes.add(taker);
    state_t state;
    nodes.dispatch(state);
    EXPECT_FALSE(later_saw_input);
}

TEST(InputNodes, NodesMayComeAndGoDuringADispatch) {
    std::vector<std::string> log;
    container_t nodes;
    std::shared_ptr<Recorder> added;
    std::shared_ptr<Recorder> victim = std::make_shared<Recorder>("victim", 2, &log);
    // The action changes the container it is being served from. Its check on added lets that
    // happen once, so the second dispatch shows the settled order.
    auto spawner = std::make_shared<Recorder>("spawner", 1, &log, [&](state_t&) {
        if (!added) {
            added = std::make_shared<Recorder>("added", -100, &log);
            nodes.add(added);
            // Drops the last owning pointer to a node still waiting for its turn at priority 2,
            // which must then be skipped within this same dispatch.
            victim.reset();
        }
    });
    nodes.add(spawner);
    nodes.add(victim);
    state_t state;
    nodes.dispatch(state);
    // The new node is served at the back this time, and sorted before the next.
    EXPECT_EQ(log, (std::vector<std::string>{"spawner", "added"}));
    log.clear();
    nodes.dispatch(state);
    EXPECT_EQ(log, (std::vector<std::string>{"added", "spawner"}));
    EXPECT_EQ(nodes.size(), 2u);
}

TEST(InputNodes, ANodeThatThrowsLeavesNoOwnerBehind) {
    auto owner = std::make_shared<int>(1);
    container_t nodes(owner);
    std::vector<std::string> log;
    auto thrower = std::make_shared<Recorder>("thrower", 0, &log,
                                              [](state_t&) { throw std::runtime_error("boom"); });
    nodes.add(thrower);
    state_t state;
    EXPECT_THROW(nodes.dispatch(state), std::runtime_error);
    // The state outlives the failed dispatch, so the owner has to be cleared on the way out of an
    // exception too.
    EXPECT_EQ(state.owner, nullptr);
    log.clear();
    thrower.reset();
    nodes.dispatch(state);  // the container still works
    EXPECT_TRUE(log.empty());
}

using InputSubStep = input_testing::InputTest;

TEST_F(InputSubStep, AdvancesTheClockPollsUpdatesAndDispatches) {
    Start();
    tavrin::core::input_step_t step;
    std::vector<std::string> log;
    // No direction has the value -2. If the ASSERT in the action fails, it returns from the lambda
    // alone, and the check after the step then finds -2.
    std::int32_t direction = -2;
    auto node = std::make_shared<Recorder>("node", 0, &log, [&](state_t& s) {
        ASSERT_NE(s.info, nullptr);
        direction = s.info->keys.dir8;
        EXPECT_EQ(s.container, &step.inputters);
        EXPECT_DOUBLE_EQ(s.step_time, 0.25);
    });
    step.inputters.add(node);
    Key("Down", true);
    state_t state;
    const std::uint32_t polls = App().poll_counter;
    step.run(0.25, state);
    EXPECT_EQ(App().poll_counter, polls + 1);
    EXPECT_DOUBLE_EQ(App().input_clock, 0.25);
    // The clock moves before the poll, so the press is timed at 0.25 plus the first delay of 0.5.
    // The minus sign marks a press in this step.
    EXPECT_DOUBLE_EQ(App().key_repeat[VK_DOWN], -0.75);
    EXPECT_EQ(direction, 4);
    EXPECT_EQ(log.size(), 1u);
}

// Start() is not called, yet the step still updates its own info, whose counter goes from 1 to 2,
// and points the state at it.
TEST_F(InputSubStep, RunsWithoutTheInputObject) {
    tavrin::core::input_step_t step;
    state_t state;
    step.run(0.1, state);
    EXPECT_EQ(step.info.step_counter, 2u);
    EXPECT_EQ(state.info, &step.info);
}

}  // namespace
