// The dash (kind 20) and the walk (kind 51): the dash's stops (distance,
// aimed area, the placement test), its records and the companions it
// pushes back; the walk's probe, back-off and trial walk with the plan it
// leaves; the refusal of a user with a stranded hug.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/kit/standin_screen.h"
#include "battle/rules/logic/action/movement/dash_walk.h"
#include "battle/rules/logic/action/movement/movement_board.h"
#include "battle/rules/logic/action/walk_plan.h"
#include "battle/rules/unit/hug.h"

namespace battle_knockback_dash {

using namespace movement_board;
using rect_t = tavrin::h_rect_t<std::int32_t>;

// Each test gets a new fixture and so a new board. The helper runs the dash's global step
// directly, and its answer tells whether the target list was non-empty, not whether the user
// moved.
class Dash : public testing::Test {
protected:
    // The dash of `user` over a row of `distance` and `show`, with one
    // target record (the user's own) in the list.
    bool dash(const std::shared_ptr<unit::unit_t>& user, std::int32_t distance,
              std::int32_t show = 1) {
        auto& action = board_.make<logic::dash_t>(user, effect_row(20, distance, show));
        board_.target_of(user);
        return action.global_before_compute(board_.targets);
    }

    board_t board_;
};

// The same action is asked twice, first with an empty target list and then with one record. Both
// times the hero stays and no order is recorded, even though the row's show word is 1.
TEST_F(Dash, ADistanceOfZeroOnlyAnswersWhetherThereAreTargets) {
    auto hero = board_.player({3, 3});
    auto& action = board_.make<logic::dash_t>(hero, effect_row(20, 0, 1));
    EXPECT_FALSE(action.global_before_compute(board_.targets));
    board_.target_of(hero);
    EXPECT_TRUE(action.global_before_compute(board_.targets));
    EXPECT_EQ(origin_of(*hero), (cell_t{3, 3}));
    EXPECT_TRUE(board_.act->suborders.empty());
}

TEST_F(Dash, AFirstCellInTheAimedAreaKeepsTheUserInPlace) {
    auto hero = board_.player({3, 3});
    auto& action = board_.make<logic::dash_t>(hero, effect_row(20, 4, 1));
    // The area starts at x 4 and y 2, so (4, 3) beside the hero is already inside it and the dash
    // of 4 ends before its first step.
    board_.act->aim = {4, 2, 6, 5};
    board_.target_of(hero);
    EXPECT_TRUE(action.global_before_compute(board_.targets));
    EXPECT_EQ(origin_of(*hero), (cell_t{3, 3}));
    EXPECT_TRUE(board_.act->suborders.empty());
}

// Facing 2 is east. The area starts at (6, 2), so the slime goes from (1, 2) through 2, 3 and 4 to
// x 5 and leaves the other four of its eight steps unused.
TEST_F(Dash, TheDashStopsInFrontOfTheAimedArea) {
    auto slime = board_.enemy({1, 2}, slime_id, 2);
    auto& action = board_.make<logic::dash_t>(slime, effect_row(20, 8, 0));
    board_.act->aim = {6, 2, 7, 3};
    board_.target_of(slime);
    EXPECT_TRUE(action.global_before_compute(board_.targets));
    EXPECT_EQ(origin_of(*slime), (cell_t{5, 2}));
    // The action's own record of the user has to follow the move, or later steps that read to_cell
    // would work with the old place.
    EXPECT_EQ(board_.act->user.to_cell, slime->footprint);
    EXPECT_TRUE(board_.dumped("dash_actor_t").empty()) << "show 0 records no order";
}

TEST_F(Dash, ANegativeDistanceDashesBackwardKeepingTheFacing) {
    battle_kit::standin_screen_port_t port;
    auto screen = std::make_shared<battle_kit::standin_screen_t>();
    // The screen must be attached before the dash runs, because it collects the passed footprints
    // while the user moves.
    port.show(board_.system(), screen);
    auto hero = board_.player({6, 3}, 2);
    EXPECT_TRUE(dash(hero, -3));
    EXPECT_EQ(origin_of(*hero), (cell_t{3, 3}));
    EXPECT_EQ(hero->dir, 2);
    // One passed footprint per cell, in order.
    ASSERT_EQ(screen->passed_footprints.size(), 3u);
    // A footprint is left, top, right, bottom with the right and bottom edges outside, so (5, 3,
    // 6, 4) is the single cell (5, 3). The start cell (6, 3) is not reported, and the last entry
    // is the cell where the hero ends.
    EXPECT_EQ(screen->passed_footprints[0].footprint, (rect_t{5, 3, 6, 4}));
    EXPECT_EQ(screen->passed_footprints[2].footprint, (rect_t{3, 3, 4, 4}));
    EXPECT_FALSE(screen->passed_footprints[2].flag);
    // From here on this local name hides the fixture's dash helper.
    const std::vector<std::string> dash = board_.dumped("dash_actor_t");
    ASSERT_EQ(dash.size(), 1u);
    // The direction is the hero's facing and not the way it travels, and keep_regard=1 marks that
    // the two differ here.
    EXPECT_NE(dash[0].find("direction=2 cell=(3,3) keep_regard=1"), std::string::npos) << dash[0];
}

// The other unit stands at x 6, so the dash ends after three of its six steps, on the last free
// cell before it.
TEST_F(Dash, AnEnemyStopsAtTheFirstCellTakenByAnotherUnit) {
    auto slime = board_.enemy({2, 4}, slime_id, 2);
    auto other = board_.enemy({6, 4});
    EXPECT_TRUE(dash(slime, 6));
    EXPECT_EQ(origin_of(*slime), (cell_t{5, 4}));
}

// The hero passes the first companion at x 3 and ends on the second at x 4. Companions do not stop
// the player's dash as another unit stops an enemy's, so the overlap is cleared afterwards by
// moving them back towards the start cell (2, 3).
TEST_F(Dash, ThePlayerThroughTwoCompanionsPushesThemBackAlongTheLine) {
    auto hero = board_.player({2, 3}, 2);
    auto first = board_.companion({3, 3});
    auto second = board_.companion({4, 3});
    EXPECT_TRUE(dash(hero, 2));
    EXPECT_EQ(origin_of(*hero), (cell_t{4, 3}));
    // The second companion goes back onto the first one's cell, then the
    // first of the two sharing that cell (chain order) onto the start.
    EXPECT_EQ(origin_of(*second), (cell_t{3, 3}));
    EXPECT_EQ(origin_of(*first), (cell_t{2, 3}));
    // The user's order, then one per moved companion with its final cell,
    // by serial.
    const std::vector<std::string> dash = board_.dumped("dash_actor_t");
    // The order list is sorted by serial after the user's entry, so the first companion comes
    // before the second although the second was moved first.
    ASSERT_EQ(dash.size(), 3u);
    EXPECT_NE(dash[0].find("unit=" + std::to_string(hero->serial)), std::string::npos);
    EXPECT_NE(dash[1].find("unit=" + std::to_string(first->serial)), std::string::npos);
    EXPECT_NE(dash[1].find("cell=(2,3) keep_regard=0"), std::string::npos) << dash[1];
    EXPECT_NE(dash[2].find("unit=" + std::to_string(second->serial)), std::string::npos);
    EXPECT_NE(dash[2].find("cell=(3,3) keep_regard=0"), std::string::npos) << dash[2];
    // The displaced units: footprints before and after.
    ASSERT_EQ(board_.act->movers.size(), 2u);
    const act::pre_unit_t& moved_first = board_.act->movers.at(first->serial);
    EXPECT_EQ(moved_first.cell, (rect_t{3, 3, 4, 4}));
    EXPECT_EQ(moved_first.to_cell, (rect_t{2, 3, 3, 4}));
    const act::pre_unit_t& moved_second = board_.act->movers.at(second->serial);
    EXPECT_EQ(moved_second.cell, (rect_t{4, 3, 5, 4}));
    EXPECT_EQ(moved_second.to_cell, (rect_t{3, 3, 4, 4}));
}

// The two companions share (1, 3) from the start, away from the hero's path from x 5 to x 6. The
// cell behind them at x 0 is wall, so pushing back finds no place. They are left sharing the cell,
// with no mover entry and no order for them.
TEST_F(Dash, CompanionsWithAWallBehindThemStayOverlapping) {
    auto hero = board_.player({5, 3}, 2);
    auto first = board_.companion({1, 3});
    auto second = board_.companion({1, 3});
    EXPECT_TRUE(dash(hero, 1));
    EXPECT_EQ(origin_of(*hero), (cell_t{6, 3}));
    EXPECT_EQ(origin_of(*first), (cell_t{1, 3}));
    EXPECT_EQ(origin_of(*second), (cell_t{1, 3}));
    EXPECT_TRUE(board_.act->movers.empty());
    EXPECT_EQ(board_.dumped("dash_actor_t").size(), 1u);
}

TEST_F(Dash, AStrandedHugIsRefusedWithLine228AndNothingMoves) {
    auto hero = board_.player({3, 3}, 2);
    // A hug whose held unit is gone.
    hero->hug = std::make_shared<unit::hug_t>();
    // True here does not mean that the dash took place; the unchanged cell and the log line show
    // the refusal.
    EXPECT_TRUE(dash(hero, 2)) << "a non-empty target list is still a success";
    EXPECT_EQ(origin_of(*hero), (cell_t{3, 3}));
    EXPECT_EQ(board_.lines("show_log_t<3>"),
              (std::vector<std::string>{"[80ffff]Hero[] cannot use [ff80ff]Rush[]"}));
    EXPECT_TRUE(board_.dumped("dash_actor_t").empty());
}

// Unlike the dash, the walk answers true in these tests when it leaves a new plan on the user's
// target record, and false when it does not.
class Walk : public testing::Test {
protected:
    bool walk(const std::shared_ptr<unit::unit_t>& user, std::int32_t distance) {
        auto& action = board_.make<logic::walk_t>(user, effect_row(51, distance));
        board_.target_of(user);
        return action.global_before_compute(board_.targets);
    }

    board_t board_;
};

// The plan describes a swap: the hero would step onto (4, 3) and the aide would take the hero's
// start cell. The displaced map gives each such unit's future cell by serial.
TEST_F(Walk, ACompanionDirectlyInFrontIsNamedInThePlan) {
    auto hero = board_.player({3, 3}, 2);
    auto aide = board_.companion({4, 3});
    ASSERT_TRUE(walk(hero, 1));
    const logic::walk_plan_t* plan = board_.user_target->walk_plan.get();
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->steps, 1);
    EXPECT_EQ(plan->active, 1);
    EXPECT_EQ(plan->start_x, 3);
    EXPECT_EQ(plan->start_y, 3);
    ASSERT_EQ(plan->displaced.size(), 1u);
    EXPECT_EQ(plan->displaced.at(aide->serial), (cell_t{3, 3}));
    // Nobody of the player's side moved.
    EXPECT_EQ(origin_of(*hero), (cell_t{3, 3}));
    EXPECT_EQ(origin_of(*aide), (cell_t{4, 3}));
}

// The hero's first step goes to the free cell (4, 3) and the second swaps with the aide at (5, 3).
// The aide's planned cell is therefore the one the hero held just before the swap, not the start
// (3, 3).
TEST_F(Walk, ACompanionAtTheEndOfTheProbeIsSwappedWithAfterTheFreeCells) {
    auto hero = board_.player({3, 3}, 2);
    auto aide = board_.companion({5, 3});
    ASSERT_TRUE(walk(hero, 2));
    const logic::walk_plan_t* plan = board_.user_target->walk_plan.get();
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->steps, 2);
    EXPECT_EQ(plan->displaced.at(aide->serial), (cell_t{4, 3}));
    EXPECT_EQ(origin_of(*aide), (cell_t{5, 3}));
}

// Facing 3 is a diagonal, one eighth of a turn from east. The hero is back on (2, 2) afterwards,
// although the plan counts three steps.
TEST_F(Walk, FreeFloorGivesThePlanOfTheProbeWithoutSwaps) {
    auto hero = board_.player({2, 2}, 3);
    ASSERT_TRUE(walk(hero, 3));
    const logic::walk_plan_t* plan = board_.user_target->walk_plan.get();
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->steps, 3);
    EXPECT_TRUE(plan->displaced.empty());
    EXPECT_EQ(origin_of(*hero), (cell_t{2, 2}));
}

TEST_F(Walk, AWallAtOnceMakesNoPlanAndKeepsTheOldOne) {
    auto hero = board_.player({1, 3}, 6);
    auto& action = board_.make<logic::walk_t>(hero, effect_row(51, 3));
    // The old plan has to be in place between making the action and running it, so the walk helper
    // is not used. The 7 is a marker that the row's distance of 3 could not produce.
    board_.user_target->walk_plan = std::make_unique<logic::walk_plan_t>();
    board_.user_target->walk_plan->steps = 7;
    EXPECT_FALSE(action.global_before_compute(board_.targets));
    ASSERT_NE(board_.user_target->walk_plan, nullptr);
    EXPECT_EQ(board_.user_target->walk_plan->steps, 7);
}

TEST_F(Walk, AnEnemyBlockedByAnotherUnitMakesNoPlan) {
    auto slime = board_.enemy({2, 4}, slime_id, 2);
    auto other = board_.enemy({3, 4});
    // The probe stops at the other enemy; the trial walk swaps only with
    // units of the party chain.
    EXPECT_FALSE(walk(slime, 2));
    EXPECT_EQ(board_.user_target->walk_plan, nullptr);
    EXPECT_EQ(origin_of(*slime), (cell_t{2, 4}));
    EXPECT_EQ(origin_of(*other), (cell_t{3, 4}));
}

// Both enemy steps are free, so the trial walk takes the slime from (2, 4) to (4, 4). Code that
// uses the plan must not assume that the user still stands on its start cell.
TEST_F(Walk, AnEnemyKeepsThePlaceOfItsTrialWalk) {
    auto slime = board_.enemy({2, 4}, slime_id, 2);
    ASSERT_TRUE(walk(slime, 2));
    ASSERT_NE(board_.user_target->walk_plan, nullptr);
    EXPECT_EQ(board_.user_target->walk_plan->steps, 2);
    // Only the player's side is put back.
    EXPECT_EQ(origin_of(*slime), (cell_t{4, 4}));
}

// The refusal writes the same kind of log line as for the dash, but here the answer is false
// because no plan is made.
TEST_F(Walk, AStrandedHugIsRefusedWithoutAPlan) {
    auto hero = board_.player({3, 3}, 2);
    hero->hug = std::make_shared<unit::hug_t>();
    EXPECT_FALSE(walk(hero, 2));
    EXPECT_EQ(board_.user_target->walk_plan, nullptr);
    EXPECT_EQ(board_.lines("show_log_t<3>").size(), 1u);
}

}  // namespace battle_knockback_dash
