// The swap (kind 49): the cells per axis for one-cell and wider targets,
// the pair test, the facings and the act's records, and the planner test.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "battle/rules/logic/action/movement/movement_board.h"
#include "battle/rules/logic/action/movement/movement_shared.h"
#include "battle/rules/logic/action/movement/swap.h"
#include "battle/rules/unit/hug.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/tables/small_records.h"
#include "tools/battle_kit/passive_rows.h"

namespace battle_knockback_swap {

using namespace movement_board;

// One exchange: where both units start and the origins expected for them. For the ogre an origin
// is the top-left cell of its 2x2 footprint.
struct swap_case_t {
    // Becomes the suffix of the test's name, so it must be unique within the suite and hold only
    // letters, digits and underscores.
    const char* name;
    cell_t user;
    std::int32_t target_id;
    cell_t target;
    cell_t user_after;
    cell_t target_after;
};

// Lets gtest print a failing case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const swap_case_t& c) {
    return out << c.name;
}

class SwapCells : public testing::TestWithParam<swap_case_t> {
protected:
    board_t board_;
};

// swap_cells only answers where the two would stand, so both units must still have their starting
// origins afterwards.
TEST_P(SwapCells, EachAxisPlacesBothUnits) {
    const swap_case_t& c = GetParam();
    auto hero = board_.player(c.user);
    auto other = board_.enemy(c.target, c.target_id);
    const logic::swap_placement_t placement = logic::swap_cells(*hero, *other);
    EXPECT_TRUE(placement.ok);
    EXPECT_EQ(placement.user_cell, c.user_after);
    EXPECT_EQ(placement.target_cell, c.target_after);
    // Both footprints are back.
    EXPECT_EQ(origin_of(*hero), c.user);
    EXPECT_EQ(origin_of(*other), c.target);
}

// The rule is applied to each axis alone. A user whose coordinate lies inside the target's span
// leaves that axis unchanged; otherwise it takes the target's far edge, and the target shifts one
// cell to cover the user's old line. In wide_target_left, x 6 is outside 4..5, so the user goes to
// 4 and the ogre to 5, while y 4 is inside 3..4 and stays.
INSTANTIATE_TEST_SUITE_P(
    Swap, SwapCells,
    testing::Values(swap_case_t{"side_by_side", {3, 3}, slime_id, {4, 3}, {4, 3}, {3, 3}},
                    // The 2x2 target shifts one cell left; the user takes its old right
                    // column and keeps its row (inside the target's rows).
                    swap_case_t{"wide_target_right", {3, 3}, ogre_id, {4, 3}, {5, 3}, {3, 3}},
                    // From the right: the user takes the left column, the target
                    // shifts right by one.
                    swap_case_t{"wide_target_left", {6, 4}, ogre_id, {4, 3}, {4, 4}, {5, 3}},
                    swap_case_t{"diagonal", {3, 3}, slime_id, {4, 4}, {4, 4}, {3, 3}},
                    // Inside the target on both axes: nobody moves.
                    swap_case_t{"inside", {5, 4}, ogre_id, {4, 3}, {5, 4}, {4, 3}}),
    [](const testing::TestParamInfo<swap_case_t>& info) { return std::string(info.param.name); });

// The slime's record is one cell, so the test sets a taller footprint by hand. Rectangles are half
// open: {2, 3, 3, 5} is column 2 with rows 3 and 4. The user's row 4 lies in that span, so only
// the columns change hands, and the hand-set footprint must survive the question.
TEST(Swap, AOneByTwoTargetExchangesColumnsAndKeepsTheRows) {
    board_t board;
    auto hero = board.player({3, 4});
    auto other = board.enemy({2, 3});
    // One column, two rows: x 2, y 3..4.
    other->footprint = {2, 3, 3, 5};
    const logic::swap_placement_t placement = logic::swap_cells(*hero, *other);
    EXPECT_EQ(placement.user_cell, (cell_t{2, 4}));
    EXPECT_EQ(placement.target_cell, (cell_t{3, 3}));
    EXPECT_EQ(other->footprint, (tavrin::h_rect_t<std::int32_t>{2, 3, 3, 5}));
}

TEST(Swap, OneCellUnitsExchangeAndFaceEachOther) {
    board_t board;
    // Facing 0 at the start makes the turn to 2 visible.
    auto hero = board.player({3, 3}, 0);
    auto other = board.enemy({4, 3});
    // Word 32 at 0 lets the pair turn, and word 36 at 1 asks for the dash to be shown; the aimed
    // test below has both the other way round.
    board.make<logic::swap_t>(hero, effect_row(49, 0, 1));
    ASSERT_TRUE(board.run(other, 0)) << "the hit level is not consulted";
    EXPECT_EQ(origin_of(*hero), (cell_t{4, 3}));
    EXPECT_EQ(origin_of(*other), (cell_t{3, 3}));
    // Both facings come from the places before the exchange: the target stood east of the hero,
    // hence 2, and the hero west of the target, hence 6.
    EXPECT_EQ(hero->dir, 2) << "facing the target's old cell";
    EXPECT_EQ(other->dir, 6) << "facing back at the user";
    EXPECT_EQ(board.act->user.direction, 2);
    // Despite its name, to_cell is compared with a whole footprint, not with an origin.
    EXPECT_EQ(board.act->user.to_cell, hero->footprint);
    EXPECT_EQ(board.act->facing_changed, 1);
    const act::subject_t& subject = board.action->subject_for(*other);
    EXPECT_EQ(subject.after_direction, 6);
    EXPECT_EQ(subject.after_cell, other->footprint);
    const std::vector<std::string> dash = board.dumped("dash_actor_t");
    // One order for two moved units: only the user's move is shown as a dash.
    ASSERT_EQ(dash.size(), 1u);
    EXPECT_NE(dash[0].find("direction=2 cell=(4,3) keep_regard=1"), std::string::npos) << dash[0];
}

// The target does not turn either: it keeps 4, the facing enemy() gave it, where looking back at
// the hero's old cell to the north-west would be 7.
TEST(Swap, AnAimedRowKeepsTheUsersFacingAndShowsNothingWithoutShow) {
    board_t board;
    auto hero = board.player({3, 3}, 0);
    auto other = board.enemy({4, 4});
    board.make<logic::swap_t>(hero, effect_row(49, 1, 0));
    ASSERT_TRUE(board.run(other));
    EXPECT_EQ(origin_of(*hero), (cell_t{4, 4}));
    EXPECT_EQ(hero->dir, 0);
    EXPECT_EQ(other->dir, 4);
    EXPECT_TRUE(board.dumped("dash_actor_t").empty());
}

// The hero at (5, 4) stands within the ogre's x 4..5 and y 3..4, so neither axis changes. compute
// still answers true, but nothing is written: no facing change, no dash, and the subject's
// after_direction stays at -1.
TEST(Swap, AUserInsideTheTargetMovesNothingAndSucceeds) {
    board_t board;
    auto other = board.enemy({4, 3}, ogre_id);
    auto hero = board.player({5, 4}, 0);
    board.make<logic::swap_t>(hero, effect_row(49, 0, 1));
    ASSERT_TRUE(board.run(other));
    EXPECT_EQ(origin_of(*hero), (cell_t{5, 4}));
    EXPECT_EQ(origin_of(*other), (cell_t{4, 3}));
    EXPECT_EQ(board.act->facing_changed, 0);
    EXPECT_TRUE(board.dumped("dash_actor_t").empty());
    EXPECT_EQ(board.action->subject_for(*other).after_direction, -1);
}

TEST(Swap, TheSkipFlagRefusesTheSwap) {
    board_t board;
    auto hero = board.player({3, 3});
    auto other = board.enemy({4, 3});
    board.make<logic::swap_t>(hero, effect_row(49, 0));
    // run() makes its own target, which would leave no chance to set skip before compute.
    logic::target_t& target = board.target_of(other);
    target.skip = 1;
    EXPECT_FALSE(board.action->compute(board.action->subject_for(*other), target));
    EXPECT_EQ(origin_of(*hero), (cell_t{3, 3}));
}

// A worth of 0 means the swap may be chosen; 2 means it is worthless to the planner.
struct worth_case_t {
    const char* name;
    std::int32_t user_id;
    std::int32_t target_id;
    cell_t target;
    std::int32_t worth;
};

std::ostream& operator<<(std::ostream& out, const worth_case_t& c) {
    return out << c.name;
}

class SwapWorth : public testing::TestWithParam<worth_case_t> {};

// The pair test and the worth agree in these cases because the cells they lead to are open. They
// can differ, as the pillar test below shows, so the second check holds for this table and is not
// a general rule.
TEST_P(SwapWorth, AnswersByThePairTestAndThePlaces) {
    const worth_case_t& c = GetParam();
    board_t board;
    auto user = board.enemy({3, 3}, c.user_id);
    auto other = board.enemy(c.target, c.target_id);
    EXPECT_EQ(logic::swap_worth(*user, *other, effect_row(49, 0), 0), c.worth);
    EXPECT_EQ(logic::can_swap(*user, *other), c.worth == 0);
}

// The size-two user covers x 3..4 and so touches the slime at x 5: it is refused for its size, not
// for distance. In "apart", cells 4 and 5 lie between the units.
INSTANTIATE_TEST_SUITE_P(
    Swap, SwapWorth,
    testing::Values(worth_case_t{"adjacent", slime_id, slime_id, {4, 3}, 0},
                    worth_case_t{"user_of_size_two", ogre_id, slime_id, {5, 3}, 2},
                    worth_case_t{"fixed_target", slime_id, rock_id, {4, 3}, 2},
                    worth_case_t{"apart", slime_id, slime_id, {6, 3}, 2}),
    [](const testing::TestParamInfo<worth_case_t>& info) { return std::string(info.param.name); });

TEST(Swap, AUnitIsNotWorthSwappingWithItself) {
    board_t board;
    auto user = board.enemy({3, 3});
    EXPECT_FALSE(logic::can_swap(*user, *user));
    EXPECT_EQ(logic::swap_worth(*user, *user, effect_row(49, 0), 0), 2);
}

TEST(Swap, APlaceTheTargetCannotStandOnMakesTheSwapWorthless) {
    board_t board;
    // The 2x2 ogre (x 8..9, y 3..4) would shift to (7, 4) and cover the
    // pillar at (8, 5).
    auto user = board.enemy({7, 5});
    // The user's column 7 is left of 8..9, so it takes 9; its row 5 is below 3..4, so it takes 3.
    // The pair test passes because it does not ask about the destination, while the placement's ok
    // does.
    auto other = board.enemy({8, 3}, ogre_id);
    EXPECT_TRUE(logic::can_swap(*user, *other));
    const logic::swap_placement_t placement = logic::swap_cells(*user, *other);
    EXPECT_EQ(placement.user_cell, (cell_t{9, 3}));
    EXPECT_EQ(placement.target_cell, (cell_t{7, 4}));
    EXPECT_FALSE(placement.ok);
    EXPECT_EQ(logic::swap_worth(*user, *other, effect_row(49, 0), 0), 2);
}

// The target held in a hug: its holder loses its own rows of the hug
// group, which the act reports, before the target moves.
TEST(Swap, TheTargetsHugEndsBeforeItMoves) {
    constexpr std::int32_t hug_group = 0x24000007;
    board_t board;
    info::conditioninf_t condition{};
    // Word 0 is the key by which find_conditioninf finds the row below, so it must equal the group
    // the passive row names as its carrier.
    condition.set_i32_at(0, hug_group);
    gamedata_test::write_table(board.battle.tree, "btCondition",
                               std::vector<info::conditioninf_t>{condition});
    board.battle.passives({battle_kit::passive_row({.carrier = hug_group, .kind = 200})});
    auto hero = board.player({3, 3}, 2);
    auto other = board.enemy({4, 3});
    auto holder = board.enemy({5, 3});
    ASSERT_NE(unit::begin_hug(holder, other), nullptr);
    // Asserted so that the later check for a missing group cannot pass merely because the holder
    // never had it.
    ASSERT_TRUE(holder->add_passive_group(info::find_conditioninf(hug_group), 1.0).changed);
    board.make<logic::swap_t>(hero, effect_row(49, 0));
    ASSERT_TRUE(board.run(other));
    EXPECT_FALSE(holder->has_group(hug_group));
    EXPECT_EQ(origin_of(*other), (cell_t{3, 3}));
    EXPECT_EQ(origin_of(*hero), (cell_t{4, 3}));
}

TEST(Swap, AStrandedHugOnEitherSideRefusesThePair) {
    board_t board;
    auto user = board.enemy({3, 3});
    auto other = board.enemy({4, 3});
    // The pair is good before a hug is attached, so the refusals below come from the hug alone.
    ASSERT_TRUE(logic::can_swap(*user, *other));
    // A hug whose held unit is gone.
    other->hug = std::make_shared<unit::hug_t>();
    EXPECT_TRUE(logic::has_stranded_hug(*other));
    EXPECT_FALSE(logic::can_swap(*user, *other));
    // Cleared before the other side is tried; otherwise the target's hug would still explain the
    // refusal.
    other->hug.reset();
    user->hug = std::make_shared<unit::hug_t>();
    EXPECT_FALSE(logic::can_swap(*user, *other));
}

// The push line's direction between footprint centres: the eight
// neighbours clockwise from north, a 2x2 footprint's centre at its
// top-left cell (x0 + ((x1 - 1) - x0) / 2), and -1 for equal centres.
TEST(Swap, TheLineDirectionFollowsTheCentres) {
    using rect_t = tavrin::h_rect_t<std::int32_t>;
    const rect_t from{5, 5, 6, 6};
    // The index of a step is the direction expected for it, so the order of this list is part of
    // the test.
    const cell_t steps[] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
    for (std::int32_t d = 0; d < 8; ++d) {
        const cell_t s = steps[d];
        EXPECT_EQ(logic::push_direction(from, {5 + s.x, 5 + s.y, 6 + s.x, 6 + s.y}), d) << d;
    }
    EXPECT_EQ(logic::push_direction(from, from), -1);
    // The 2x2 centre keeps its half. Rounded down to a whole cell it would equal the first centre
    // and the answer would be -1.
    EXPECT_EQ(logic::push_direction(from, rect_t{5, 5, 7, 7}), 3) << "centre (5.5, 5.5)";
    // The centres differ by (2, 1). That is 26.57 degrees below east, or 116.57 clockwise from
    // north; divided by 45 it gives 2.59, which rounds to 3.
    EXPECT_EQ(logic::push_direction(from, rect_t{7, 6, 8, 7}), 3) << "atan2(1, 2): sector 2.59";
}

}  // namespace battle_knockback_swap
