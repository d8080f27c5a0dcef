// The bogey unit's decision: it acts only with may_act, outside phase 3,
// while the battle's designated unit is the player character.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "battle/rules/logic/ai/valet/valet_decisions.h"
#include "tools/battle_kit/npc_test_units.h"
#include "valet_board.h"

namespace battle_ai_bogey {

namespace logic = tavrin::battle::logic;
namespace unit = tavrin::battle::unit;
using valet_board::board_t;

std::shared_ptr<battle_kit::test_bogey_t> make_bogey(board_t& board, std::int32_t x,
                                                     std::int32_t y) {
    unit::init_record_t init;
    init.system = &board.system();
    init.serial = 0x30000009;
    init.record = tavrin::info::find_unitinf(area_board::player_id);
    init.side.ally = 0x10;
    init.x = x;
    init.y = y;
    auto made = std::make_shared<battle_kit::test_bogey_t>(init);
    board.system().add_unit(made);
    logic::ai_of(*made);
    return made;
}

std::int32_t decide(board_t& board, unit::bogey_unit_t& bogey, std::int32_t phase, bool may_act,
                    std::int32_t situation = 0) {
    return logic::think_bogey(board.orders, board.action_out, bogey, situation, nullptr, phase,
                              may_act);
}

TEST(BogeyDecision, WithoutTheDesignatedPlayerItDoesNothing) {
    board_t board;
    auto player = board.party_player(2, 2);
    auto bogey = make_bogey(board, 4, 2);
    auto companion = board.companion(0x30000001, 1, 5, 2);
    // No designated unit.
    EXPECT_EQ(decide(board, *bogey, 2, true), 0);
    // A designated unit that is not the player.
    board.system().held_act_unit = companion;
    EXPECT_EQ(decide(board, *bogey, 2, true), 0);
}

TEST(BogeyDecision, Phase3MayActFalseAndTheBlockWordRefuse) {
    board_t board;
    auto player = board.party_player(2, 2);
    auto bogey = make_bogey(board, 4, 2);
    board.system().held_act_unit = player;
    EXPECT_EQ(decide(board, *bogey, 3, true), 0);
    EXPECT_EQ(decide(board, *bogey, 2, false), 0);
    EXPECT_EQ(decide(board, *bogey, 0, true), 0);
    logic::ai_of(*bogey)->moved_b = true;
    EXPECT_EQ(decide(board, *bogey, 2, true, 2), 0);
    logic::ai_of(*bogey)->moved_b = false;
    board.system().floor_settings.bogey_block = 1;
    EXPECT_EQ(decide(board, *bogey, 2, true), 0);
}

TEST(BogeyDecision, ANegativeReasonEndsTheDecision) {
    board_t board;
    auto player = board.party_player(2, 2);
    auto bogey = make_bogey(board, 4, 2);
    board.system().held_act_unit = player;
    // Kept by passive kind 28, a negative reason ends the decision; the
    // stamps stay as they were.
    board.rows.give(*bogey, {{.kind = 28}});
    logic::ai_of(*bogey)->reason = -1;
    logic::ai_of(*bogey)->turn_a = 3;
    EXPECT_EQ(decide(board, *bogey, 2, true), 0);
    EXPECT_EQ(logic::ai_of(*bogey)->turn_a, 3);
}

}  // namespace battle_ai_bogey

namespace battle_ai_bogey {

// A bogey facing north with a plain attack at the cell in front and an
// enemy there, the player designated: it acts, and its stamps take the
// second dungeon record's step counters.
TEST(BogeyDecision, AfterAnActTheStampsEqualTheStepCounters) {
    board_t board;
    valet_board::skilled_t skilled(board);
    auto player = board.party_player(2, 2);
    auto bogey = make_bogey(board, 4, 2);
    board.enemy(4, 1);
    bogey->dir = 0;
    skilled.give(*bogey, battle_kit::score_skill::front);
    board.system().held_act_unit = player;
    board.dungeon2().step_counter_a = 4;
    board.dungeon2().step_counter_b = 8;
    EXPECT_GT(decide(board, *bogey, 2, true), 0);
    EXPECT_EQ(logic::ai_of(*bogey)->turn_a, 4);
    EXPECT_EQ(logic::ai_of(*bogey)->turn_b, 8);
}

}  // namespace battle_ai_bogey
