// The guarded approach: candidate cells with the units that could hit the
// mover there, ranked by side (enemies distance first, companions danger
// first), the corridor blocker, and the passage, route and plain fallbacks.
//
// Threats: skill 700 (byte 84 0x20: perception kind 2, no line) attacks the
// eight cells around its user through the bare basic-attack row; the player
// has it as its kind-94 row, and so has record 610 (a threat enemy).

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/math/horizontal.h"
#include "battle/presentation/act/order.h"
#include "battle/rules/logic/ai/guarded.h"
#include "battle/rules/shared/area_board.h"
#include "battle/rules/shared/placement.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit_data_fixture.h"
#include "battle/state/system.h"
#include "field/floor/floor.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/unit_tables/passive_table.h"
#include "tlib/info_tables.h"
#include "tlib/skill_record.h"

namespace battle_ai_guarded {

namespace logic = tavrin::battle::logic;
namespace act = tavrin::battle::act;
namespace unit = tavrin::battle::unit;

constexpr std::int32_t guard_skill = 700;
constexpr std::int32_t guard_id = 610;

// clang-format off
const std::vector<std::string> guard_room = {
    "#######",
    "#11111#",
    "#11111#",
    "#11111#",
    "#######",
};
// clang-format on

class guard_board_t : public area_board::board_t {
public:
    explicit guard_board_t(const std::vector<std::string>& rows)
        : area_board::board_t(rows, {{.id = guard_id}}) {
        attack_row(0, {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}});
        gamedata_test::write_table(battle.tree, "btSkill",
                                   std::vector<tavrin::info::skillinf_t>{unit_data::skill(
                                       guard_skill, area_board::bare_attack_range, 0x20)});
        tavrin::info::skill_table.invalidate();
        static const tavrin::info::passiveinf_t player_attack =
            unit_data::passive(area_board::player_id, 94, guard_skill);
        battle.rig.game.player_table->insert(
            {tavrin::info::passive_kind(94), {{area_board::player_id, 0, &player_attack}, 1u}});
        battle.passives({unit_data::passive(guard_id, 94, guard_skill)});
    }
};

std::string at(const unit::unit_t& u) {
    return std::to_string(u.footprint.x0) + "," + std::to_string(u.footprint.y0);
}

struct call_t {
    bool must_move = false;
    bool no_fallback = false;
    bool guarded = true;
    std::int32_t room = 0;
};

std::int32_t guarded(unit::unit_t& u, const tavrin::h_rect_t<std::int32_t>& target, const call_t& c,
                     logic::guarded_trace_t& trace, bool* blocker = nullptr) {
    act::order_list_t orders;
    return logic::approach_guarded(orders, u, 0, c.must_move, c.no_fallback, c.guarded, c.room,
                                   target, blocker, nullptr, &trace);
}

TEST(GuardedOrder, EnemiesRankDistanceBeforeDangerCompanionsTheOtherWay) {
    const logic::guarded_candidate_t closer{1, 2, 2, 0, 0, 2};
    const logic::guarded_candidate_t safer{0, 3, 2, 0, 0, 1};
    EXPECT_TRUE(logic::guarded_candidate_less(closer, safer, false));
    EXPECT_TRUE(logic::guarded_candidate_less(safer, closer, true));
    // The primary distance leads both.
    const logic::guarded_candidate_t far{0, 0, 3, 0, 0, 0};
    EXPECT_TRUE(logic::guarded_candidate_less(closer, far, true));
}

TEST(RouteNextCell, TakesTheCellAfterTheEndsInEitherStorage) {
    struct case_t {
        const char* name;
        tavrin::stratum::route_result_t route;
        std::int32_t expected;
    };
    const case_t cases[] = {
        {"failed", {false, {1, 2, 3}, false}, -1},
        {"one cell", {true, {1}, false}, -1},
        {"forward from the own cell", {true, {10, 20, 30}, false}, 20},
        {"forward not starting at an end", {true, {15, 20, 30}, false}, 15},
        {"reversed ending at the own cell", {true, {30, 20, 10}, true}, 20},
        {"reversed ending at the target", {true, {10, 20, 30}, true}, 20},
        {"reversed ending elsewhere", {true, {30, 20, 15}, true}, 15},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(logic::route_next_cell(c.route, 10, 30), c.expected) << c.name;
    }
}

class Guarded : public testing::Test {
protected:
    guard_board_t board_{guard_room};
    logic::guarded_trace_t trace_;
};

TEST_F(Guarded, TheThreatsAreUnitsWithABasicAttackRecord) {
    EXPECT_NE(board_.player(4, 3)->basic_attack().record, nullptr);
    EXPECT_NE(board_.enemy(1, 1, guard_id)->basic_attack().record, nullptr);
}

TEST_F(Guarded, AnEnemyTakesTheCloserMoreThreatenedCell) {
    // The player at (4, 3) covers (3, 2) and (3, 3). From (2, 2) towards
    // (5, 2): east (3, 2) primary 2 taxicab 2 threats 1; north-east (3, 1)
    // primary 2 taxicab 3 threats 0.
    board_.player(4, 3);
    auto mover = board_.enemy(2, 2);
    // Stay and eight directions: one shuffle pass over the eight, on stream
    // 0 alone.
    logic::stream_t expected = logic::ai_of(*mover)->stream[0];
    std::vector<int> eight(8);
    logic::shuffle_with_stream(expected, eight);
    const logic::stream_t other = logic::ai_of(*mover)->stream[1];
    EXPECT_EQ(guarded(*mover, {5, 2, 6, 3}, {}, trace_), 1);
    EXPECT_EQ(logic::ai_of(*mover)->stream[0], expected);
    EXPECT_EQ(logic::ai_of(*mover)->stream[1], other);
    EXPECT_EQ(trace_.candidates.size(), 9u);
    EXPECT_EQ(at(*mover), "3,2");
    EXPECT_EQ(trace_.stage, "step");
    ASSERT_GE(trace_.candidates.size(), 2u);
    EXPECT_EQ(trace_.candidates[0].dir, 2);
    EXPECT_EQ(trace_.candidates[0].threats, 1);
}

TEST_F(Guarded, ACompanionTakesTheLessThreatenedCellBeforeTheSmallerTaxicab) {
    // The threat enemy at (4, 3) covers (3, 2); north-east (3, 1) has the
    // same primary 2 and no threat.
    board_.enemy(4, 3, guard_id);
    auto mover = board_.ally(2, 2);
    EXPECT_EQ(guarded(*mover, {5, 2, 6, 3}, {}, trace_), 1);
    EXPECT_EQ(at(*mover), "3,1");
    EXPECT_EQ(trace_.candidates[0].dir, 1);
    EXPECT_EQ(trace_.candidates[0].threats, 0);
}

TEST_F(Guarded, TheUnitFormAimsAtTheTargetsFootprintAndKeysTheMeddlersByDirection) {
    auto player = board_.player(5, 2);
    auto mover = board_.enemy(2, 2);
    logic::meddler_record_t meddlers;
    act::order_list_t orders;
    // East (3, 2) is 2 from (5, 2) by both measures and out of the player's
    // reach (x 4-6).
    EXPECT_EQ(logic::approach_unit_guarded(orders, *mover, 0, false, false, true, 0, *player,
                                           nullptr, &meddlers),
              1);
    EXPECT_EQ(at(*mover), "3,2");
    // Each of the eight directions was tested with its own key; 7 last.
    ASSERT_TRUE(meddlers.key.has_value());
    EXPECT_EQ(*meddlers.key, 7);
}

TEST_F(Guarded, StayingIsBestAndTheFootprintIsBackAfterCounting) {
    board_.player(4, 3);
    auto mover = board_.enemy(5, 2);
    EXPECT_EQ(guarded(*mover, {5, 2, 6, 3}, {}, trace_), -1);
    EXPECT_EQ(at(*mover), "5,2");
    EXPECT_EQ(mover->footprint.x1, 6);
    EXPECT_EQ(trace_.stage, "stay");
    EXPECT_EQ(logic::ai_of(*mover)->entry_target, 0xFFFFFFFFu);
}

TEST_F(Guarded, OneCandidateCountsNoThreats) {
    // Hemmed in at (1, 1) with must_move: only east (2, 1) is free, and the
    // player at (3, 2) covers it.
    board_.player(3, 2);
    auto mover = board_.enemy(1, 1);
    board_.enemy(1, 2);
    board_.enemy(2, 2);
    EXPECT_EQ(guarded(*mover, {5, 1, 6, 2}, {.must_move = true}, trace_), 1);
    ASSERT_EQ(trace_.candidates.size(), 1u);
    EXPECT_EQ(trace_.candidates[0].threats, 0);
    EXPECT_EQ(at(*mover), "2,1");
}

TEST_F(Guarded, UnguardedOnlyTheFallbacksRun) {
    auto mover = board_.enemy(2, 2);
    EXPECT_EQ(guarded(*mover, {5, 2, 6, 3}, {.guarded = false}, trace_), 1);
    EXPECT_TRUE(trace_.candidates.empty());
    EXPECT_NE(trace_.stage, "step");
    EXPECT_EQ(at(*mover).substr(0, 1), "3");
}

TEST(GuardedCorridor, AnAttackableBlockerIsReportedAndNonShorteningStepsGo) {
    guard_board_t board(battle_kit::two_room_floor);
    // The mover at (6, 1) in the passage attacks east; a companion stands on
    // (7, 1). West (5, 1) fits but lengthens the taxicab 6 to 7.
    auto mover = board.enemy(6, 1, guard_id);
    board.ally(7, 1);
    logic::guarded_trace_t trace;
    bool blocker = false;
    guarded(*mover, {11, 2, 12, 3}, {.must_move = true, .no_fallback = true, .room = -1}, trace,
            &blocker);
    EXPECT_TRUE(blocker);
    EXPECT_TRUE(trace.candidates.empty());
}

TEST(GuardedCorridor, WithoutABlockerOnlyOrthogonalFittingStepsAreCandidates) {
    guard_board_t board(battle_kit::two_room_floor);
    auto mover = board.enemy(6, 1, guard_id);
    logic::guarded_trace_t trace;
    bool blocker = true;
    EXPECT_EQ(guarded(*mover, {11, 2, 12, 3}, {.must_move = true, .no_fallback = true, .room = -1},
                      trace, &blocker),
              1);
    EXPECT_FALSE(blocker);
    ASSERT_EQ(trace.candidates.size(), 2u);
    EXPECT_EQ(trace.candidates[0].dir, 2);
    EXPECT_EQ(trace.candidates[0].primary, trace.candidates[0].taxicab);
    EXPECT_EQ(at(*mover), "7,1");
}

TEST(GuardedPassage, ThePassageFallbackNeverAimsAtTheOwnCell) {
    guard_board_t board(battle_kit::two_room_floor);
    // On the passage at (5, 1), called with room 0 and unguarded: the route
    // lists (5, 1) itself first; the next passage cell lies east.
    auto mover = board.enemy(5, 1);
    logic::guarded_trace_t trace;
    EXPECT_EQ(guarded(*mover, {11, 2, 12, 3}, {.guarded = false, .room = 0}, trace), 1);
    EXPECT_EQ(trace.stage, "passage");
    EXPECT_EQ(at(*mover), "6,1");
}

TEST(GuardedPassage, FromARoomTheUnitHeadsForThePassageToTheTargetsRoom) {
    guard_board_t board(battle_kit::two_room_floor);
    auto mover = board.enemy(4, 2);
    logic::guarded_trace_t trace;
    EXPECT_EQ(guarded(*mover, {11, 2, 12, 3}, {.guarded = false, .room = 0}, trace), 1);
    EXPECT_EQ(trace.stage, "passage");
    EXPECT_EQ(at(*mover), "4,1");
}

TEST(GuardedFallback, NoFallbackWithNothingToDoGivesZero) {
    guard_board_t board(guard_room);
    auto mover = board.enemy(1, 1);
    board.enemy(2, 1);
    board.enemy(1, 2);
    board.enemy(2, 2);
    logic::guarded_trace_t trace;
    EXPECT_EQ(guarded(*mover, {5, 3, 6, 4}, {.must_move = true, .no_fallback = true}, trace), 0);
    EXPECT_EQ(at(*mover), "1,1");
}

}  // namespace battle_ai_guarded
