// The kit's state dump of a battle with companions: a companion and the
// bogey print their act stamps and remembered cell after their AI line; an
// enemy, which has an AI state too, prints none.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/battle_kit/battle_state_dump.h"
#include "tools/battle_kit/npc_test_units.h"
#include "valet_board.h"

namespace battle_ai_valet_dump {

namespace logic = tavrin::battle::logic;
namespace unit = tavrin::battle::unit;

// Compares whole lines, so a change in field order, spacing or zero padding makes the lookup fail.
bool dump_has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(ValetStateDump, CompanionsAndTheBogeyPrintTheirStampsAndOthersDoNot) {
    valet_board::board_t board;
    auto player = board.party_player(2, 2);
    auto companion = board.companion(0x30000001, 1, 3, 2);
    auto enemy = board.enemy(5, 2);
    // Called only for its effect: with an AI state present, the count of two below shows that the
    // enemy is left out for its kind, not for lack of state.
    logic::ai_of(*enemy);
    unit::init_record_t init;
    init.system = &board.system();
    init.serial = 0x30000009;
    init.record = tavrin::info::find_unitinf(area_board::player_id);
    init.side.ally = 0x10;
    init.x = 4;
    init.y = 3;
    auto bogey = std::make_shared<battle_kit::test_bogey_t>(init);
    // The dump is given the system, so this hand-built bogey has to be added to it to be listed.
    board.system().add_unit(bogey);
    logic::ai_of(*bogey);

    // The two turn values differ within each unit, so printing them in swapped order would fail
    // the exact match.
    logic::ai_of(*companion)->turn_a = 7;
    logic::ai_of(*companion)->turn_b = 8;
    logic::ai_of(*companion)->remembered_cell = 0x1Au;
    logic::ai_of(*bogey)->turn_a = -1;
    logic::ai_of(*bogey)->turn_b = 2;
    // All bits set is also what the decision writes when it drops a remembered cell; it prints as
    // unsigned hex, while turn_a's -1 prints as signed decimal.
    logic::ai_of(*bogey)->remembered_cell = 0xFFFFFFFFu;

    const std::vector<std::string> lines =
        battle_kit::dump_battle_state(board.system(), board.battle.rig.game);
    EXPECT_TRUE(dump_has(lines, "stamps 0x30000001 turn_a 7 turn_b 8 remembered_cell 0x0000001A"));
    EXPECT_TRUE(dump_has(lines, "stamps 0x30000009 turn_a -1 turn_b 2 remembered_cell 0xFFFFFFFF"));
    const auto stamps = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("stamps ");
    });
    // One line each for the companion and the bogey; a line for the player or the enemy would
    // raise the count.
    EXPECT_EQ(stamps, 2);
    // Each stamps line follows its unit's AI line.
    for (const char* serial : {"0x30000001", "0x30000009"}) {
        const auto at = std::find_if(lines.begin(), lines.end(), [serial](const std::string& line) {
            return line.starts_with(std::string("stamps ") + serial);
        });
        // An assertion, not an expectation: at the first line, or in an empty dump, at - 1 would
        // point before the start, so the test must stop here.
        ASSERT_NE(at, lines.begin());
        EXPECT_TRUE((at - 1)->starts_with(std::string("ai ") + serial)) << *(at - 1);
    }
}

}  // namespace battle_ai_valet_dump
