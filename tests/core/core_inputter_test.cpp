// Input nodes and their container, and the input half of a core's sub-step.

#include "core/inputter.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/shell_state.h"
#include "core/core_globals.h"
#include "core/input_step.h"
#include "device/input/input_devices.h"
#include "device/input_fixture.h"
#include "platform/input_pads.h"
#include "platform/window.h"

namespace {

// Named through the namespace: the driver tests of this program have their
// own container_t and node_t.
namespace inputter = tavrin::inputter;
using tavrin::inputter::state_t;

// A node that notes its name and runs an optional action when served.
class Recorder : public inputter::node_t {
public:
    // The log is borrowed, so it must outlive the last dispatch that can reach the node. With an
    // empty action the node only notes its name.
    Recorder(std::string name, std::int32_t priority, std::vector<std::string>* log,
             std::function<void(state_t&)> action = {})
        : inputter::node_t(priority),
          name_(std::move(name)),
          log_(log),
          action_(std::move(action)) {}

    void input(state_t& state) override {
        // The name is noted before the action runs, so an action that throws still leaves its
        // entry.
        log_->push_back(name_);
        if (action_)
            action_(state);
    }

private:
    std::string name_;
    std::vector<std::string>* log_;
    std::function<void(state_t&)> action_;
};

class InputNodes : public ::testing::Test {
protected:
    // Reset on both sides, so a test neither starts from globals an earlier one changed nor leaves
    // its own behind.
    void SetUp() override { tavrin::core::reset_globals_for_testing(); }
    void TearDown() override { tavrin::core::reset_globals_for_testing(); }
};

TEST_F(InputNodes, ServedByPriorityThenInTheOrderAdded) {
    std::vector<std::string> log;
    inputter::container_t nodes;
    auto late = std::make_shared<Recorder>("late", 5, &log);
    auto first = std::make_shared<Recorder>("first", -3, &log);
    auto tie_a = std::make_shared<Recorder>("tie a", 0, &log);
    auto tie_b = std::make_shared<Recorder>("tie b", 0, &log);
    // Added as 5, -3, 0, 0. The lowest number is served first, and the two zeros keep the order
    // they came in.
    for (const auto& n : {late, first, tie_a, tie_b})
        nodes.push_back(n);
    state_t state;
    nodes.dispatch(state);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "tie a", "tie b", "late"}));

    log.clear();
    // The priority changes while the node is already in the container. The next dispatch must take
    // it up: -10 is below -3, so the node moves from last to first.
    late->set_priority(-10);
    nodes.dispatch(state);
    EXPECT_EQ(log, (std::vector<std::string>{"late", "first", "tie a", "tie b"}));
}

TEST_F(InputNodes, TheFocusNodeIsServedFirstAndOnlyOnce) {
    std::vector<std::string> log;
    inputter::container_t nodes;
    // The container holds its nodes weakly, so the returned pointer is what keeps each node alive
    // here.
    auto a = nodes.push_back(std::make_shared<Recorder>("a", 0, &log));
    auto b = nodes.push_back(std::make_shared<Recorder>("b", 1, &log));
    auto focus = nodes.push_back(std::make_shared<Recorder>("focus", 2, &log));
    // By its priority of 2 this node would come last. As the focus it goes ahead of 0 and 1, and
    // is then left out at its own place.
    nodes.set_focus(focus);
    state_t state;
    nodes.dispatch(state);
    EXPECT_EQ(log, (std::vector<std::string>{"focus", "a", "b"}));
    focus.reset();  // a dead focus is skipped
    log.clear();
    nodes.dispatch(state);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

TEST_F(InputNodes, DeadNodesDropOut) {
    std::vector<std::string> log;
    inputter::container_t nodes;
    auto keep = std::make_shared<Recorder>("keep", 0, &log);
    auto gone = std::make_shared<Recorder>("gone", 1, &log);
    nodes.push_back(keep);
    nodes.push_back(gone);
    // This was the last strong reference. The dispatch must remove the dead entry as well as skip
    // it, which the size shows.
    gone.reset();
    state_t state;
    nodes.dispatch(state);
    EXPECT_EQ(log, std::vector<std::string>{"keep"});
    EXPECT_EQ(nodes.size(), 1u);
    // A null pointer is ignored and adds no entry.
    nodes.push_back(std::shared_ptr<Recorder>());
    EXPECT_EQ(nodes.size(), 1u);
}

TEST_F(InputNodes, TheServedNodeIsNamedWhileItIsServed) {
    inputter::container_t nodes;
    std::vector<std::string> log;
    std::shared_ptr<inputter::node_t> seen;
    auto node =
        std::make_shared<Recorder>("n", 0, &log, [&](state_t& s) { seen = s.served.lock(); });
    nodes.push_back(node);
    state_t state;
    nodes.dispatch(state);
    EXPECT_EQ(seen, node);
    // The node is still alive through two pointers here, so an expired reference means the
    // dispatch cleared it.
    EXPECT_TRUE(state.served.expired());
}

TEST_F(InputNodes, ConsumedInputIsNotPassedOn) {
    std::vector<std::string> log;
    inputter::container_t nodes;
    auto taker =
        std::make_shared<Recorder>("taker", 0, &log, [](state_t& s) { s.input_enabled = false; });
    // Starts true so that the check also fails if the later node is never served.
    bool later_saw_input = true;
    auto later = std::make_shared<Recorder>("later", 1, &log,
                                            [&](state_t& s) { later_saw_input = s.input_enabled; });
    // Added before the taker yet served after it, since priority 1 comes after 0.
    nodes.push_back(later);
    nodes.push_back(taker);
    state_t state;
    state.input_enabled = true;
    nodes.dispatch(state);
    EXPECT_FALSE(later_saw_input);
}

TEST_F(InputNodes, NodesMayComeAndGoDuringADispatch) {
    std::vector<std::string> log;
    inputter::container_t nodes;
    std::shared_ptr<Recorder> added;
    std::shared_ptr<Recorder> victim = std::make_shared<Recorder>("victim", 2, &log);
    auto spawner = std::make_shared<Recorder>("spawner", 1, &log, [&](state_t&) {
        // The spawner is served again in the second dispatch, and the guard keeps it from adding
        // another node then.
        if (!added) {
            added = std::make_shared<Recorder>("added", -100, &log);
            nodes.push_back(added);
            // The victim has priority 2 and is still waiting in this walk. Its last strong
            // reference goes here, so the walk must pass over it without a call.
            victim.reset();
        }
    });
    nodes.push_back(spawner);
    nodes.push_back(victim);
    state_t state;
    nodes.dispatch(state);
    // The new node is served at the back this time, and sorted before the next.
    EXPECT_EQ(log, (std::vector<std::string>{"spawner", "added"}));
    log.clear();
    nodes.dispatch(state);
    EXPECT_EQ(log, (std::vector<std::string>{"added", "spawner"}));
    EXPECT_EQ(nodes.size(), 2u);
}

TEST_F(InputNodes, ANodeThatThrowsLeavesNoServedNodeBehind) {
    inputter::container_t nodes;
    std::vector<std::string> log;
    auto thrower = std::make_shared<Recorder>("thrower", 0, &log,
                                              [](state_t&) { throw std::runtime_error("boom"); });
    nodes.push_back(thrower);
    state_t state;
    // The exception passes through the dispatch, which must still clear the served node and bring
    // the walk depth back to zero on the way out.
    EXPECT_THROW(nodes.dispatch(state), std::runtime_error);
    EXPECT_TRUE(state.served.expired());
    EXPECT_EQ(nodes.walk_depth(), 0);
    log.clear();
    // A live thrower would throw again in the second dispatch. The log was cleared as well, so an
    // empty log shows that the dead node was not served.
    thrower.reset();
    nodes.dispatch(state);  // the container still works
    EXPECT_TRUE(log.empty());
}

class InputSubStep : public input_testing::InputTest {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so the resets run while it is in
        // place.
        InputTest::SetUp();
        tavrin::core::reset_globals_for_testing();
    }
    void TearDown() override {
        tavrin::core::reset_globals_for_testing();
        ResetShellState();
        InputTest::TearDown();
    }
};

TEST_F(InputSubStep, RunUpdatesTheInputStateAndDispatches) {
    Start();
    tavrin::core::input_step_t step;
    std::vector<std::string> log;
    // Stays -2 if the node is never served, so a 4 can only come from the action.
    std::int32_t direction = -2;
    auto node = std::make_shared<Recorder>("node", 0, &log, [&](state_t& s) {
        // A fatal assertion in a lambda leaves only the lambda; the test goes on and then fails on
        // the direction.
        ASSERT_NE(s.info, nullptr);
        direction = s.info->keys.dir8;
    });
    step.inputters.push_back(node);
    Key("Down", true);
    PollAt(0.25);
    state_t state;
    // The state only points into the step, so the node reads what the run has put into the step's
    // own info.
    state.info = &step.info;
    state.container = &step.inputters;
    step.run(state);
    EXPECT_EQ(direction, 4);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(InputSubStep, PollAdvancesTheClockPollsAndPostsTheSystemMenuOnAPadEdge) {
    Start();
    std::string error;
    ASSERT_TRUE(platform::window::start(&error)) << error;
    platform::window::create_params params;
    params.visible = false;
    params.drawable = false;
    void* window = platform::window::create_window(
        params,
        [](void*, std::uint32_t, std::uintptr_t, std::intptr_t) -> std::intptr_t { return 0; },
        &error);
    ASSERT_NE(window, nullptr) << error;
    // The command is posted to this window, as the check of the message's window shows below.
    Shell.MainWindow = window;
    platform::window::message drained;
    // Creating the window may queue messages of its own. They must be gone before an empty queue
    // can prove that a poll posted nothing.
    while (platform::window::peek_message(&drained, true)) {
    }

    const std::uint32_t polls = App().poll_counter;
    App().input_clock = 1.0;
    tavrin::core::input_step_t::poll(0.5);
    EXPECT_EQ(App().poll_counter, polls + 1);
    EXPECT_DOUBLE_EQ(App().input_clock, 1.5);
    platform::window::message m;
    EXPECT_FALSE(platform::window::peek_message(&m, true));

    // The pad's tenth button goes down.
    auto pad = platform::input::testing::virtual_pad::attach_joystick(2, 12, 0);
    ASSERT_NE(pad, nullptr);
    ASSERT_EQ(DIApplication::SetPadDevice(nullptr, 4), S_OK);
    // This poll sees the button up, which gives the next one a state to compare with, so the press
    // counts as an edge.
    tavrin::core::input_step_t::poll(0.0);
    EXPECT_FALSE(platform::window::peek_message(&m, true));
    ASSERT_TRUE(pad->set_button(9, true));
    tavrin::core::input_step_t::poll(0.0);
    ASSERT_TRUE(platform::window::peek_message(&m, true));
    EXPECT_EQ(m.window, window);
    EXPECT_EQ(m.id, WM_COMMAND);
    EXPECT_EQ(m.wparam, kCmdSystemMenu);
    // Held: no second command.
    tavrin::core::input_step_t::poll(0.0);
    EXPECT_FALSE(platform::window::peek_message(&m, true));
    pad.reset();
    platform::window::destroy_window(window);
    platform::window::stop();
}

}  // namespace
