// The fade orders of a stealthy computer-controlled unit: hide and show as
// orders and as suborders, the token's life and the snapshots of the acts
// already recorded; and the decisions to fade out and in.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/presence.h"
#include "battle/presentation/act/timed_suborders.h"
#include "battle/rules/logic/step/routines/battle_rules_logic_step_routines_install.h"
#include "battle/rules/logic/step/routines/stealth_decisions.h"
#include "battle/rules/logic/step/routines/stealth_orders.h"
#include "battle/rules/logic/step/step_board.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/bogey_unit.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/hooks.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/state/test_unit.h"

namespace battle_stealth {
namespace {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;

// Checks how a stealthy enemy is faded out and in on a small kit board, first the recording and
// then the deciding. The order tests call the hide and show functions directly and read three
// things that must stay in step: the recorded orders, the unit's hide token with its hidden value,
// and the hiding flag in its AI state. The decision tests place units by hand, set the turn and
// read the answer: 1 asks for a fade out, 2 for a fade in and 0 for no change. One test joins both
// halves through the hooks, so that a decision ends in a recorded order.
class StealthOrders : public ::testing::Test {
protected:
    StealthOrders() : player_(board_.player(2, 1)), enemy_(board_.enemy(10, 2)) {
        enemy_->stealthy = true;
    }

    // Must stay the first member: members are built in declaration order, and the initialisers of
    // the units below call into the board.
    step_board::board_t board_;
    std::shared_ptr<unit::player_unit_t> player_;
    std::shared_ptr<unit::enemy_unit_t> enemy_;
};

// The action has to be in the list before the hide is pushed, because the hide reaches back into
// orders already recorded and marks their user snapshot as fixed. The hide itself lands behind it
// at index 1.
TEST_F(StealthOrders, AFirstHideMakesTheTokenAndFixesTheRecordedActs) {
    act::order_list_t orders;
    auto action = std::make_shared<act::action_t>(*player_, step_board::step_skill(),
                                                  act::action_t::creation_t{});
    orders.push_back(action);
    logic::push_hide_orders(*enemy_, orders, nullptr);
    ASSERT_NE(enemy_->hide_token, nullptr);
    EXPECT_TRUE(logic::ai_of(*enemy_)->hiding);
    EXPECT_TRUE(enemy_->is_in_special_state());
    EXPECT_TRUE(action->user.fixing);
    EXPECT_TRUE(action->user.ai_side);
    ASSERT_EQ(orders.size(), 2u);
    const auto* hide = dynamic_cast<const act::hide_t*>(orders[1].get());
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->key, enemy_->serial);
    EXPECT_TRUE(hide->wait_in_main);
    EXPECT_EQ(hide->unit, enemy_->serial);
    EXPECT_EQ(hide->level, 0.0);
    EXPECT_EQ(hide->fade_mode, 2);
    EXPECT_FALSE(hide->first_flag);
    // The order is tied to the token through a weak reference, so the unit's own pointer is what
    // keeps the token alive. Comparing the locked pointer proves it is the same object and not an
    // equal value.
    EXPECT_EQ(hide->token.lock(), enemy_->hide_token);
}

// A hide is skipped when the unit's recorded opacity already equals the wanted one. The second
// call therefore leaves one order, while the value 0.5 differs from the level 0 that a hide asks
// for and so gives a second order.
TEST_F(StealthOrders, TheSameOpacityRecordsNothingAnotherANewHideWithTheSameToken) {
    act::order_list_t orders;
    logic::push_hide_orders(*enemy_, orders, nullptr);
    const std::shared_ptr<std::int32_t> token = enemy_->hide_token;
    logic::push_hide_orders(*enemy_, orders, nullptr);
    EXPECT_EQ(orders.size(), 1u);
    // Another opacity recorded before (as after a show with the token
    // kept): a new hide_t under the same token.
    enemy_->hidden_value = 0.5;
    logic::push_hide_orders(*enemy_, orders, nullptr);
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(enemy_->hide_token, token);
    EXPECT_EQ(dynamic_cast<const act::hide_t*>(orders[1].get())->token.lock(), token);
}

// Passing a viewer changes the key of the order from the hidden unit's serial to the viewer's, and
// clears the wait flag that a hide without a viewer sets.
TEST_F(StealthOrders, AHideForAViewerIsKeyedToTheViewerUnchained) {
    act::order_list_t orders;
    logic::push_hide_orders(*enemy_, orders, player_.get());
    ASSERT_EQ(orders.size(), 1u);
    const auto* hide = dynamic_cast<const act::hide_t*>(orders[0].get());
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->key, player_->serial);
    EXPECT_FALSE(hide->wait_in_main);
    EXPECT_FALSE(hide->chain_in_stage);
}

TEST_F(StealthOrders, TheShowsDiscardTheTokenAnimatedOrNot) {
    struct case_t {
        bool animated;
        std::vector<std::string> classes;
    };
    // Both cases run on the same enemy. The show of the first case drops the token and puts the
    // hidden value back to 1, so the hide of the second case starts afresh.
    for (const case_t& c : {case_t{false, {"discard_t"}},
                            case_t{true, {"show_t", "waited_discard_t", "discard_t"}}}) {
        act::order_list_t orders;
        logic::push_hide_orders(*enemy_, orders, nullptr);
        act::order_list_t shown;
        logic::push_show_orders(*enemy_, shown, c.animated, nullptr);
        std::vector<std::string> classes;
        for (const auto& order : shown) {
            // The waited form is tried before the plain one, so an order that matches both casts
            // is listed as waited_discard_t. Swapping the branches could hide the difference the
            // expected lists rely on.
            if (dynamic_cast<const act::waited_discard_t*>(order.get()) != nullptr) {
                classes.push_back("waited_discard_t");
                EXPECT_DOUBLE_EQ(dynamic_cast<const act::waited_discard_t*>(order.get())->delay,
                                 0.1);
            } else if (dynamic_cast<const act::discard_t*>(order.get()) != nullptr) {
                classes.push_back("discard_t");
            } else if (dynamic_cast<const act::show_t*>(order.get()) != nullptr) {
                classes.push_back("show_t");
            }
        }
        EXPECT_EQ(classes, c.classes) << c.animated;
        EXPECT_EQ(enemy_->hide_token, nullptr);
        EXPECT_EQ(enemy_->hidden_value, 1.0);
        EXPECT_FALSE(logic::ai_of(*enemy_)->hiding);
        // Without a token a show records nothing.
        act::order_list_t again;
        // The token is what a show works on. Since the first show has reset it, a repeated show
        // finds nothing to undo, animated or not.
        logic::push_show_orders(*enemy_, again, c.animated, nullptr);
        EXPECT_TRUE(again.empty());
    }
}

// Hide and show write into the same action, so the counts add up: one suborder from the hide at
// index 0, then three from the animated show at indices 1 to 3. The size checks come first because
// the casts below index into the list.
TEST_F(StealthOrders, TheActFormsRecordSuborders) {
    act::action_t action(*player_, step_board::step_skill(), {});
    logic::push_hide_suborders(*enemy_, action);
    ASSERT_EQ(action.suborders.size(), 1u);
    EXPECT_NE(dynamic_cast<const act::hides_so<7>*>(action.suborders[0].get()), nullptr);
    logic::push_show_suborders(*enemy_, action, true);
    // shows_so<3>, discard_object_t<6> (the wait token), discard_object_t<3>.
    ASSERT_EQ(action.suborders.size(), 4u);
    EXPECT_NE(dynamic_cast<const act::shows_so<3>*>(action.suborders[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<const act::discard_object_t<6>*>(action.suborders[2].get()), nullptr);
    EXPECT_NE(dynamic_cast<const act::discard_object_t<3>*>(action.suborders[3].get()), nullptr);
    EXPECT_EQ(enemy_->hide_token, nullptr);
    EXPECT_FALSE(logic::ai_of(*enemy_)->hiding);
}

// The decisions. The kit's two rooms: the player at (1, 1); an enemy at
// (1 + d, 1) stands d cells from it, a gap of d - 1 free cells.
class StealthDecisions : public ::testing::Test {
protected:
    StealthDecisions() : player_(board_.player(1, 1)) {
        // The battle's own rule instead of the harness's recorder.
        board_.system().hooks()->decide_visibility.Clear();
        board_.system().hooks()->decide_visibility.Set(&logic::decide_npc_visibility);
        // Turn 2 is the first in which the check really runs here. In turn 1 the board, having no
        // screen, would only queue the unit.
        board_.system().state().turn_en = 2;
    }

    std::shared_ptr<unit::enemy_unit_t> Stealthy(std::int32_t x, std::int32_t y) {
        auto enemy = board_.enemy(x, y);
        enemy->stealthy = true;
        return enemy;
    }
    // Places a unit by writing its position and a one-cell, half-open footprint, so (6, 2) becomes
    // {6, 2, 7, 3}. Both must change together. The x + 1 and y + 1 limit the usable range: INT_MAX
    // would overflow, INT_MAX - 1 just fits.
    static void MoveTo(unit::unit_t& u, std::int32_t x, std::int32_t y) {
        u.x = x;
        u.y = y;
        u.footprint = {x, y, x + 1, y + 1};
    }
    void Turn(std::uint32_t turn) { board_.system().state().turn_en = turn; }

    step_board::board_t board_;
    std::shared_ptr<unit::player_unit_t> player_;
};

// From the player at x = 1, the enemy at x = 5 has a gap of 3 and fades, the one at x = 6 a gap of
// 4 and does not. Being near stores the current turn, and that stored turn later delays the fade
// in.
TEST_F(StealthDecisions, AGapOfThreeFadesFourDoesNotAndTheFadeEndsTwoTurnsAfterTheLastNearness) {
    auto near = Stealthy(5, 1);
    auto far = Stealthy(6, 1);
    EXPECT_EQ(logic::decide_enemy_visibility(*near, false), 1);
    EXPECT_EQ(logic::ai_of(*near)->last_near_turn, 2);
    // Never near: the last nearness (0) is more than a turn back.
    EXPECT_EQ(logic::decide_enemy_visibility(*far, false), 2);
    // The near one steps back to a gap of 4: kept faded in turn 3 (2 + 1 is
    // not below 3), shown in turn 4; forced at once.
    MoveTo(*near, 6, 2);
    struct step_t {
        std::uint32_t turn;
        bool force;
        std::int32_t answer;
    };
    // With the last nearness in turn 2, the unforced answer is 2 once 2 + 1 is below the current
    // turn: 3 < 2 and 3 < 3 fail, 3 < 4 holds. Force skips this wait, so turn 3 gives both 0 and
    // 2.
    for (const step_t& s :
         {step_t{2, false, 0}, step_t{3, false, 0}, step_t{3, true, 2}, step_t{4, false, 2}}) {
        Turn(s.turn);
        EXPECT_EQ(logic::decide_enemy_visibility(*near, s.force), s.answer)
            << "turn " << s.turn << " force " << s.force;
    }
}

TEST_F(StealthDecisions, TheUpdateRecordsTheFadeOutAndBackIn) {
    // The battle's fade orders instead of the harness's recorders.
    tavrin::battle::battle_hooks_t& hooks = *board_.system().hooks();
    tavrin::battle::battle_hooks_t routines;
    // Installs into a separate hook set and copies just the two fade slots. Installing straight
    // into the board's hooks would also touch other slots, such as the HP-change follow-up.
    logic::install_step_routine_hooks(routines);
    hooks.emit_hide_order = routines.emit_hide_order;
    hooks.emit_show_order = routines.emit_show_order;
    auto enemy = Stealthy(4, 1);
    act::order_list_t orders;
    // The update answers with its own signs, unlike the decision: -1 after a fade out, 1 after a
    // fade in.
    EXPECT_EQ(enemy->update_visibility(orders, false, nullptr), -1);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_NE(dynamic_cast<const act::hide_t*>(orders[0].get()), nullptr);
    EXPECT_FALSE(enemy->is_visible());
    // Both steps are needed for the fade in: the move opens a gap of 7, and turn 4 is more than
    // one turn after the nearness stored in turn 2.
    MoveTo(*enemy, 9, 3);
    Turn(4);
    act::order_list_t shown;
    EXPECT_EQ(enemy->update_visibility(shown, false, nullptr), 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(dynamic_cast<const act::discard_t*>(shown[0].get()), nullptr);
    EXPECT_TRUE(enemy->is_visible());
}

// The limit is the smaller of the configured cell and 5. With 9 configured a gap of 5 is near and
// 6 is not; with 0 only an adjacent unit, gap 0, is near.
TEST_F(StealthDecisions, ConfigCell83LimitsTheGapButNeverBeyondFive) {
    struct case_t {
        std::int32_t cell;
        std::int32_t gap;
        bool near;
    };
    for (const case_t& c : {case_t{9, 5, true}, case_t{9, 6, false}, case_t{1, 1, true},
                            case_t{1, 2, false}, case_t{0, 0, true}, case_t{0, 1, false}}) {
        board_.battle.config({{logic::stealth_enemy_gap_cell, c.cell}});
        // The player stands at x = 1, so x = 2 + gap leaves exactly that many free cells: gap 6
        // puts the enemy at x = 8. A new enemy for each case also carries no earlier nearness.
        auto enemy = Stealthy(2 + c.gap, 1);
        EXPECT_EQ(logic::decide_enemy_visibility(*enemy, false) == 1, c.near)
            << "cell " << c.cell << " gap " << c.gap;
        // Off the board again for the next case.
        MoveTo(*enemy, INT_MIN, INT_MIN);
    }
}

// The enemy is adjacent, gap 0, so distance alone would make it fade. The answer just has to
// differ from 1, since whether it is 0 or 2 is not the point here.
TEST_F(StealthDecisions, ADeadPlayerMakesNoEnemyFade) {
    auto enemy = Stealthy(2, 1);
    player_->set_hp(0.0, false);
    ASSERT_LT(player_->raw_hp(), 1.0);
    EXPECT_NE(logic::decide_enemy_visibility(*enemy, false), 1);
}

TEST_F(StealthDecisions, AParkedUnitIsFarAndAParkedEnemyWithoutFoeBit0IsNeverVisible) {
    auto plain = board_.battle.enemy(3, 3, 500, 0x02);
    auto hostile = board_.battle.enemy(4, 3, 500, 0x01);
    EXPECT_TRUE(plain->is_visible());
    // INT_MIN in both coordinates marks a unit as parked off the board. Visibility then depends on
    // the last argument given above: 0x02 lacks bit 0 and is not visible, 0x01 has it and stays
    // visible.
    MoveTo(*plain, INT_MIN, INT_MIN);
    MoveTo(*hostile, INT_MIN, INT_MIN);
    EXPECT_FALSE(plain->is_visible());
    EXPECT_TRUE(hostile->is_visible());
    // The gap to a parked unit is taken in 64 bits: far, not negative.
    plain->stealthy = true;
    EXPECT_EQ(logic::decide_enemy_visibility(*plain, false), 2);
    // The widest case: 2147483646 minus -2147483648 is 4294967294, which would wrap to -2 in 32
    // bits and look closer than adjacent. INT_MAX - 1 is used so that the footprint's far edge
    // still fits.
    MoveTo(*player_, INT_MAX - 1, INT_MAX - 1);
    EXPECT_EQ(logic::decide_enemy_visibility(*plain, false), 2);
}

// While queued, the unit gets no distance check: the gap of 1 does not give a 1, and the last near
// turn stays 0. The forced call still answers 2, and asking twice must not add a second entry.
TEST_F(StealthDecisions, InTheFirstTurnWithTheScreenBusyTheUnitIsOnlyQueued) {
    // The kit's battle has no screen: never idle.
    Turn(1);
    auto enemy = Stealthy(3, 1);
    EXPECT_EQ(logic::decide_enemy_visibility(*enemy, false), 0);
    EXPECT_EQ(logic::decide_enemy_visibility(*enemy, true), 2);
    ASSERT_EQ(board_.system().deferred_visibility.size(), 1u) << "queued once";
    EXPECT_EQ(board_.system().deferred_visibility[0].lock(), enemy);
    EXPECT_EQ(logic::ai_of(*enemy)->last_near_turn, 0);
    // From the second turn the check runs and leaves the set.
    Turn(2);
    EXPECT_EQ(logic::decide_enemy_visibility(*enemy, false), 1);
    EXPECT_TRUE(board_.system().deferred_visibility.empty());
    EXPECT_TRUE(board_.system().take_deferred_visibility().empty());
}

// The threat is sticky: a watched enemy is kept while it lives and is within a gap of 3, even if
// one with a smaller serial comes as close. Only when it fails either test is a new one chosen, by
// serial and not by distance.
TEST_F(StealthDecisions, ACompanionKeepsItsThreatUntilItDiesOrLeavesThenTakesTheFirstBySerial) {
    // Two enemies, the first by serial out of reach at first.
    auto first = board_.enemy(4, 2);
    auto second = board_.enemy(12, 2);
    ASSERT_LT(first->serial, second->serial);
    unit::init_record_t init;
    unit::side_t side;
    // The side has to be filled in before the record is made, because the record is built from it
    // and the unit from the record.
    side.ally = unit::side_t::ally_valet;
    unit::make_init_record(init, &board_.system(), *board_.system().serial_counter,
                           tavrin::info::find_unitinf(500), {10, 2}, 4, side,
                           board_.system().state().seeds, nullptr);
    auto valet = std::make_shared<battle_kit::test_valet_t>(init);
    board_.system().add_unit(valet);
    valet->stealthy = true;
    // Locks the weak watch on each call, so it follows every change made by the decision. The
    // result is null when nobody is watched or the unit is gone.
    const auto threat = [&] {
        return std::dynamic_pointer_cast<unit::unit_t>(valet->visibility_watch.lock());
    };
    // The second (gap 1) is the only one within 3.
    EXPECT_EQ(logic::decide_valet_visibility(*valet, false), 1);
    EXPECT_EQ(threat(), second);
    // The first comes within reach: the threat stays.
    MoveTo(*first, 8, 2);
    EXPECT_EQ(logic::decide_valet_visibility(*valet, false), 1);
    EXPECT_EQ(threat(), second);
    // Gap exactly 3 still counts.
    MoveTo(*second, 10, 6);
    EXPECT_EQ(logic::decide_valet_visibility(*valet, false), 1);
    EXPECT_EQ(threat(), second);
    // Over 3 away: the first by serial takes over.
    MoveTo(*second, 10, 7);
    EXPECT_EQ(logic::decide_valet_visibility(*valet, false), 1);
    EXPECT_EQ(threat(), first);
    // The threat dies: the other one, back within reach, takes over.
    MoveTo(*second, 11, 2);
    first->set_hp(0.0, false);
    EXPECT_EQ(logic::decide_valet_visibility(*valet, false), 1);
    EXPECT_EQ(threat(), second);
    // Nobody left within reach (the player never counts).
    MoveTo(*valet, 2, 1);
    MoveTo(*second, 12, 3);
    Turn(4);
    EXPECT_EQ(logic::decide_valet_visibility(*valet, false), 2);
}

// The bogey has everything that makes an enemy fade, the stealthy flag and a place beside the
// player, and every call is forced. The answer is still 0 by its own method, by the decision
// function and by the update.
TEST_F(StealthDecisions, ABogeyNeverFades) {
    unit::init_record_t record;
    unit::make_bogey_init_record(record, &board_.system(), *board_.system().serial_counter,
                                 tavrin::info::find_unitinf(10), {1, 2, 3, 4});
    auto bogey = std::make_shared<unit::bogey_unit_t>(record);
    MoveTo(*bogey, 2, 1);
    bogey->stealthy = true;
    EXPECT_EQ(bogey->visibility_check(true), 0);
    EXPECT_EQ(logic::decide_npc_visibility(*bogey, true), 0);
    act::order_list_t orders;
    EXPECT_EQ(bogey->update_visibility(orders, true, nullptr), 0);
    EXPECT_TRUE(orders.empty());
    EXPECT_TRUE(bogey->is_visible());
}

// Looks only at whether the slots are filled and calls none of them. An empty slot converts to
// false.
TEST_F(StealthDecisions, TheInstallationFillsTheDecisionAndTheFollowUps) {
    tavrin::battle::battle_hooks_t hooks;
    logic::install_step_routine_hooks(hooks);
    EXPECT_TRUE(static_cast<bool>(hooks.decide_visibility));
    EXPECT_TRUE(static_cast<bool>(hooks.follow_up_hp_change));
    EXPECT_TRUE(static_cast<bool>(hooks.follow_up_defeat));
}

}  // namespace
}  // namespace battle_stealth
