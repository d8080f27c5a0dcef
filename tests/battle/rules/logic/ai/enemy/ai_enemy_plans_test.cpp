// The enemy decision's memory: the circuit goal worked by hand, the draws
// of a circuit, noting the plan, the chase counter's update and chase_ok.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "battle/rules/logic/ai/enemy/enemy_board.h"
#include "battle/rules/logic/ai/enemy/enemy_decision.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/unit/state/logic_state.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/random_helpers.h"

namespace battle_ai_enemy_plans {

namespace logic = tavrin::battle::logic;
namespace unit = tavrin::battle::unit;
using tavrin::h_rect_t;
using tavrin::horizontal_t;

// ---- The circuit goal.

struct goal_case_t {
    const char* name;
    // Edges run left, top, right, bottom, with right and bottom exclusive: {2, 2, 12, 8} holds
    // columns 2 to 11 and rows 2 to 7, which is why a goal is clamped to right - 1 and bottom - 1.
    h_rect_t<std::int32_t> room;
    horizontal_t<std::int32_t> at;
    // Picks which of the two signs is negated before the quarter is chosen: sy when true, sx when
    // false. The two circuits from one cell therefore lead to opposite quarters.
    bool positive;
    std::int32_t jitter_x;
    std::int32_t jitter_y;
    // When false, the expected goal below is only a filler and is not compared.
    bool found;
    horizontal_t<std::int32_t> goal;
};

// GoogleTest finds this overload through the argument's namespace, so a failing case is reported
// by its name instead of as raw bytes.
void PrintTo(const goal_case_t& c, std::ostream* out) {
    *out << c.name;
}

// The 10 x 6 room at (2, 2): {2, 2, 12, 8}, middle mx = 2 + 10 / 2 = 7,
// my = 2 + 6 / 2 = 5. The quarters: x = 2 + 10 x 3 / 4 = 2 + 7 = 9 (sy >= 0)
// or 2 + 10 / 4 = 4 (sy < 0); y = 2 + 6 x 3 / 4 = 2 + 4 = 6 (sx >= 0) or
// 2 + 6 / 4 = 3 (sx < 0).
const goal_case_t goal_cases[] = {
    // (3, 3): sx = -1, sy = -1; positive negates sy: x 9, y 3.
    {"top_left_positive", {2, 2, 12, 8}, {3, 3}, true, 0, 0, true, {9, 3}},
    // negative negates sx: sx = +1, sy = -1: x 4, y 6.
    {"top_left_negative", {2, 2, 12, 8}, {3, 3}, false, 0, 0, true, {4, 6}},
    // (9, 6): sx = +1, sy = +1; positive: sy = -1: x 4, y 6.
    {"bottom_right_positive", {2, 2, 12, 8}, {9, 6}, true, 0, 0, true, {4, 6}},
    // negative: sx = -1: x 9, y 3.
    {"bottom_right_negative", {2, 2, 12, 8}, {9, 6}, false, 0, 0, true, {9, 3}},
    // On the middle (7, 5): sx = sy = +1; positive: sy = -1: x 4, y 6.
    {"middle_positive", {2, 2, 12, 8}, {7, 5}, true, 0, 0, true, {4, 6}},
    // The jitters add to the quarter: 9 + 1, 3 - 1.
    {"jitters_positive", {2, 2, 12, 8}, {3, 3}, true, 1, -1, true, {10, 2}},
    // 4 - 1, 6 + 1.
    {"jitters_negative", {2, 2, 12, 8}, {3, 3}, false, -1, 1, true, {3, 7}},
    // A 2 x 2 room at (5, 5): middle (6, 6); (5, 5): sx = sy = -1;
    // positive: sy = +1: x = 5 + 6 / 4 = 6, + 1 = 7 clamped to 6; y = 5 +
    // 2 / 4 = 5, - 1 = 4 clamped to 5.
    {"clamped_to_the_room", {5, 5, 7, 7}, {5, 5}, true, 1, -1, true, {6, 5}},
    // A room index without a rectangle: no goal.
    {"no_rectangle", {0, 0, 0, 0}, {3, 3}, true, 0, 0, false, {0, 0}},
};

class CircuitGoal : public testing::TestWithParam<goal_case_t> {};

TEST_P(CircuitGoal, IsTheQuarterWorkedByHand) {
    const goal_case_t& c = GetParam();
    horizontal_t<std::int32_t> goal{};
    // An ASSERT rather than an EXPECT: if the return value is wrong, the test ends here and the
    // goal is not compared.
    ASSERT_EQ(logic::circuit_goal(c.room, c.at, c.positive, c.jitter_x, c.jitter_y, goal), c.found);
    if (c.found) {
        EXPECT_EQ(goal.x, c.goal.x);
        EXPECT_EQ(goal.y, c.goal.y);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CircuitGoal, testing::ValuesIn(goal_cases),
                         [](const testing::TestParamInfo<goal_case_t>& info) {
                             // The name becomes part of the test's name, so each row needs a
                             // unique one made of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// ---- Draws of a circuit on stream 0.

class CircuitDraws : public testing::Test {
protected:
    enemy_board::board_t board_;
};

TEST_F(CircuitDraws, TheGoalTakesTwoIndexDrawsXFirst) {
    auto enemy = board_.enemy(3, 3);
    logic::ai_t& ai = board_.ai(*enemy);
    // A count above zero asks for the positive circuit, which the expected cell below relies on.
    ai.wander_count = 5;
    // The copy predicts the draws: it makes the expected calls in the expected order while the
    // real stream stays put. Comparing both at the end shows that the function took exactly these
    // draws, no more and no fewer.
    auto copy = ai.stream[0];
    // A draw below 3 is 0, 1 or 2, so the jitter is -1, 0 or 1. Swapping these two lines would
    // swap the jitters, as x is drawn first.
    const std::int32_t jx = static_cast<std::int32_t>(copy.uniform_below(3)) - 1;
    const std::int32_t jy = static_cast<std::int32_t>(copy.uniform_below(3)) - 1;
    const std::uint32_t cell =
        logic::draw_circuit_goal(*enemy, ai, *logic::floor_grid(board_.system()), 0);
    // Positive from (3, 3): the quarter (9, 3), plus the jitters.
    EXPECT_EQ(cell, static_cast<std::uint32_t>((3 + jy) * enemy_board::floor_width + 9 + jx));
    EXPECT_EQ(ai.stream[0], copy);
}

// Room 7 has no rectangle here. Both jitters are still drawn, so the stream's position afterwards
// does not depend on whether the room gave a goal.
TEST_F(CircuitDraws, ARoomWithoutARectangleStillTakesItsDrawsAndGivesNoGoal) {
    auto enemy = board_.enemy(3, 3);
    logic::ai_t& ai = board_.ai(*enemy);
    auto copy = ai.stream[0];
    copy.uniform_below(3);
    copy.uniform_below(3);
    EXPECT_EQ(logic::draw_circuit_goal(*enemy, ai, *logic::floor_grid(board_.system()), 7),
              logic::no_cell);
    EXPECT_EQ(ai.stream[0], copy);
}

TEST_F(CircuitDraws, ALengthIsTenToThirtyThenASignWithAHalfChance) {
    auto enemy = board_.enemy(3, 3);
    logic::ai_t& ai = board_.ai(*enemy);
    for (int round = 0; round < 8; ++round) {
        // Copied anew each round, because the real stream has moved on by the previous round's
        // draws.
        auto copy = ai.stream[0];
        // A draw below 21 is 0 to 20, giving 10 to 30. A draw of 7 gives 17, and the sign drawn
        // after it may turn that into -17.
        std::int32_t expected = 10 + static_cast<std::int32_t>(copy.uniform_below(21));
        if (tavrin::chance(copy, 0.5)) {
            expected = -expected;
        }
        const std::int32_t length = logic::draw_circuit_length(*enemy, ai);
        EXPECT_EQ(length, expected);
        EXPECT_GE(std::abs(length), 10);
        EXPECT_LE(std::abs(length), 30);
        EXPECT_EQ(ai.stream[0], copy);
    }
}

TEST_F(CircuitDraws, AOneQuarterRecordWalksCircuitsOfOneStepDrawingOnlyTheSign) {
    auto enemy = board_.enemy(3, 3, enemy_board::quarter_id);
    logic::ai_t& ai = board_.ai(*enemy);
    bool seen_plus = false;
    bool seen_minus = false;
    for (int round = 0; round < 16; ++round) {
        auto copy = ai.stream[0];
        const bool negated = tavrin::chance(copy, 0.5);
        const std::int32_t length = logic::draw_circuit_length(*enemy, ai);
        EXPECT_EQ(length, negated ? -1 : 1);
        // Equal streams after a single chance draw show that no draw is spent on the length when
        // only one value is possible.
        EXPECT_EQ(ai.stream[0], copy);
        (length > 0 ? seen_plus : seen_minus) = true;
    }
    // At a half chance per round, sixteen equal signs in a row come up about once in 32768
    // sequences, so both signs are expected to have been seen.
    EXPECT_TRUE(seen_plus);
    EXPECT_TRUE(seen_minus);
}

// ---- Noting the plan.

class NotePlan : public testing::Test {
protected:
    // Seen from the enemy at (5, 4), direction 0 is (5, 3), where the ally stands, and direction 7
    // is (4, 3), where the player stands. Directions count clockwise, so 1 is (6, 3) and 2 is (6,
    // 4).
    NotePlan() {
        enemy_ = board_.enemy(5, 4);
        enemy_->dir = 0;
        player_ = board_.player(4, 3);
        ally_ = board_.enemy(5, 3);
    }

    // The record files a unit under its current key, so the key has to be set before the insert.
    void meddle(std::int32_t direction, const std::shared_ptr<unit::unit_t>& u) {
        meddlers_.key = direction;
        meddlers_.insert(u);
    }

    enemy_board::board_t board_;
    std::shared_ptr<battle_kit::test_enemy_t> enemy_;
    std::shared_ptr<unit::player_unit_t> player_;
    std::shared_ptr<battle_kit::test_enemy_t> ally_;
    logic::meddler_record_t meddlers_;
};

TEST_F(NotePlan, TakesTheFirstKeyInThePreferenceOrderAfterDroppingOwnSideEntries) {
    // Facing 0: the order 0, 7, 1, 6, 2, 5, 3, 4. Direction 0 holds only a
    // unit of the enemy's own side (dropped); 7 holds the player.
    meddle(0, ally_);
    meddle(7, player_);
    // The player is filed under 2 as well as 7, so the result depends on the order: 7 comes before
    // 2.
    meddle(2, player_);
    logic::ai_t& ai = board_.ai(*enemy_);
    bool noted = false;
    logic::note_plan(*enemy_, ai, meddlers_, noted, 10);
    EXPECT_TRUE(noted);
    EXPECT_EQ(ai.plan_b.direction, 7);
    // The neighbour of (5, 4) in direction 7: column 5 - 1 = 4, row 4 - 1 = 3.
    EXPECT_EQ(ai.plan_b.cell, static_cast<std::uint32_t>(3 * enemy_board::floor_width + 4));
    EXPECT_EQ(ai.plan_b.turn, 10u);
    // Emptied in every case.
    EXPECT_TRUE(meddlers_.units->empty());
}

TEST_F(NotePlan, DropsGoneUnitsAndKeepsAnEqualPlanWithItsTurn) {
    auto gone = board_.companion(6, 3);
    // Without hit points the companion is dropped. Direction 1 precedes 2 in the order, so keeping
    // it would have changed the plan's direction.
    gone->raw_hp_value = 0.0;
    meddle(1, gone);
    meddle(2, player_);
    logic::ai_t& ai = board_.ai(*enemy_);
    const std::uint32_t cell = 4 * enemy_board::floor_width + 6;
    // This is the plan the call would note, (6, 4) by direction 2, but with turn 7 instead of 10.
    // A rewritten plan would show turn 10.
    ai.plan_b.set(cell, 2, 7);
    bool noted = false;
    logic::note_plan(*enemy_, ai, meddlers_, noted, 10);
    EXPECT_TRUE(noted);
    // The same cell and direction: the plan keeps its turn.
    EXPECT_EQ(ai.plan_b, (logic::plan_t{cell, 2, 7}));
}

TEST_F(NotePlan, ANotedDecisionOnlyEmptiesTheRecord) {
    meddle(7, player_);
    logic::ai_t& ai = board_.ai(*enemy_);
    // The flag goes in as well as out: already true, it keeps the plan from being touched, though
    // the record is still emptied.
    bool noted = true;
    logic::note_plan(*enemy_, ai, meddlers_, noted, 10);
    EXPECT_FALSE(ai.plan_b.is_set());
    EXPECT_TRUE(meddlers_.units->empty());
}

TEST_F(NotePlan, WithoutAKeyNothingIsNoted) {
    meddle(0, ally_);
    logic::ai_t& ai = board_.ai(*enemy_);
    bool noted = false;
    logic::note_plan(*enemy_, ai, meddlers_, noted, 10);
    EXPECT_FALSE(noted);
    EXPECT_FALSE(ai.plan_b.is_set());
}

TEST_F(NotePlan, ACellOutsideTheFloorIsNotedAsMinusOne) {
    auto corner = board_.enemy(0, 0);
    corner->dir = 0;
    // The player stands at (4, 3), not next to the corner. The plan's cell follows from the key
    // alone: direction 0 from (0, 0) leads to row -1, off the floor.
    meddle(0, player_);
    logic::ai_t& ai = board_.ai(*corner);
    bool noted = false;
    logic::note_plan(*corner, ai, meddlers_, noted, 10);
    EXPECT_TRUE(noted);
    EXPECT_EQ(ai.plan_b, (logic::plan_t{0xFFFFFFFFu, 0, 10}));
}

// ---- The chase counter's update.

class ChaseUpdate : public testing::Test {
protected:
    ChaseUpdate() {
        enemy_ = board_.enemy(5, 4);
        player_ = board_.player(4, 3);
        targets_.push_back({0, player_});
    }
    // The result holds plain pointers into the fixture, so it must not outlive the test. Its call
    // takes the room first and the mode second.
    logic::chase_update_t update(bool unlimited = false) {
        return {enemy_.get(), &board_.ai(*enemy_), &targets_, 2, unlimited};
    }

    enemy_board::board_t board_;
    std::shared_ptr<battle_kit::test_enemy_t> enemy_;
    std::shared_ptr<unit::player_unit_t> player_;
    std::vector<logic::enemy_target_t> targets_;
};

TEST_F(ChaseUpdate, ATargetsRoomGivesFifteenAndResetsThePlan) {
    logic::ai_t& ai = board_.ai(*enemy_);
    ai.alerted = true;
    // The plan and the alert are set beforehand so that their clearing can be seen.
    ai.plan_b.set(3, 2, 1);
    update()(0, -1, 1);
    EXPECT_EQ(ai.chase_count, 15);
    EXPECT_FALSE(ai.alerted);
    EXPECT_FALSE(ai.plan_b.is_set());
}

TEST_F(ChaseUpdate, UnlimitedSightTakesTheModeRules) {
    logic::ai_t& ai = board_.ai(*enemy_);
    // Room 0 is the target's room, yet with unlimited sight the count is not fifteen: mode 0 gives
    // 2 here and mode 1 gives 1 below.
    update(true)(0, 0, 2);
    EXPECT_EQ(ai.chase_count, 2);
    update(true)(0, 1, 1);
    EXPECT_EQ(ai.chase_count, 1);
}

TEST_F(ChaseUpdate, ModeZeroWithoutATargetInViewFallsToTheCorridorRule) {
    logic::ai_t& ai = board_.ai(*enemy_);
    targets_[0].room = 5;
    player_->special_state = true;  // free for command: not counted
    // A nonzero start tells the two calls apart: 4 survives the first, and the second, which
    // differs only in its room, brings it to 0.
    ai.chase_count = 4;
    // This is the enemy's own cell, (5, 4), so it stands where it has recently been.
    ai.recent_cells = {4 * enemy_board::floor_width + 5};
    // Room 3 is no target's room and nobody is seen: mode < 0 needs room -1.
    update()(3, 0, 2);
    EXPECT_EQ(ai.chase_count, 4);
    update()(-1, 0, 2);
    EXPECT_EQ(ai.chase_count, 0);
}

// ---- chase_ok.

TEST(EnemyMayChase, AKindFiftyTwoRowCountsByItsValueItemsOrMoney) {
    enemy_board::board_t board;
    auto plain = board.enemy(3, 3);
    // Without a row of kind 52 nothing restricts the chase.
    EXPECT_TRUE(logic::enemy_may_chase(*plain));
    auto zero = board.enemy(4, 3);
    board.rows.give(*zero, {{.kind = 52, .value = 0}});
    EXPECT_FALSE(logic::enemy_may_chase(*zero));
    auto valued = board.enemy(5, 3);
    board.rows.give(*valued, {{.kind = 52, .value = 3}});
    EXPECT_TRUE(logic::enemy_may_chase(*valued));
    // The row still has value 3; holding money alone turns the answer to no.
    valued->add_money(5);
    EXPECT_FALSE(logic::enemy_may_chase(*valued));
    auto carrier = board.enemy(6, 3);
    board.rows.give(*carrier, {{.kind = 52, .value = 3}});
    tavrin::data::item_t item{};
    item.id = 1;
    // A carried item blocks the chase just as money does, with the same row of value 3.
    carrier->carry_item(item);
    EXPECT_FALSE(logic::enemy_may_chase(*carrier));
    // Foe bit 2 keeps carried items from counting.
    carrier->side.foe = unit::side_t::foe_grade2;
    EXPECT_TRUE(logic::enemy_may_chase(*carrier));
}

}  // namespace battle_ai_enemy_plans
