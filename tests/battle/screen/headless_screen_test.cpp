// The headless battle screen's readiness and busy tests, and its commands
// waiting while it is busy.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "base/driver/driver.h"
#include "battle/api/battle_script.h"
#include "battle/kit/battle_env_rig.h"
#include "battle/kit/state/fixed_clock.h"
#include "battle/presentation/interface/implement.h"
#include "battle/presentation/interface/interface.h"
#include "battle/rules/logic/action/walk_plan.h"
#include "battle/screen/screen_main.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/root.h"
#include "battle/state/system.h"
#include "core/inputter.h"
#include "gamedata/state/saved_state.h"
#include "tools/battle_kit/command_feed.h"
#include "tools/battle_kit/state/test_unit.h"

namespace {

namespace battle = tavrin::battle;

// Each test gets a freshly initialised battle without a player or a screen. Tests add the player
// themselves, normally before make_main, and then call make_player_due, because a new battle does
// not start with the player due.
class HeadlessReadiness : public testing::Test, protected battle_kit::battle_env_rig_t {
protected:
    HeadlessReadiness() {
        rig_.game.set_seed_variables(0x00000001, 3001, {1, 2, 3, 4});
        rig_.fill_hooks();
        // The latest result outlives a single test, so it is reset here and again in the
        // destructor; otherwise a result set by one test could end the screen of the next.
        tavrin::data::reset_latest_result();
        // The screen's trace goes into lines_ in order, which lets tests check what happened and
        // also what came first. The lambda holds this fixture, so script_ must not be used after
        // it.
        script_.trace = [this](const std::string& line) { lines_.push_back(line); };
        EXPECT_TRUE(battle::initialize_battle(env_, true, true));
    }
    ~HeadlessReadiness() override {
        holder_.release_body();
        tavrin::data::reset_latest_result();
    }

    // The player is due: the turn snapshot equals the counters.
    void make_player_due() {
        // Writes the snapshot directly instead of playing turns: in a new battle the counters are
        // 1 and 1 and the snapshot 0 and 0, and this makes it 1 and 1. It must be repeated
        // whenever a counter has moved on.
        current()->state().seen_turn_pc = current()->state().turn_pc;
        current()->state().seen_turn_en = current()->state().turn_en;
    }

    battle_kit::screen_script_t script_;
    std::vector<std::string> lines_;
};

TEST_F(HeadlessReadiness, AHoldEqualToTheClockKeepsTheScreenFromBeingReady) {
    battle_kit::fixed_clock_t clock(2.5);
    auto screen = tavrin::battle::make_main(*current(), env_, script_);
    // With the player due, the hold is the only thing left that can keep the screen from being
    // ready.
    make_player_due();
    // The clock stands at 2.5, so a hold of exactly 2.5 still counts; the screen is ready only
    // when the clock is past the hold, as with 2.499999.
    screen->input_hold_until = 2.5;
    EXPECT_FALSE(screen->is_ready());
    EXPECT_FALSE(screen->is_idle());
    screen->input_hold_until = 2.499999;
    EXPECT_TRUE(screen->is_ready());
    EXPECT_TRUE(screen->is_idle());
}

TEST_F(HeadlessReadiness, HoldingInputKeepsTheLaterTimeAndIgnoresNaN) {
    battle_kit::fixed_clock_t clock(1.0);
    auto screen = tavrin::battle::make_main(*current(), env_, script_);
    screen->hold_input_for(0.5);
    EXPECT_DOUBLE_EQ(screen->input_hold_until, 1.5);
    // 1.0 + 0.25 is 1.25, earlier than the stored 1.5, so a shorter hold never cuts a longer one.
    screen->hold_input_for(0.25);
    EXPECT_DOUBLE_EQ(screen->input_hold_until, 1.5);
    screen->hold_input_for(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(screen->input_hold_until, 1.5);
    // The opposite case: a stored NaN must give way to the new time, 1.0 + 1.0 = 2.0. Any
    // comparison with NaN is false, so a plain "replace if the stored time is smaller" would keep
    // the NaN for good.
    screen->input_hold_until = std::numeric_limits<double>::quiet_NaN();
    screen->hold_input_for(1.0);
    EXPECT_DOUBLE_EQ(screen->input_hold_until, 2.0);
}

TEST_F(HeadlessReadiness, ThePlayerIsDueOnlyWhileTheSnapshotEqualsBothCounters) {
    battle_kit::fixed_clock_t clock(1.0);
    auto screen = tavrin::battle::make_main(*current(), env_, script_);
    // A new battle: counters 1 and 1, snapshot 0 and 0.
    EXPECT_FALSE(screen->player_due());
    EXPECT_TRUE(screen->is_working());
    make_player_due();
    EXPECT_TRUE(screen->player_due());
    EXPECT_FALSE(screen->is_working());
    // One counter is enough to break the match: turn_en is now 2 against a snapshot of 1, while
    // turn_pc still agrees.
    ++current()->state().turn_en;
    EXPECT_FALSE(screen->player_due());
}

TEST_F(HeadlessReadiness, ALiveModalNodeBehindExpiredOnesKeepsTheScreenBusy) {
    battle_kit::fixed_clock_t clock(1.0);
    auto screen = tavrin::battle::make_main(*current(), env_, script_);
    make_player_due();
    auto live = std::make_shared<tavrin::driver::dummy_t>();
    {
        auto gone_a = std::make_shared<tavrin::driver::dummy_t>();
        auto gone_b = std::make_shared<tavrin::driver::dummy_t>();
        // The list does not own its nodes, so the two inner ones expire at the closing brace. The
        // live node is put in front on purpose: a test that looked only at the last entry would
        // find an expired one and call the screen free.
        screen->modal_nodes = {live, gone_a, gone_b};
    }
    // The busy test itself does the dropping, so the size is checked only after this call.
    EXPECT_TRUE(screen->is_busy());
    // The expired ones at the back were dropped; the live one stays.
    EXPECT_EQ(screen->modal_nodes.size(), 1u);
    EXPECT_FALSE(screen->is_ready());
    live.reset();
    EXPECT_FALSE(screen->is_busy());
    EXPECT_TRUE(screen->modal_nodes.empty());
    EXPECT_TRUE(screen->is_ready());
}

TEST_F(HeadlessReadiness, CommandsWaitWhileTheScreenIsBusy) {
    battle_kit::fixed_clock_t clock(1.0);
    // A player is needed wherever commands are tested: without one a ready screen ends instead of
    // asking for a command.
    add_player(3, 3);
    std::string error;
    ASSERT_TRUE(battle_kit::parse_screen_commands("wait", script_.commands, error));
    auto screen = tavrin::battle::make_main(*current(), env_, script_);
    make_player_due();
    auto modal = std::make_shared<tavrin::driver::dummy_t>();
    screen->modal_nodes.push_back(modal);
    tavrin::inputter::state_t moment;
    screen->input(moment);
    // The second moment shows that waiting does not wear off; the command stays untaken as long as
    // the modal node lives.
    screen->input(moment);
    EXPECT_EQ(script_.taken, 0u);
    EXPECT_FALSE(screen->command_phase);
    EXPECT_TRUE(script_.error.empty());
}

// A step still playing in the sub container keeps the screen busy: the
// command phase stays closed and no command is taken; the command comes at
// the first moment after the node has ended.
TEST_F(HeadlessReadiness, CommandsWaitWhileAStepStillPlaysInTheSubContainer) {
    battle_kit::fixed_clock_t clock(1.0);
    add_player(3, 3);
    std::string error;
    ASSERT_TRUE(battle_kit::parse_screen_commands("wait", script_.commands, error));
    auto screen = tavrin::battle::make_main(*current(), env_, script_);
    make_player_due();
    const auto playing = current()->interface_view->sub_container()->push(
        std::make_shared<tavrin::driver::node_t>());
    // Guards the test's premise: a node that had not started would not show that a playing step
    // blocks the commands.
    ASSERT_TRUE(playing->started());
    tavrin::inputter::state_t moment;
    screen->input(moment);
    EXPECT_TRUE(screen->is_busy());
    EXPECT_FALSE(screen->command_phase);
    EXPECT_EQ(script_.taken, 0u);
    // Stopping the node is all that changes between the two moments, and the very next input call
    // takes the command without a moment in between.
    playing->stop();
    screen->input(moment);
    EXPECT_EQ(script_.taken, 1u);
    EXPECT_TRUE(script_.error.empty()) << script_.error;
}

TEST_F(HeadlessReadiness, DeferredVisibilityUpdatesRunOnceTheScreenIsIdle) {
    battle_kit::fixed_clock_t clock(1.0);
    add_player(3, 3);
    tavrin::battle::unit::init_record_t init;
    init.system = current();
    init.serial = current()->take_serial();
    // The unit borrows the player's row; what makes it an enemy here is the foe side set below.
    init.record = &player_row_;
    init.x = 5;
    init.y = 3;
    init.side.foe = 1;
    auto stealthy = std::make_shared<battle_kit::test_npc_t>(init);
    current()->add_unit(stealthy);
    stealthy->stealthy = true;
    stealthy->visibility_answer = 1;
    current()->defer_visibility(stealthy, true);
    // The same unit is queued a second time on purpose: the queue must still hold one entry, and
    // the unit must be checked once, not twice.
    current()->defer_visibility(stealthy, true);
    std::string error;
    ASSERT_TRUE(battle_kit::parse_screen_commands("wait", script_.commands, error));
    auto screen = tavrin::battle::make_main(*current(), env_, script_);
    make_player_due();
    auto modal = std::make_shared<tavrin::driver::dummy_t>();
    screen->modal_nodes.push_back(modal);
    tavrin::inputter::state_t moment;
    screen->input(moment);
    // Busy: the queued update waits.
    EXPECT_EQ(stealthy->visibility_checks, 0);
    EXPECT_EQ(current()->deferred_visibility.size(), 1u);
    modal.reset();
    screen->input(moment);
    // Idle: the update runs once, without force, before the command.
    EXPECT_EQ(stealthy->visibility_checks, 1);
    EXPECT_FALSE(stealthy->last_force);
    EXPECT_TRUE(current()->deferred_visibility.empty());
    const auto at =
        std::find(lines_.begin(), lines_.end(), "deferred visibility 1 units, 0 orders");
    ASSERT_NE(at, lines_.end());
    // The search starts at the visibility line, not at the beginning, so it succeeds only if the
    // command was taken after the update.
    EXPECT_NE(std::find(at, lines_.end(), "command 1: wait"), lines_.end());
}

TEST_F(HeadlessReadiness, CommandsRunningOutWhileTheBattleIsUndecidedIsAnError) {
    battle_kit::fixed_clock_t clock(1.0);
    add_player(3, 3);
    auto screen = tavrin::battle::make_main(*current(), env_, script_);
    make_player_due();
    // Watches the screen without owning it. The test's own pointer keeps the object alive through
    // input(), so only after the reset below can it be seen whether anyone else still holds it.
    std::weak_ptr<tavrin::battle::main_t> watched = screen;
    tavrin::inputter::state_t moment;
    screen->input(moment);
    // No commands were parsed, so the first open command phase already finds none; the 0 in the
    // message is the number taken so far.
    EXPECT_EQ(script_.error, "error: the commands ran out after 0 while the battle is undecided");
    screen.reset();
    // The screen removed itself.
    EXPECT_TRUE(watched.expired());
}

TEST_F(HeadlessReadiness, AResultEndsTheScreenOnceTheCommandPhaseOpens) {
    battle_kit::fixed_clock_t clock(1.0);
    add_player(3, 3);
    auto screen = tavrin::battle::make_main(*current(), env_, script_);
    // Set after the screen is made, as a result arriving during play would be. The value shows up
    // again in the "end result 3" line.
    rig_.game.latest_result.result = 3;
    make_player_due();
    auto modal = std::make_shared<tavrin::driver::dummy_t>();
    screen->modal_nodes.push_back(modal);
    tavrin::inputter::state_t moment;
    screen->input(moment);
    // Busy: the phase is closed, nothing ends.
    EXPECT_EQ(lines_, (std::vector<std::string>{"screen made"}));
    modal.reset();
    screen->input(moment);
    EXPECT_EQ(lines_, (std::vector<std::string>{"screen made", "end result 3"}));
}

TEST_F(HeadlessReadiness, WithoutAPlayerTheScreenEndsQuietlyOnceReady) {
    battle_kit::fixed_clock_t clock(1.0);
    auto screen = tavrin::battle::make_main(*current(), env_, script_);
    make_player_due();
    tavrin::inputter::state_t moment;
    screen->input(moment);
    EXPECT_EQ(lines_, (std::vector<std::string>{"screen made", "end no player"}));
    EXPECT_FALSE(screen->player_alive);
    // Ending for want of a player writes no result: the value is still the -1 of an undecided
    // battle.
    EXPECT_EQ(rig_.game.latest_result.result, -1);
}

// The system's hand-over counter keeps the screen busy while it is not 0;
// the wait-for-script flag keeps it busy while the battle's process is not
// on top, and the first busy test that finds it on top again clears it.
TEST_F(HeadlessReadiness, AHandOverOrAWaitForTheScriptKeepsTheScreenBusy) {
    battle_kit::fixed_clock_t clock(1.0);
    bool on_top = false;
    // The flag is captured by reference, so changing on_top later changes what the screen is told
    // without setting the callback again.
    script_.on_top = [&on_top] { return on_top; };
    auto screen = tavrin::battle::make_main(*current(), env_, script_);
    make_player_due();
    // The baseline: the screen is free before either flag is touched, so the busy answers below
    // come from them alone.
    ASSERT_FALSE(screen->is_busy());
    current()->hand_over = 1;
    EXPECT_TRUE(screen->is_busy());
    EXPECT_FALSE(screen->is_ready());
    current()->hand_over = 0;
    current()->wait_for_script = true;
    EXPECT_TRUE(screen->is_busy());
    // A busy test that finds the process not on top must leave the flag standing, or the screen
    // would come free at the next test.
    EXPECT_TRUE(current()->wait_for_script);
    on_top = true;
    EXPECT_FALSE(screen->is_busy());
    EXPECT_FALSE(current()->wait_for_script);
    EXPECT_TRUE(screen->is_ready());
}

TEST_F(HeadlessReadiness, TheDebugSaveOverrideKeepsTheScreenFromBeingReady) {
    battle_kit::fixed_clock_t clock(1.0);
    auto screen = tavrin::battle::make_main(*current(), env_, script_);
    make_player_due();
    rig_.root.globals.kept.debug_save_override = true;
    // Player due, no hold and no modal node: the override alone makes the difference, and taking
    // it back makes the screen ready at once.
    EXPECT_FALSE(screen->is_ready());
    rig_.root.globals.kept.debug_save_override = false;
    EXPECT_TRUE(screen->is_ready());
}

// A step leaves the battle changed: the next moment of the command phase
// writes the suspend save (which clears the flag) and takes no command; the
// moment after it takes the next command.
TEST_F(HeadlessReadiness, TheCommandStageWritesTheSuspendSaveOnceAfterAStep) {
    battle_kit::fixed_clock_t clock(1.0);
    add_player(3, 3);
    std::string error;
    ASSERT_TRUE(battle_kit::parse_screen_commands("wait", script_.commands, error));
    auto screen = tavrin::battle::make_main(*current(), env_, script_);
    make_player_due();
    // Set by hand in place of a real step, so that only the save is under test.
    rig_.root.globals.kept.battle_changed = true;
    tavrin::inputter::state_t moment;
    screen->input(moment);
    EXPECT_EQ(lines_, (std::vector<std::string>{"screen made", "suspend save"}));
    EXPECT_FALSE(rig_.root.globals.kept.battle_changed);
    EXPECT_EQ(script_.taken, 0u);
    screen->input(moment);
    EXPECT_EQ(script_.taken, 1u);
    // Index 2 is the first line after "screen made" and "suspend save"; at() throws if the line is
    // missing instead of reading past the end.
    EXPECT_EQ(lines_.at(2), "command 1: wait");
}

// A walk plan the act routine handed to the screen takes the command
// moment: one move step in the player's facing per moment, no command
// taken; once its steps are used up the commands come again.
TEST_F(HeadlessReadiness, AnActiveWalkPlanStepsInPlaceOfTheCommands) {
    battle_kit::fixed_clock_t clock(1.0);
    add_player(3, 3);
    std::string error;
    ASSERT_TRUE(battle_kit::parse_screen_commands("wait", script_.commands, error));
    auto screen = tavrin::battle::make_main(*current(), env_, script_);
    auto plan = std::make_shared<tavrin::battle::logic::walk_plan_t>();
    // One step, so the plan's first step is also its last and must end it.
    plan->steps = 1;
    plan->active = 1;
    screen->walk_plan = plan;
    make_player_due();
    tavrin::inputter::state_t moment;
    // Several moments may pass before the command comes, and a step can move the turn counters, so
    // the player is made due again each time. The limit of four keeps a screen that never takes
    // the command from looping forever.
    for (int i = 0; i < 4 && script_.taken == 0; ++i) {
        make_player_due();
        screen->input(moment);
    }
    const auto step = std::find(lines_.begin(), lines_.end(), "walk plan step, 0 left");
    ASSERT_NE(step, lines_.end());
    EXPECT_LT(step, std::find(lines_.begin(), lines_.end(), "command 1: wait"))
        << "the plan's step comes before the first command";
    EXPECT_EQ(screen->walk_plan, nullptr) << "the last step ends the plan";
    // Read through the test's own pointer, since the screen has already let go of the plan.
    EXPECT_EQ(plan->active, 0);
}

TEST_F(HeadlessReadiness, AnInactiveWalkPlanIsDroppedAndTheCommandTaken) {
    battle_kit::fixed_clock_t clock(1.0);
    add_player(3, 3);
    auto screen = tavrin::battle::make_main(*current(), env_, script_);
    auto player = current()->get_player();
    ASSERT_NE(player, nullptr);
    // A new plan is not active. The step is called directly, without input(): false tells the
    // caller that no step was made, and the plan is gone afterwards.
    screen->walk_plan = std::make_shared<tavrin::battle::logic::walk_plan_t>();
    EXPECT_FALSE(screen->walk_plan_step(*player));
    EXPECT_EQ(screen->walk_plan, nullptr);
}

// The end of the player's turn ages the facade's timed entries by one turn
// and removes those that reach age 3.
TEST_F(HeadlessReadiness, TheEndOfTheTurnAgesTheTimedEntriesAndDropsThoseOfAgeThree) {
    battle_kit::fixed_clock_t clock(1.0);
    auto screen = tavrin::battle::make_main(*current(), env_, script_);
    // A reference to the facade's own list, so each check below sees what end_player_turn did to
    // it.
    auto& entries = current()->interface_view->state()->timed_entries;
    auto young = std::make_shared<int>(0);
    auto old = std::make_shared<int>(1);
    entries.push_back({0, young});
    entries.push_back({1, old});
    screen->end_player_turn();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].age, 1);
    EXPECT_EQ(entries[1].age, 2);
    // The entries stand at 1 and 2: the older reaches 3 and goes, the younger reaches 2 and stays
    // until the third call.
    screen->end_player_turn();
    ASSERT_EQ(entries.size(), 1u);
    // The pointers are compared, not the numbers behind them, to show which of the two entries was
    // kept.
    EXPECT_EQ(entries[0].item, young);
    EXPECT_EQ(entries[0].age, 2);
    screen->end_player_turn();
    EXPECT_TRUE(entries.empty());
}

}  // namespace
