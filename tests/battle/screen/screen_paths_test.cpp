// The screen's step paths: what each one opens, the order of its parts,
// the battle-changed flag until the suspend save, and the screen staying
// busy while a step's presentation plays.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/driver/driver.h"
#include "battle/api/battle_script.h"
#include "battle/kit/battle_env_rig.h"
#include "battle/kit/state/fixed_clock.h"
#include "battle/presentation/act/move.h"
#include "battle/presentation/act/order.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/logic/turn/act_handlers.h"
#include "battle/screen/screen_main.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/root.h"
#include "battle/state/system.h"
#include "core/inputter.h"
#include "gamedata/state/saved_state.h"
#include "tools/battle_kit/command_feed.h"

namespace {

namespace battle = tavrin::battle;

class ScreenPaths : public testing::Test, protected battle_kit::battle_env_rig_t {
protected:
    // Seeds and hooks are set before the battle is initialized, so it starts from the same seeds
    // in every test. The trace callback captures this, which holds because script_ and lines_
    // belong to the same fixture.
    ScreenPaths() {
        rig_.game.set_seed_variables(0x00000001, 3001, {1, 2, 3, 4});
        rig_.fill_hooks();
        tavrin::data::reset_latest_result();
        script_.trace = [this](const std::string& line) { lines_.push_back(line); };
        // A constructor can't use the ASSERT macros, which return from the function, so a failed
        // start is only recorded and the test body still runs.
        EXPECT_TRUE(battle::initialize_battle(env_, true, true));
    }
    // The battle body is released here, while script_ and lines_ still exist, since members are
    // destroyed only after this body has run. The latest result lies outside the fixture, so it is
    // cleared at both ends to keep one test from reaching the next.
    ~ScreenPaths() override {
        holder_.release_body();
        tavrin::data::reset_latest_result();
    }

    // Brings both seen turn counters level with the current ones. The waiting test calls this
    // before its first input, which is then expected to take a command.
    void make_player_due() {
        current()->state().seen_turn_pc = current()->state().turn_pc;
        current()->state().seen_turn_en = current()->state().turn_en;
    }
    std::shared_ptr<battle::unit::player_unit_t> player() { return current()->get_player(); }
    bool changed() const { return rig_.root.globals.kept.battle_changed; }

    // Whether a node of either facade container still lives.
    bool presentation_alive() {
        const auto* facade = current()->interface_view;
        for (const auto* container :
             {&facade->state()->main_container(), &facade->state()->sub_container()}) {
            if (*container != nullptr && !(*container)->detail()->first_alive()) {
                return true;
            }
        }
        return false;
    }
    // Ends every node of both containers, as if the presentation had played.
    void end_presentation() {
        const auto* facade = current()->interface_view;
        for (const auto* container :
             {&facade->state()->main_container(), &facade->state()->sub_container()}) {
            // A null container has no nodes to stop, but the other one must still be visited,
            // hence continue and not return.
            if (*container == nullptr) {
                continue;
            }
            (*container)
                ->detail()
                ->running()
                .broadcast(
                    [](const std::shared_ptr<tavrin::driver::node_t>& node) { node->stop(); });
        }
    }
    std::size_t count_of(const std::string& line) const {
        return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line));
    }

    battle_kit::screen_script_t script_;
    std::vector<std::string> lines_;
};

TEST_F(ScreenPaths, AMoveAboveDirectionEightRunsTheDriverWithoutMovingThePlayer) {
    battle_kit::fixed_clock_t clock(1.0);
    add_player(3, 3);
    auto screen = battle::make_main(*current(), env_, script_);
    const auto serial_before = rig_.root.globals.kept.act_serial;
    tavrin::inputter::state_t state;
    state.input_enabled = true;
    // Both fields start from values the step must change, so the checks below fail if opening the
    // step doesn't reset them.
    screen->right_latch = true;
    screen->turn_phase = 3;
    battle::act::order_list_t orders;
    const std::int32_t nine = 9;
    screen->open_move_step(orders, *player(), false, state, &nine);
    EXPECT_EQ(player()->x, 3);
    EXPECT_EQ(player()->y, 3);
    EXPECT_EQ(screen->step_kind, 1);
    EXPECT_EQ(screen->turn_phase, 0);
    EXPECT_FALSE(screen->right_latch);
    EXPECT_TRUE(changed());
    EXPECT_GT(rig_.root.globals.kept.act_serial, serial_before);
    // The command was finished: nothing else takes one in this sub-step.
    EXPECT_FALSE(state.input_enabled);
    EXPECT_EQ(count_of("booster 0.1"), 1u);
    // An empty list would pass this loop too: the check only rules out a still order, it doesn't
    // demand another kind.
    for (const auto& order : orders) {
        EXPECT_EQ(dynamic_cast<const battle::act::still_t*>(order.get()), nullptr);
    }
}

TEST_F(ScreenPaths, AMoveInADirectionMovesThePlayerOneCell) {
    battle_kit::fixed_clock_t clock(1.0);
    add_player(3, 3);
    auto screen = battle::make_main(*current(), env_, script_);
    tavrin::inputter::state_t state;
    battle::act::order_list_t orders;
    // Direction 2 is east.
    const std::int32_t east = 2;
    screen->open_move_step(orders, *player(), false, state, &east);
    EXPECT_EQ(player()->x, 4);
    EXPECT_EQ(player()->y, 3);
    EXPECT_FALSE(orders.empty());
}

TEST_F(ScreenPaths, TheWaitStepsStillOrderComesFirst) {
    battle_kit::fixed_clock_t clock(1.0);
    add_player(3, 3);
    auto screen = battle::make_main(*current(), env_, script_);
    struct wait_case_t {
        std::int32_t direction;
        std::uint8_t flag;
        bool by_direction;
    };
    // The first two cases hand over direction and flag in a request, and a direction of -1 must
    // reach the order unchanged. The third goes through the call that takes only a direction, and
    // there running in place is expected without being asked for, hence flag 1 in its row.
    for (const wait_case_t c :
         {wait_case_t{5, 0, false}, wait_case_t{-1, 1, false}, wait_case_t{6, 1, true}}) {
        tavrin::inputter::state_t state;
        state.input_enabled = true;
        battle::act::order_list_t orders;
        if (c.by_direction) {
            screen->open_wait_step_dir(orders, *player(), false, state, c.direction);
        } else {
            const battle::logic::still_request_t request{c.direction, c.flag};
            screen->open_wait_step(orders, *player(), false, state, &request);
        }
        // Fatal, because front() on an empty list is undefined; the null check below guards the
        // field reads in the same way.
        ASSERT_FALSE(orders.empty());
        const auto* still = dynamic_cast<const battle::act::still_t*>(orders.front().get());
        ASSERT_NE(still, nullptr);
        EXPECT_EQ(still->unit, static_cast<gameid::UNIT_ID>(player()->serial));
        EXPECT_EQ(still->direction, c.direction);
        EXPECT_EQ(still->run_in_place, c.flag != 0);
        // Counting over the whole list adds to the check of the front: together they prove that
        // the single still order is the first one.
        std::size_t stills = 0;
        for (const auto& order : orders) {
            stills += dynamic_cast<const battle::act::still_t*>(order.get()) != nullptr ? 1 : 0;
        }
        EXPECT_EQ(stills, 1u);
        EXPECT_EQ(screen->step_kind, 2);
        EXPECT_FALSE(state.input_enabled);
    }
}

TEST_F(ScreenPaths, ThePlainStepSkipsTheNextTimeAndLeavesTheCommandOpen) {
    battle_kit::fixed_clock_t clock(1.0);
    add_player(3, 3);
    auto screen = battle::make_main(*current(), env_, script_);
    current()->clock().skip_next = false;
    tavrin::inputter::state_t state;
    state.input_enabled = true;
    battle::act::order_list_t orders;
    const std::uint8_t option = 0;
    screen->open_plain_step(orders, player().get(), false, state, &option);
    EXPECT_EQ(screen->step_kind, 5);
    EXPECT_TRUE(current()->clock().skip_next);
    // No finish_command: the sub-step may still take a command.
    EXPECT_TRUE(state.input_enabled);
    EXPECT_TRUE(changed());
    EXPECT_EQ(count_of("booster 0.1"), 1u);
}

TEST_F(ScreenPaths, TheDiscardingPlainStepOpensAStepAndAnswersTrue) {
    battle_kit::fixed_clock_t clock(1.0);
    add_player(3, 3);
    auto screen = battle::make_main(*current(), env_, script_);
    tavrin::inputter::state_t state;
    // This call takes no order list, so the test has only the returned bool, the script's step
    // count and the trace to go by.
    EXPECT_TRUE(screen->run_plain_step_discarding(player().get(), false, state, 1));
    EXPECT_EQ(script_.steps, 1);
    EXPECT_EQ(count_of("step 1 plain 1"), 1u);
}

// After a step the facade holds its nodes: no command is taken until they
// have ended; the battle-changed flag stays set all the while, and the
// first command stage after them writes the suspend save once, clearing
// it, before the next command is taken.
TEST_F(ScreenPaths, TheScreenWaitsForTheStepsNodesAndSavesOnceBeforeTheNextCommand) {
    battle_kit::fixed_clock_t clock(1.0);
    add_player(3, 3);
    std::string error;
    // Two waits are queued so that a command is still there to be taken once the first step's
    // nodes have ended.
    ASSERT_TRUE(battle_kit::parse_screen_commands("wait\nwait", script_.commands, error));
    auto screen = battle::make_main(*current(), env_, script_);
    make_player_due();
    tavrin::inputter::state_t moment;
    screen->input(moment);
    ASSERT_EQ(script_.taken, 1u);
    EXPECT_TRUE(changed());
    ASSERT_TRUE(presentation_alive());
    // Repeated inputs with live nodes must change nothing: one command taken, flag set, no save.
    for (int i = 0; i < 3; ++i) {
        screen->input(moment);
        EXPECT_EQ(script_.taken, 1u);
        EXPECT_TRUE(changed());
        EXPECT_EQ(count_of("suspend save"), 0u);
    }
    end_presentation();
    EXPECT_FALSE(presentation_alive());
    // This input is spent on the save: the flag drops, but the count of taken commands stays at
    // one until the next input.
    screen->input(moment);
    EXPECT_EQ(count_of("suspend save"), 1u);
    EXPECT_FALSE(changed());
    EXPECT_EQ(script_.taken, 1u);
    screen->input(moment);
    EXPECT_EQ(script_.taken, 2u);
    EXPECT_EQ(count_of("suspend save"), 1u);
    EXPECT_TRUE(script_.error.empty()) << script_.error;
}

TEST_F(ScreenPaths, FinishingACommandWithSoundPlaysTheConfirmation) {
    battle_kit::fixed_clock_t clock(1.0);
    auto screen = battle::make_main(*current(), env_, script_);
    // Counts recorded lines that name the sound. Comparing with the count from before leaves out
    // whatever was recorded during setup.
    const auto played = [this] {
        std::size_t count = 0;
        for (const std::string& line : rig_.kit.recorder.lines) {
            count += line.find("se001") != std::string::npos ? 1 : 0;
        }
        return count;
    };
    const std::size_t before = played();
    tavrin::inputter::state_t state;
    state.input_enabled = true;
    screen->finish_command(state, false);
    EXPECT_FALSE(state.input_enabled);
    EXPECT_EQ(played(), before);
    // The first call closed the input, so it is opened again; otherwise the second check would
    // pass without the call doing anything.
    state.input_enabled = true;
    screen->finish_command(state, true);
    EXPECT_FALSE(state.input_enabled);
    EXPECT_GT(played(), before);
}

}  // namespace
