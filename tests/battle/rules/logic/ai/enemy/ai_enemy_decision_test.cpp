// The enemy decision on the enemy board: the step behaviours, the skill
// phase's skips and plans (through a recording skill use), the phases of
// the movement, the chase counter, the circuits and the entrances, with
// the draws of stream 0 worked out from a copy of the stream.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/kit/state/floor_rows.h"
#include "battle/presentation/act/voice_orders.h"
#include "battle/rules/logic/ai/enemy/enemy_board.h"
#include "battle/rules/logic/ai/enemy/enemy_decision.h"
#include "battle/rules/range/range_row.h"
#include "battle/rules/range/range_table.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/grid_geometry.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/shared/treatment.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/state/data/floor_settings.h"
#include "battle/state/data/globals.h"
#include "field/floor/direction.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/tables/bttext.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"

namespace battle_ai_enemy_decision {

namespace logic = tavrin::battle::logic;
namespace unit = tavrin::battle::unit;
namespace act = tavrin::battle::act;
using enemy_board::board_t;
using tavrin::horizontal_t;

constexpr std::uint32_t turn = 10;

std::string at(const unit::unit_t& u) {
    return std::to_string(u.footprint.x0) + "," + std::to_string(u.footprint.y0);
}

// ---- The start and the phases.

class EnemyPhases : public testing::Test {
protected:
    board_t board_;
};

TEST_F(EnemyPhases, TheActingPhaseWithoutChaseReturnsZeroWithoutMovingOrDrawing) {
    auto player = board_.player(4, 4);
    auto enemy = board_.enemy(6, 4);
    board_.keep_away(*enemy);
    const auto stream = board_.ai(*enemy).stream[0];
    EXPECT_EQ(board_.decide(*enemy, player.get(), 1), 0);
    EXPECT_EQ(at(*enemy), "6,4");
    EXPECT_TRUE(board_.orders.empty());
    // The skill phase is skipped without chase (the skill is wanted, but the
    // acting phase ends the decision before the fallback).
    EXPECT_TRUE(board_.calls.empty());
    EXPECT_EQ(board_.ai(*enemy).stream[0], stream);
}

TEST_F(EnemyPhases, TheActingPhaseWithChaseTriesItsSkillsOnceAndHolds) {
    auto player = board_.player(4, 4);
    auto enemy = board_.enemy(6, 4);
    EXPECT_EQ(board_.decide(*enemy, player.get(), 1), 0);
    ASSERT_EQ(board_.calls.size(), 1u);
    EXPECT_EQ(board_.calls[0].mode, 2u);
    EXPECT_EQ(board_.calls[0].shot.direction, -1);
    EXPECT_FALSE(board_.calls[0].shot.basic_only);
    EXPECT_TRUE(board_.calls[0].shot.clear_plan);
    EXPECT_TRUE(board_.calls[0].shot.plan_aware);
    EXPECT_EQ(at(*enemy), "6,4");
}

TEST_F(EnemyPhases, AnActOfTheSkillUseIsTheDecisionsResult) {
    auto player = board_.player(4, 4);
    auto enemy = board_.enemy(6, 4);
    board_.answer = 1;
    EXPECT_EQ(board_.decide(*enemy, player.get(), 2), 1);
    EXPECT_EQ(board_.calls.size(), 1u);
    EXPECT_EQ(at(*enemy), "6,4");
}

TEST_F(EnemyPhases, AKeptReasonWithKindTwentyEightHoldsTheEnemy) {
    auto player = board_.player(4, 4);
    auto enemy = board_.enemy(6, 4);
    board_.rows.give(*enemy, {{.kind = 28, .value = 1}});
    board_.ai(*enemy).reason = 3;
    EXPECT_EQ(board_.decide(*enemy, player.get(), 2, 0, false), 0);
    EXPECT_EQ(board_.ai(*enemy).reason, 3);
    EXPECT_EQ(at(*enemy), "6,4");
}

TEST_F(EnemyPhases, AReasonWithoutKindTwentyEightIsClearedAndTheEnemyMoves) {
    auto player = board_.player(4, 4);
    auto enemy = board_.enemy(6, 4);
    board_.ai(*enemy).reason = 3;
    EXPECT_EQ(board_.decide(*enemy, player.get(), 2, 0, false), -1);
    EXPECT_EQ(board_.ai(*enemy).reason, 0);
    EXPECT_EQ(at(*enemy), "5,4");
}

TEST_F(EnemyPhases, ALaterDecisionOfTheStepDoesNotMove) {
    auto player = board_.player(4, 4);
    auto enemy = board_.enemy(6, 4);
    EXPECT_EQ(board_.decide(*enemy, player.get(), 2, 0, false, false), 0);
    EXPECT_EQ(at(*enemy), "6,4");
}

TEST_F(EnemyPhases, WithoutTheOtherUnitTheEnemyStillRoams) {
    auto enemy = board_.enemy(3, 3);
    EXPECT_EQ(board_.decide(*enemy, nullptr, 2, 0, false), -1);
    EXPECT_NE(at(*enemy), "3,3");
}

// ---- The skill phase's skips.

struct rest_case_t {
    const char* name;
    std::uint32_t rest_turn;
    bool kind28;
    bool skips;
};

void PrintTo(const rest_case_t& c, std::ostream* out) {
    *out << c.name;
}

// The turn counter is 10.
const rest_case_t rest_cases[] = {
    {"never_rested", 0, false, false},
    {"the_turn_after", 9, false, true},
    {"two_turns_after", 8, false, false},
    {"two_turns_after_with_kind_28", 8, true, true},
    {"three_turns_after_with_kind_28", 7, true, false},
    {"the_turn_after_with_kind_28", 9, true, true},
};

class RestTurn : public testing::TestWithParam<rest_case_t> {};

TEST_P(RestTurn, AnEnemyWithUnlimitedSightRestsFromSkills) {
    const rest_case_t& c = GetParam();
    board_t board;
    auto player = board.player(4, 4);
    auto enemy = board.enemy(6, 4);
    board.unlimited(*enemy);
    if (c.kind28) {
        board.rows.give(*enemy, {{.kind = 28, .value = 1}});
    }
    board.ai(*enemy).rest_turn = c.rest_turn;
    board.decide(*enemy, player.get(), 1, 0, true, false);
    ASSERT_EQ(board.calls.size(), c.skips ? 0u : 1u);
    if (!c.skips) {
        EXPECT_TRUE(board.calls[0].unlimited);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RestTurn, testing::ValuesIn(rest_cases),
                         [](const testing::TestParamInfo<rest_case_t>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(EnemyPhases, LimitedSightNeverRests) {
    auto player = board_.player(4, 4);
    auto enemy = board_.enemy(6, 4);
    board_.ai(*enemy).rest_turn = turn - 1;
    board_.decide(*enemy, player.get(), 1, 0, true, false);
    EXPECT_EQ(board_.calls.size(), 1u);
}

struct moved_case_t {
    const char* name;
    std::int32_t situation;
    bool moved_b;
    // 0: no row; else the kind-27 row's value + 1.
    std::int32_t kind27;
    bool skips;
};

void PrintTo(const moved_case_t& c, std::ostream* out) {
    *out << c.name;
}

const moved_case_t moved_cases[] = {
    {"moved_in_situation_2", 2, true, 0, true},
    {"moved_with_a_kind_27_row_of_0", 2, true, 1, false},
    {"moved_with_a_kind_27_row_of_1", 2, true, 2, true},
    {"not_moved", 2, false, 0, false},
    {"moved_in_situation_1", 1, true, 0, false},
};

class MovedSkip : public testing::TestWithParam<moved_case_t> {};

TEST_P(MovedSkip, AMoveInTheLastDecisionSkipsTheSkillsInSituationTwo) {
    const moved_case_t& c = GetParam();
    board_t board;
    auto player = board.player(4, 4);
    auto enemy = board.enemy(6, 4);
    board.ai(*enemy).moved_b = c.moved_b;
    if (c.kind27 != 0) {
        board.rows.give(*enemy, {{.kind = 27, .value = c.kind27 - 1}});
    }
    board.decide(*enemy, player.get(), 1, c.situation, true, false);
    EXPECT_EQ(board.calls.size(), c.skips ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, MovedSkip, testing::ValuesIn(moved_cases),
                         [](const testing::TestParamInfo<moved_case_t>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(EnemyPhases, AKindTwentySevenRowBelowZeroAlsoLetsTheSkillsRun) {
    auto player = board_.player(4, 4);
    auto enemy = board_.enemy(6, 4);
    board_.ai(*enemy).moved_b = true;
    board_.rows.give(*enemy, {{.kind = 27, .value = -1}});
    board_.decide(*enemy, player.get(), 1, 2, true, false);
    EXPECT_EQ(board_.calls.size(), 1u);
}

TEST_F(EnemyPhases, ALiveStepTargetSkipsTheSkillsWithoutWantingThem) {
    auto player = board_.player(4, 4);
    auto enemy = board_.enemy(6, 4);
    logic::ai_t& ai = board_.ai(*enemy);
    ai.side_step.enabled = false;
    ai.side_step.data = ai.side_step.make_data(*enemy, 157);
    ai.side_step.data->target = player;
    // Limited sight tries the side step in situation 1 only; situation 0
    // keeps the target.
    board_.decide(*enemy, player.get(), 1, 0, true, false);
    EXPECT_TRUE(board_.calls.empty());
}

// ---- The plans of the moving phase.

class Plans : public testing::Test {
protected:
    Plans() {
        player_ = board_.player(4, 4);
        enemy_ = board_.enemy(6, 4);
    }
    std::uint32_t own_cell() const { return 4 * enemy_board::floor_width + 6; }

    board_t board_;
    std::shared_ptr<unit::player_unit_t> player_;
    std::shared_ptr<battle_kit::test_enemy_t> enemy_;
};

TEST_F(Plans, APlanBOfTheLastTurnIsTriedUnderTheTreatmentScopeWithItsFlag) {
    board_.ai(*enemy_).plan_b.set(own_cell(), 3, turn - 1);
    EXPECT_EQ(board_.decide(*enemy_, player_.get(), 2, 0, true, false), 0);
    ASSERT_EQ(board_.calls.size(), 2u);
    EXPECT_EQ(board_.calls[0].treatment, 0);
    EXPECT_EQ(board_.calls[1].treatment, 3);
    EXPECT_EQ(board_.calls[1].shot.direction, 3);
    EXPECT_TRUE(board_.calls[1].shot.basic_only);
    EXPECT_FALSE(board_.calls[1].shot.clear_plan);
    EXPECT_TRUE(board_.calls[1].shot.plan_aware);
    // The scope ends with the call.
    EXPECT_EQ(logic::current_treatment(*board_.system().globals).treatment, 0);
}

TEST_F(Plans, AnOlderPlanBIsTriedWithoutItsFlag) {
    board_.ai(*enemy_).plan_b.set(own_cell(), 5, turn - 2);
    board_.decide(*enemy_, player_.get(), 2, 0, true, false);
    ASSERT_EQ(board_.calls.size(), 2u);
    EXPECT_EQ(board_.calls[1].shot.direction, 5);
    EXPECT_FALSE(board_.calls[1].shot.basic_only);
}

TEST_F(Plans, APlanBOfThisTurnIsNotTried) {
    board_.ai(*enemy_).plan_b.set(own_cell(), 5, turn);
    board_.decide(*enemy_, player_.get(), 2, 0, true, false);
    EXPECT_EQ(board_.calls.size(), 1u);
}

TEST_F(Plans, APlanAOnTheOwnCellThisTurnComesFirst) {
    board_.ai(*enemy_).plan_a.set(own_cell(), 6, turn);
    board_.ai(*enemy_).plan_b.set(own_cell(), 5, turn - 1);
    board_.decide(*enemy_, player_.get(), 2, 0, true, false);
    ASSERT_EQ(board_.calls.size(), 2u);
    EXPECT_EQ(board_.calls[1].shot.direction, 6);
    EXPECT_TRUE(board_.calls[1].shot.basic_only);
}

TEST_F(Plans, APlanAOfAnotherCellGivesWayToPlanB) {
    board_.ai(*enemy_).plan_a.set(own_cell() + 1, 6, turn);
    board_.ai(*enemy_).plan_b.set(own_cell(), 5, turn - 1);
    board_.decide(*enemy_, player_.get(), 2, 0, true, false);
    ASSERT_EQ(board_.calls.size(), 2u);
    EXPECT_EQ(board_.calls[1].shot.direction, 5);
}

TEST_F(Plans, TheActingPhaseTriesNoPlan) {
    board_.ai(*enemy_).plan_b.set(own_cell(), 3, turn - 1);
    board_.decide(*enemy_, player_.get(), 1, 0, true, false);
    EXPECT_EQ(board_.calls.size(), 1u);
}

TEST(SkillMode, IsThreeInTheMovingPhaseForGradeTwoOrTheRecordFlag) {
    struct mode_case_t {
        std::int32_t id;
        std::uint8_t foe;
        std::int32_t phase;
        std::uint32_t mode;
    };
    const mode_case_t cases[] = {
        {enemy_board::plain_id, 1, 2, 2}, {enemy_board::plain_id, 3, 2, 3},
        {enemy_board::plain_id, 3, 1, 2}, {enemy_board::mode_id, 1, 2, 3},
        {enemy_board::mode_id, 1, 1, 2},
    };
    for (const mode_case_t& c : cases) {
        board_t board;
        auto player = board.player(4, 4);
        auto enemy = board.enemy(6, 4, c.id, c.foe);
        board.decide(*enemy, player.get(), c.phase, 0, true, false);
        ASSERT_FALSE(board.calls.empty());
        EXPECT_EQ(board.calls[0].mode, c.mode)
            << c.id << " foe " << int(c.foe) << " phase " << c.phase;
    }
}

// ---- The step behaviours.

class BackStep : public testing::Test {
protected:
    BackStep() {
        player_ = board_.player(5, 4);
        enemy_ = board_.enemy(6, 4);
        // A certain back step (chance 1.0).
        board_.rows.give(*enemy_, {{.kind = 158, .value = 0, .r1 = 1.0f}});
    }

    board_t board_;
    std::shared_ptr<unit::player_unit_t> player_;
    std::shared_ptr<battle_kit::test_enemy_t> enemy_;
};

TEST_F(BackStep, IsTriedOnlyWhenTheLastOneIsThreeTurnsAgo) {
    logic::ai_t& ai = board_.ai(*enemy_);
    ai.last_back_step = turn - 2;
    board_.decide(*enemy_, player_.get(), 1, 0, true, false);
    ASSERT_NE(ai.back_step.data, nullptr);
    EXPECT_EQ(ai.back_step.data->turn_stamp, -1);
    ai.last_back_step = turn - 3;
    board_.decide(*enemy_, player_.get(), 1, 0, true, false);
    EXPECT_EQ(ai.back_step.data->turn_stamp, static_cast<std::int32_t>(turn));
}

TEST_F(BackStep, IsNotTriedInTheMovingPhase) {
    logic::ai_t& ai = board_.ai(*enemy_);
    board_.decide(*enemy_, player_.get(), 2, 0, true, false);
    ASSERT_NE(ai.back_step.data, nullptr);
    EXPECT_EQ(ai.back_step.data->turn_stamp, -1);
}

TEST_F(BackStep, StepsBackWithTheBuiltInSkillAndLogsItsLineWithTheActCounter) {
    tavrin::info::skillinf_t skill{};
    skill.set_i32_at(0, logic::back_step_skill_id);
    skill.set_i32_at(8, 0x23FFFFFF);
    skill.set_i32_at(28, 3);
    // Byte 87 bit 0x40: the act goes ahead without targets.
    skill.set_u8_at(87, 0x40);
    gamedata_test::write_table(board_.battle.tree, "btSkill", std::vector{skill});
    // Only the skill table: the units keep their records.
    tavrin::info::skill_table.invalidate();
    battle_kit::floor_data_t(board_.battle.tree).texts({{2, {{276, "<unit> leaps back"}}}});
    board_.system().globals->kept.act_serial = 41;
    logic::ai_t& ai = board_.ai(*enemy_);
    EXPECT_GT(board_.decide(*enemy_, player_.get(), 1, 0, true, false), 0);
    EXPECT_EQ(ai.last_back_step, turn);
    // Turned to face the player (west of it).
    EXPECT_EQ(enemy_->dir, 6);
    const act::log_t* line = nullptr;
    for (const auto& order : board_.orders) {
        if (const auto* found = dynamic_cast<const act::log_t*>(order.get())) {
            line = found;
        }
    }
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->serial, 41u);
    EXPECT_NE(std::u16string(line->log_text.view()).find(u" leaps back"), std::u16string::npos);
    // The skill use is not asked after an act.
    EXPECT_TRUE(board_.calls.empty());
    tavrin::info::skill_table.invalidate();
    tavrin::bttext::reset();
}

TEST_F(BackStep, WithoutTheBuiltInSkillTheEnemyGoesOnToItsSkills) {
    logic::ai_t& ai = board_.ai(*enemy_);
    board_.decide(*enemy_, player_.get(), 1, 0, true, false);
    EXPECT_EQ(ai.last_back_step, 0u);
    EXPECT_EQ(enemy_->dir, 4);
}

TEST(StepBehaviours, UnlimitedSightNeverPreparesSideOrBackSteps) {
    board_t board;
    auto player = board.player(5, 4);
    auto enemy = board.enemy(6, 4);
    board.unlimited(*enemy);
    board.rows.give(*enemy,
                    {{.kind = 157, .value = 0, .r1 = 1.0f}, {.kind = 158, .value = 0, .r1 = 1.0f}});
    board.decide(*enemy, player.get(), 1, 1, true, false);
    const logic::ai_t& ai = board.ai(*enemy);
    EXPECT_TRUE(ai.side_step.enabled);
    EXPECT_TRUE(ai.back_step.enabled);
    EXPECT_EQ(ai.side_step.data, nullptr);
    EXPECT_EQ(ai.back_step.data, nullptr);
}

// ---- The chase counter.

TEST_F(EnemyPhases, AnEnemyInATargetsRoomChasesFifteenDecisions) {
    auto player = board_.player(4, 4);
    auto enemy = board_.enemy(8, 4);
    logic::ai_t& ai = board_.ai(*enemy);
    // Both counters 0: the update with the player in the room gives 15;
    // chasing takes one.
    EXPECT_EQ(board_.decide(*enemy, player.get(), 2, 0, false), -1);
    EXPECT_EQ(ai.chase_count, 14);
    EXPECT_EQ(at(*enemy), "7,4");
    // A counter below 3 with a circuit under way: 15 again.
    ai.chase_count = 2;
    ai.wander_count = 4;
    EXPECT_EQ(board_.decide(*enemy, player.get(), 2, 0, false), -1);
    EXPECT_EQ(ai.chase_count, 14);
}

TEST_F(EnemyPhases, TheAlarmKeepsTheLargerOfTheCountsSizeAndOne) {
    auto player = board_.player(4, 4);
    auto enemy = board_.enemy(8, 4);
    board_.system().floor_settings.alert = std::make_unique<tavrin::battle::alert_state_t>();
    board_.system().floor_settings.alert->level = 3;
    logic::ai_t& ai = board_.ai(*enemy);
    ai.chase_count = -4;
    EXPECT_EQ(board_.decide(*enemy, player.get(), 2, 0, false), -1);
    // max(|-4|, 1) = 4, one taken by the chase.
    EXPECT_EQ(ai.chase_count, 3);
    ai.chase_count = 0;
    board_.decide(*enemy, player.get(), 2, 0, false);
    // max(0, 1) = 1, one taken.
    EXPECT_EQ(ai.chase_count, 0);
}

TEST_F(EnemyPhases, TheAlarmWithoutAwarenessStopsTheChase) {
    auto enemy = board_.enemy(8, 4);
    board_.system().floor_settings.alert = std::make_unique<tavrin::battle::alert_state_t>();
    board_.system().floor_settings.alert->level = 3;
    logic::ai_t& ai = board_.ai(*enemy);
    ai.chase_count = 6;
    board_.decide(*enemy, nullptr, 2, 0, false);
    EXPECT_EQ(ai.chase_count, 0);
    EXPECT_EQ(ai.wander_count, 0);
}

TEST_F(EnemyPhases, AwarenessSetsTheWaitCountAndItsLossCountsDown) {
    auto player = board_.player(4, 4);
    auto enemy = board_.enemy(8, 4);
    logic::ai_t& ai = board_.ai(*enemy);
    board_.decide(*enemy, player.get(), 2, 0, false);
    EXPECT_EQ(ai.wait_count, 2);
    player->special_state = true;
    board_.decide(*enemy, player.get(), 2, 0, false);
    EXPECT_EQ(ai.wait_count, 1);
    board_.decide(*enemy, player.get(), 2, 0, false);
    EXPECT_EQ(ai.wait_count, 0);
    board_.decide(*enemy, player.get(), 2, 0, false);
    EXPECT_EQ(ai.wait_count, 0);
}

TEST_F(EnemyPhases, AnEnemyWithoutChaseKeepsAwayFromTheParty) {
    auto player = board_.player(4, 4);
    auto enemy = board_.enemy(6, 4);
    board_.keep_away(*enemy);
    EXPECT_EQ(board_.decide(*enemy, player.get(), 2, 0, false), -1);
    EXPECT_EQ(enemy->footprint.x0, 7);
}

// ---- Roaming the room.

TEST_F(EnemyPhases, AOneQuarterEnemyWalksOneStepCircuitsDrawingItsRecipe) {
    auto enemy = board_.enemy(3, 3, enemy_board::quarter_id);
    logic::ai_t& ai = board_.ai(*enemy);
    // Worked from a copy of stream 0: the sign (one chance draw, no length
    // draw for the one-quarter record), the two jitters, then the
    // approach's shuffle of its 8 directions.
    auto copy = ai.stream[0];
    const bool negative = tavrin::chance(copy, 0.5);
    const std::int32_t jx = static_cast<std::int32_t>(copy.uniform_below(3)) - 1;
    const std::int32_t jy = static_cast<std::int32_t>(copy.uniform_below(3)) - 1;
    std::vector<int> eight{0, 1, 2, 3, 4, 5, 6, 7};
    logic::shuffle_with_stream(copy, eight);
    // From (3, 3): positive (9, 3), negative (4, 6).
    const horizontal_t<std::int32_t> goal = negative ? horizontal_t<std::int32_t>{4 + jx, 6 + jy}
                                                     : horizontal_t<std::int32_t>{9 + jx, 3 + jy};
    const std::int32_t before = logic::cell_distance({3, 3}, goal);
    EXPECT_EQ(board_.decide(*enemy, nullptr, 2, 0, false), -1);
    // The circuit of one step ended with this step.
    EXPECT_EQ(ai.wander_count, 0);
    EXPECT_EQ(ai.entrance_steps, 1);
    EXPECT_EQ(ai.entry_target, logic::no_cell);
    EXPECT_EQ(logic::cell_distance({enemy->footprint.x0, enemy->footprint.y0}, goal), before - 1);
    EXPECT_EQ(ai.stream[0], copy);
}

TEST_F(EnemyPhases, ALongCircuitCountsDownAndKeepsNoTarget) {
    auto enemy = board_.enemy(3, 3);
    logic::ai_t& ai = board_.ai(*enemy);
    auto copy = ai.stream[0];
    std::int32_t length = 10 + static_cast<std::int32_t>(copy.uniform_below(21));
    if (tavrin::chance(copy, 0.5)) {
        length = -length;
    }
    EXPECT_EQ(board_.decide(*enemy, nullptr, 2, 0, false), -1);
    EXPECT_EQ(ai.wander_count, length > 0 ? length - 1 : length + 1);
    // The approach clears the goal; the next decision draws a new one.
    EXPECT_EQ(ai.entry_target, logic::no_cell);
    EXPECT_EQ(ai.entrance_steps, 1);
}

// ---- The entrances.

class Entrances : public testing::Test {
protected:
    Entrances() {
        enemy_ = board_.enemy(8, 5);
        board_.keep_away(*enemy_);
        // One recent cell: no circuit starts.
        board_.ai(*enemy_).recent_cells = {5 * enemy_board::floor_width + 8};
    }

    board_t board_;
    std::shared_ptr<battle_kit::test_enemy_t> enemy_;
};

TEST_F(Entrances, TheHundredthStepChoosesTheGoalAgain) {
    logic::ai_t& ai = board_.ai(*enemy_);
    ai.entrance_steps = 99;
    ai.entry_target = 3 * enemy_board::floor_width + 3;
    ai.recent_entries = {40, enemy_board::doorway_cell, 41};
    EXPECT_EQ(board_.decide(*enemy_, nullptr, 2, 0, false), -1);
    EXPECT_EQ(ai.entrance_steps, 0);
    // The goal outside the entrance was dropped, the recent entries kept
    // only the room's own; the walk heads for the doorway.
    EXPECT_EQ(ai.recent_entries, (tavrin::battle::logic::cell_list_t{enemy_board::doorway_cell}));
    EXPECT_EQ(ai.entry_target, static_cast<std::uint32_t>(enemy_board::doorway_cell));
    EXPECT_EQ(at(*enemy_), "9,5");
}

TEST_F(Entrances, AGoalOnTheEntranceEmptiesTheRecentEntriesAtTheHundredthStep) {
    logic::ai_t& ai = board_.ai(*enemy_);
    ai.entrance_steps = 99;
    ai.entry_target = enemy_board::doorway_cell;
    ai.recent_entries = {enemy_board::doorway_cell};
    board_.decide(*enemy_, nullptr, 2, 0, false);
    EXPECT_EQ(ai.entrance_steps, 0);
    EXPECT_TRUE(ai.recent_entries.empty());
}

TEST_F(Entrances, BeforeTheHundredthStepTheCountGoesOn) {
    logic::ai_t& ai = board_.ai(*enemy_);
    ai.entrance_steps = 50;
    ai.recent_entries = {40};
    board_.decide(*enemy_, nullptr, 2, 0, false);
    EXPECT_EQ(ai.entrance_steps, 51);
    EXPECT_EQ(ai.recent_entries, (tavrin::battle::logic::cell_list_t{40}));
}

// ---- The side step around a touching target.

TEST_F(EnemyPhases, ASideStepTargetTouchingTheEnemyIsCircledStayingBesideIt) {
    auto player = board_.player(4, 4);
    auto enemy = board_.enemy(5, 4);
    logic::ai_t& ai = board_.ai(*enemy);
    ai.side_step.enabled = false;
    ai.side_step.data = ai.side_step.make_data(*enemy, 157);
    ai.side_step.data->target = player;
    ai.chase_count = 5;
    ai.wander_count = 3;
    EXPECT_EQ(board_.decide(*enemy, player.get(), 2, 1, false), -1);
    // Still beside the player, on another cell.
    EXPECT_NE(at(*enemy), "5,4");
    EXPECT_TRUE(tavrin::battle::footprints_adjacent(enemy->footprint, player->footprint));
    // The step's chase update: the player's room gives 15.
    EXPECT_EQ(ai.chase_count, 15);
    EXPECT_EQ(ai.side_step.data->target.lock(), nullptr);
}

TEST_F(EnemyPhases, ASideStepTargetAwayFromTheEnemyEndsTheCircuitAndGoesToTheRoom) {
    auto player = board_.player(4, 4);
    auto enemy = board_.enemy(8, 4);
    logic::ai_t& ai = board_.ai(*enemy);
    ai.side_step.enabled = false;
    ai.side_step.data = ai.side_step.make_data(*enemy, 157);
    ai.side_step.data->target = player;
    ai.chase_count = 5;
    ai.wander_count = 3;
    EXPECT_EQ(board_.decide(*enemy, player.get(), 2, 0, false), -1);
    EXPECT_EQ(ai.wander_count, 0);
    // The room's way on: the entrance (12, 5); the step's chase update finds
    // the player's room: 15.
    EXPECT_EQ(at(*enemy), "9,5");
    EXPECT_EQ(ai.entry_target, static_cast<std::uint32_t>(enemy_board::doorway_cell));
    EXPECT_EQ(ai.chase_count, 15);
}

// ---- Unlimited sight.

TEST_F(EnemyPhases, UnlimitedSightInARoomStepsAheadFirst) {
    auto enemy = board_.enemy(6, 4);
    board_.unlimited(*enemy);
    enemy->dir = 2;
    logic::ai_t& ai = board_.ai(*enemy);
    auto copy = ai.stream[0];
    std::vector<int> eight{0, 1, 2, 3, 4, 5, 6, 7};
    logic::shuffle_with_stream(copy, eight);
    EXPECT_EQ(board_.decide(*enemy, nullptr, 2, 0, false), -1);
    // The record of the facing moved to the front of the shuffled list.
    EXPECT_EQ(at(*enemy), "7,4");
    EXPECT_EQ(ai.stream[0], copy);
}

TEST_F(EnemyPhases, UnlimitedSightInACorridorTriesOnlyTheCellAhead) {
    auto enemy = board_.enemy(15, 6);
    board_.unlimited(*enemy);
    enemy->dir = 4;
    EXPECT_EQ(board_.decide(*enemy, nullptr, 2, 0, false), -1);
    EXPECT_EQ(at(*enemy), "15,7");
    // Facing a wall: no step there; the corridor goes on (no trail: keep
    // away from nobody, then the fallback).
    enemy->dir = 2;
    const auto stream = board_.ai(*enemy).stream[0];
    board_.ai(*enemy).recent_cells.clear();
    board_.keep_away(*enemy);
    EXPECT_EQ(board_.decide(*enemy, nullptr, 2, 0, false), 0);
    EXPECT_EQ(at(*enemy), "15,7");
    EXPECT_EQ(board_.ai(*enemy).stream[0], stream);
}

// ---- The threat check.

TEST_F(EnemyPhases, AThreatCheckingEnemyReachedByABasicAttackSearchesAndEscapes) {
    // The player's basic attack (range id 0x22000001: no record) reaches,
    // through the bare attack's row 0x220000F1, the
    // eight cells around it.
    auto& table = board_.system().globals->kept.range_table;
    table = std::make_shared<logic::range_table_t>();
    logic::rangeinf_t& row = table->rows[logic::range_key(0x220000F1, 1)];
    row.id = 0x220000F1;
    row.size = 1;
    row.offsets = logic::make_offsets(false);
    row.offsets->lists[0] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
    row.offsets->lists[1] = row.offsets->lists[0];
    auto player = board_.player(4, 4);
    auto enemy = board_.enemy(5, 4, enemy_board::threat_id);
    logic::ai_t& ai = board_.ai(*enemy);
    ai.search_count = 3;
    EXPECT_EQ(board_.decide(*enemy, player.get(), 2, 0, false), -1);
    EXPECT_EQ(ai.search_count, 2);
    EXPECT_EQ(ai.chase_count, 2);
    // Escaping through the doorway (12, 5), nearer to it than the player.
    EXPECT_EQ(enemy->footprint.x0, 6);
    EXPECT_EQ(ai.entry_target, static_cast<std::uint32_t>(enemy_board::doorway_cell));
    // A plain record does not check: it chases and stays beside the player.
    auto plain = board_.enemy(4, 5);
    EXPECT_EQ(board_.decide(*plain, player.get(), 2, 0, false), -1);
    EXPECT_EQ(board_.ai(*plain).search_count, 0);
}

// ---- The player's entrance.

TEST_F(EnemyPhases, AnEnemyThatJustLostThePlayerHeadsForTheEntranceItLeftBy) {
    auto player = board_.player(14, 5);
    auto enemy = board_.enemy(8, 5);
    logic::ai_t& ai = board_.ai(*enemy);
    ai.wait_count = 2;
    ai.chase_count = 0;
    ai.wander_count = 0;
    ai.recent_cells = {5 * enemy_board::floor_width + 8};
    logic::pc_of(*player)->last_cell = enemy_board::doorway_cell;
    EXPECT_EQ(board_.decide(*enemy, player.get(), 2, 0, false), -1);
    // Out of sight: the countdown goes on; the doorway became the goal.
    EXPECT_EQ(ai.wait_count, 1);
    EXPECT_EQ(ai.entry_target, static_cast<std::uint32_t>(enemy_board::doorway_cell));
    EXPECT_EQ(at(*enemy), "9,5");
}

// ---- The corridor.

TEST_F(EnemyPhases, ACorridorEnemyStepsOffItsTrail) {
    auto enemy = board_.enemy(14, 5);
    logic::ai_t& ai = board_.ai(*enemy);
    ai.recent_cells = {5 * enemy_board::floor_width + 15, 5 * enemy_board::floor_width + 13};
    ai.entry_target = 7;
    EXPECT_EQ(board_.decide(*enemy, nullptr, 2, 0, false), -1);
    // The cells off the trail are walls or a diagonal past a wall corner
    // ((15, 6) beside the wall (14, 6)); of the trail, the cell listed
    // longest ago comes first: (13, 5).
    EXPECT_EQ(at(*enemy), "13,5");
    EXPECT_EQ(ai.entry_target, logic::no_cell);
}

TEST_F(EnemyPhases, ACorridorEnemyWithoutATrailChasesOnAHalfChanceElseKeepsAway) {
    auto player = board_.player(4, 4);
    auto enemy = board_.enemy(14, 5);
    logic::ai_t& ai = board_.ai(*enemy);
    // The first draw of stream 0 in this decision is the corridor's chance
    // (out of sight, no counter update draws, no trail).
    auto copy = ai.stream[0];
    const bool chase = tavrin::chance(copy, 0.5);
    EXPECT_EQ(board_.decide(*enemy, player.get(), 2, 0, false), -1);
    // The guarded approach (must move) goes west towards the player; keeping
    // away goes east, the one cell farther from it.
    EXPECT_EQ(enemy->footprint.x0, chase ? 13 : 15) << (chase ? "chase" : "keep away");
}

TEST_F(EnemyPhases, ACorridorEnemyWithoutChaseKeepsAwayWithoutADraw) {
    auto player = board_.player(4, 4);
    auto enemy = board_.enemy(14, 5);
    board_.keep_away(*enemy);
    logic::ai_t& ai = board_.ai(*enemy);
    auto copy = ai.stream[0];
    std::vector<int> eight{0, 1, 2, 3, 4, 5, 6, 7};
    logic::shuffle_with_stream(copy, eight);
    EXPECT_EQ(board_.decide(*enemy, player.get(), 2, 0, false), -1);
    EXPECT_EQ(at(*enemy), "15,5");
    // Only the flight's shuffle of the 8 directions drew.
    EXPECT_EQ(ai.stream[0], copy);
}

// A chase that ends beside the player without reaching it (no basic-attack
// record) holds when a plan is set, outside situation 1; otherwise it goes
// on roaming.
TEST_F(EnemyPhases, AChaseWithAPlanHoldsOutsideSituationOne) {
    // Not in the party chain: the only target is the other unit, whose
    // approach answers staying.
    auto player = board_.battle.player(4, 4, enemy_board::player_id);
    auto enemy = board_.enemy(5, 4);
    logic::ai_t& ai = board_.ai(*enemy);
    ai.chase_count = 5;
    ai.wander_count = 3;
    ai.plan_b.set(4 * enemy_board::floor_width + 4, 6, turn - 1);
    EXPECT_EQ(board_.decide(*enemy, player.get(), 2, 0, false), 0);
    EXPECT_EQ(at(*enemy), "5,4");
    EXPECT_EQ(ai.chase_count, 4);
    EXPECT_EQ(ai.wander_count, 3);
    EXPECT_TRUE(ai.plan_b.is_set());
    // Situation 1: the circuit goes on (one step of it).
    EXPECT_EQ(board_.decide(*enemy, player.get(), 2, 1, false), -1);
    EXPECT_EQ(ai.wander_count, 2);
}

}  // namespace battle_ai_enemy_decision
